/*
 * Takes one picture file through loading, road choice, decoding, joining and decompression, and
 * turns each way this can end into a result word. The steps hand the data on in a MemoryStream,
 * and pass flags through the decoder's global state. That state also outlives a call, which lets a
 * later picture complete a document begun by an earlier one, so calls must not overlap.
 */
#include "picture_run.h"

#include <chrono>
#include <exception>
#include <span>

#include "DecMultiKarvo.h"
#include "DecSynImg.h"
#include "GlobalDefinitions.h"
#include "scanned_road.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

namespace vexel::corpus {
namespace {

using decoding::decoderState;
using decoding::MemoryStream;

// The output buffer the main window gives the decompression.
constexpr int kUncompressCapacity = 100'000'000;

// Brings two opposite conventions together: the generated decoder signals failure with 1, the
// scanned one with 0. The codes are copied out even after a failure.
bool Decode(bool generated, PictureOutcome& out, MemoryStream& stream, platform::Bitmap& picture) {
    uint16_t customer = 0;
    uint8_t application = 0;
    bool decoded;
    if (generated) {
        out.road = "generated";
        // The flag is global and keeps its value between pictures, so both branches set it.
        decoderState().SyntheticImage = true;
        decoded = decoding::DecodeVexel_SynteticImg(customer, application, stream, picture) != 1;
    } else {
        out.road = "scanned";
        decoderState().SyntheticImage = false;
        decoded = DecodeScanned(customer, application, stream, picture) != 0;
    }
    out.customerCode = customer;
    out.applicationCode = application;
    return decoded;
}

// The stamp's part of a document goes into the multi-stamp state; "" once the document is
// whole (the stream then holds it), else the result to report.
std::string JoinParts(bool generated, PictureOutcome& out, MemoryStream& stream) {
    auto& s = decoderState();
    if (!s.MultiKarvo) return "";
    const int joined = decoding::AssembleMultiKarvo(out.customerCode, out.applicationCode, stream);
    if (joined == decoding::kKarviComplete) {
        // Bit 0 of the part header's flags says whether the joined document is compressed: flags 3
        // give true, flags 2 give false. Uncompress reads SwCom next.
        s.SwCom = (s.KarvoPartHeader.Flags & 1) != 0;
        // The return below reads this flag to tell a whole document from a stored part, so it has
        // to be cleared here for a generated one.
        if (generated) s.MultiKarvo = false;
    }
    if (joined == decoding::kKarviRefused) {
        decoding::ResetMultiKarvo();
        return "part-refused";
    }
    return s.MultiKarvo ? "part-stored" : "";
}

// The payload as the main window hands it on; false when decompression failed.
bool Uncompress(PictureOutcome& out, const MemoryStream& stream) {
    auto& s = decoderState();
    // With neither sign of compression the stream's bytes are the payload as they stand.
    if (!s.SwCom && s.HeaderType != 1) {
        out.payload = stream.Bytes;
        return true;
    }
    // The whole capacity is allocated and zero-filled for each compressed payload, and that time
    // counts in the milliseconds.
    std::vector<uint8_t> unpacked(kUncompressCapacity);
    int length = 0;
    const int code = autoUncompress(stream.Bytes.data(), static_cast<int>(stream.Bytes.size()),
                                    unpacked.data(), kUncompressCapacity, &length);
    if (code != 0) {
        out.lastError = "autoUncompress " + std::to_string(code);
        return false;
    }
    decoding::ResetMultiKarvo();
    unpacked.resize(static_cast<size_t>(length));
    out.payload = std::move(unpacked);
    return true;
}

}  // namespace

PictureOutcome RunPicture(const std::filesystem::path& file, RoadChoice choice) {
    PictureOutcome out;
    platform::Bitmap picture;
    try {
        picture = platform::LoadImageFile(file);
    } catch (const std::exception& e) {
        out.result = "unreadable";
        out.lastError = e.what();
        return out;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        // Under Auto alone is the picture examined; a forced road skips that check and its time.
        const bool generated = choice == RoadChoice::Generated ||
                               (choice == RoadChoice::Auto && TakenForGenerated(picture));
        MemoryStream stream;
        if (!Decode(generated, out, stream, picture)) {
            out.result = "failed";
        } else if (std::string part = JoinParts(generated, out, stream); !part.empty()) {
            out.result = part;
        } else if (!Uncompress(out, stream)) {
            out.result = "uncompress-failed";
        } else {
            out.result = "decoded";
            out.hasPayload = true;
        }
        // Uncompress may already have stored its own code, which must not be overwritten by the
        // decoder's text.
        if (out.lastError.empty()) out.lastError = decoderState().LastError;
    } catch (const std::exception& e) {
        out.result = "exception";
        out.lastError = e.what();
    }
    // Outside the try block, so a picture that ended in an exception is timed too.
    out.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return out;
}

}  // namespace vexel::corpus

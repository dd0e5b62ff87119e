/*
 * Gathers the parts of one document from successive streams and, when every part index has
 * arrived, writes the joined bytes back into the caller's stream. AssembleMultiKarvo hands each
 * stream to AddKarvoPart, which checks the part header, compares it with the first one kept in the
 * decoder state and copies the data to its place in one buffer. Buffer, part size and received
 * flags live in a single static object, the count and kept header in the decoder state;
 * ResetMultiKarvo clears both together. Completion leaves count and flags set, so a reset must
 * come before the next document.
 */
#include "DecMultiKarvo.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "MainView.h"
#include "TextRoutines.h"

namespace vexel::decoding {

namespace {

constexpr int kErrorForeignStamp = 27;
constexpr int kErrorDuplicateStamp = 34;
constexpr int kInfoAcquired = 51;
constexpr int kInfoOfATotalOf = 52;
constexpr int kInfoStamp = 53;
constexpr int kInfoStampsAcquired = 54;
constexpr int kInfoAcquireNext = 55;

// document has room for PartCount parts of partSize bytes, except for a one-part document, which
// holds just its data. received is indexed by the one-byte part index.
struct Assembly {
    std::array<bool, 256> received{};
    std::vector<uint8_t> document;
    int64_t partSize = 0;
    int64_t lastPartLen = 0;
    // Holds the last part when it arrives first: its place depends on partSize, which only another
    // part can supply.
    std::vector<uint8_t> heldLastPart;
    bool lastPartHeld = false;
};

Assembly& assembly() {
    static Assembly a;
    return a;
}

// Needs at least four bytes. Widening to uint32_t before the shift keeps a high first byte out of
// the sign bit.
uint32_t bigEndian32(std::span<const uint8_t> b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// A refusal discards everything collected so far, not just the offending part.
int refuse(const std::string& why) {
    LogDetail("AddKarvoPart: part refused, " + why);
    ResetMultiKarvo();
    return kKarviRefused;
}

// Copies the part's data into the document at the part's place.
void placePart(const MemoryStream& stream, const KarvoPartHeaderRecord& h, int64_t length,
               int64_t partSize) {
    Assembly& a = assembly();
    // Part 2 with a part size of 1000 starts at byte 2000. The document must already have its full
    // size, because nothing here makes it grow.
    const int64_t at = CheckedMul(h.PartIndex, partSize);
    if (at + length > static_cast<int64_t>(a.document.size()))
        throw std::out_of_range("AddKarvoPart: part outside the document buffer");
    std::copy_n(stream.Bytes.begin() + h.HdrLen, length, a.document.begin() + at);
}

// Abort drops the whole assembly; the window offers OK (keep collecting, the part is dropped)
// and Cancel (abandon the document).
bool userAbandonsForForeignPart() {
    shell::MainView* view = decoderState().View;
    // With no view there is nobody to ask, so the foreign part is dropped and collecting goes on.
    if (!view) return false;
    const std::string text =
        shell::ExpandLineBreaks(view->Text(shell::MessageTable::Errors, kErrorForeignStamp));
    return view->MessageBox(shell::BoxIcon::Warning, text, shell::BoxButtons::OkCancel,
                            shell::BoxAnswer::Ok) == shell::BoxAnswer::Cancel;
}

void showPartsAcquired(int partCount, const std::string& list) {
    DecoderState& s = decoderState();
    if (s.SuppressKarviMessage || !s.View) return;
    auto info = [&](int index) { return s.View->Text(shell::MessageTable::Info, index); };
    const std::string lineBreak = "\r\n";
    const std::string text = info(kInfoAcquired) + " " + std::to_string(s.KarviReceived) + " " +
                             info(kInfoStamp) + lineBreak + info(kInfoOfATotalOf) + " " +
                             std::to_string(partCount) + " " + info(kInfoStamp) + lineBreak +
                             info(kInfoStampsAcquired) + " " + list + lineBreak +
                             info(kInfoAcquireNext);
    s.View->MessageBox(shell::BoxIcon::Information, text);
}

}  // namespace

// The multi-byte numbers are big-endian. HdrLen is where the part's data begins, and PartIndex
// counts from 0.
KarvoPartHeaderRecord ReadKarvoPartHeader(std::span<const uint8_t, kKarvoPartHeaderBytes> b) {
    KarvoPartHeaderRecord h;
    h.HdrLen = b[0];
    h.PartIndex = b[1];
    h.PartCount = b[2];
    h.Value = bigEndian32(b.subspan(3, 4));
    h.Flags = b[7];
    h.DocumentId = bigEndian32(b.subspan(8, 4));
    std::copy_n(b.begin() + 12, h.Name.size(), h.Name.begin());
    return h;
}

void ResetMultiKarvo() {
    LogEntry("ResetMultiKarvo");
    DecoderState& s = decoderState();
    s.KarviReceived = 0;
    s.MultiKarvo = false;
    s.MultiKarvoComplete = false;
    s.KarvoPartHeader = KarvoPartHeaderRecord{};
    assembly() = Assembly{};
}

// Returns 0 not only for a stored part but also for an ignored one, foreign or duplicate;
// kKarviRefused means that the assembly has been reset.
int AddKarvoPart(MemoryStream& Stream) {
    LogEntry("AddKarvoPart");
    DecoderState& s = decoderState();
    Assembly& a = assembly();
    const int64_t size = Stream.Size();
    // Must precede the fixed-size span below, which requires that many bytes to exist.
    if (size < kKarvoPartHeaderBytes) return refuse("stream shorter than its part header");
    const KarvoPartHeaderRecord h =
        ReadKarvoPartHeader(std::span<const uint8_t, kKarvoPartHeaderBytes>(Stream.Bytes.data(),
                                                                            kKarvoPartHeaderBytes));
    // An offset equal to the size is accepted and gives a part without data.
    if (h.HdrLen > size) return refuse("data offset past the stream");
    if (h.PartCount == 0) return refuse("part count 0");
    if (h.PartIndex >= h.PartCount) return refuse("part index not below the part count");
    const int64_t dataLength = size - h.HdrLen;
    const bool isLast = h.PartIndex == h.PartCount - 1;
    const auto data = std::span<const uint8_t>(Stream.Bytes).subspan(h.HdrLen);

    if (s.KarviReceived == 0) {
        a.received.fill(false);
        s.KarviReceived = 1;
        s.KarvoPartHeader = h;
        a.received.at(h.PartIndex) = true;
        if (isLast) {
            a.lastPartLen = dataLength;
            // A one-part document needs no part size: its length comes out as 0 * partSize +
            // lastPartLen.
            if (h.PartCount == 1) {
                a.document.assign(data.begin(), data.end());
            } else {
                a.heldLastPart.assign(data.begin(), data.end());
                a.lastPartHeld = true;
            }
        } else {
            a.lastPartHeld = false;
            a.partSize = dataLength;
            // The first part that is not the last sets the size of the others: 3 parts of 1000
            // bytes reserve 3000, even if the last turns out shorter.
            a.document.assign(static_cast<size_t>(CheckedMul(h.PartCount, a.partSize)), 0);
            placePart(Stream, h, a.partSize, a.partSize);
        }
        return 0;
    }

    const KarvoPartHeaderRecord& kept = s.KarvoPartHeader;
    // Tested before the received flag, since a foreign part may carry an index already taken here
    // and would pass for a duplicate.
    if (h.DocumentId != kept.DocumentId) {
        if (userAbandonsForForeignPart()) {
            ResetMultiKarvo();
            return kKarviRefused;
        }
        return 0;
    }
    // The first copy stays; the contents of the two are not compared.
    if (a.received.at(h.PartIndex)) {
        if (s.View)
            s.View->ShowTableMessage(shell::BoxIcon::Error, shell::MessageTable::Errors,
                                     kErrorDuplicateStamp);
        return 0;
    }
    if (h.PartCount != kept.PartCount) return refuse("part count differs from the first part");

    // Only a part other than the last gets here: the last one's flag is already set, so a repeat
    // has returned above.
    if (a.lastPartHeld) {
        // The last part came first; this part fixes the part size.
        if (a.lastPartLen > dataLength) return refuse("last part longer than the others");
        s.KarviReceived++;
        a.received.at(h.PartIndex) = true;
        a.lastPartHeld = false;
        a.partSize = dataLength;
        a.document.assign(static_cast<size_t>(CheckedMul(kept.PartCount, a.partSize)), 0);
        placePart(Stream, h, a.partSize, a.partSize);
        // With 3 parts of 1000 bytes and a held part of 400, the held bytes go to 2000 to 2399.
        const int64_t lastAt = CheckedMul(kept.PartCount - 1, a.partSize);
        std::copy_n(a.heldLastPart.begin(), a.lastPartLen, a.document.begin() + lastAt);
        a.heldLastPart = {};
        return 0;
    }
    // Places are multiples of partSize, so inner parts must match it exactly; only the last may be
    // shorter.
    if (isLast ? dataLength > a.partSize : dataLength != a.partSize)
        return refuse(isLast ? "last part longer than the others"
                             : "part of another size than the first");
    s.KarviReceived++;
    a.received.at(h.PartIndex) = true;
    if (isLast) a.lastPartLen = dataLength;
    placePart(Stream, h, dataLength, a.partSize);
    return 0;
}

// Stream is both input and output: it holds one part on entry and is replaced by the whole
// document only on kKarviComplete. While parts are missing it is left as it came.
int AssembleMultiKarvo(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream) {
    LogEntry("AssembleMultiKarvo");
    (void)CustomerCode;
    (void)ApplicationCode;
    DecoderState& s = decoderState();
    s.MultiKarvoComplete = false;
    if (AddKarvoPart(Stream) == kKarviRefused) return kKarviRefused;

    // Taken from the kept header, not from this stream, which may have been an ignored foreign
    // part.
    const int partCount = s.KarvoPartHeader.PartCount;
    bool complete = true;
    std::string list;
    for (int part = 0; part < partCount; ++part) {
        if (assembly().received.at(part))
            list += " " + std::to_string(part + 1);
        else
            complete = false;
    }
    if (!complete) {
        showPartsAcquired(partCount, list);
        return kKarviMissing;
    }
    Assembly& a = assembly();
    // Leaves off the unused zero tail: 2 * 1000 + 400 = 2400 bytes of a 3000-byte buffer.
    const int64_t length = CheckedAdd(CheckedMul(partCount - 1, a.partSize), a.lastPartLen);
    if (length > static_cast<int64_t>(a.document.size()))
        throw std::out_of_range("AssembleMultiKarvo: document longer than its buffer");
    Stream.Clear();
    Stream.Write(std::span<const uint8_t>(a.document).first(static_cast<size_t>(length)));
    s.MultiKarvoComplete = true;
    s.MultiKarvo = false;
    a.document = {};
    a.heldLastPart = {};
    return kKarviComplete;
}

}  // namespace vexel::decoding

// The scanned-stamp road from a picture file: load (any of the five formats), then the decode
// of a scanned or photographed stamp. A payload it returns must fit the coded size of its
// header.
#include <exception>

#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "fuzz_support.h"
#include "vexel/bitmap/ImageFiles.h"

using namespace vexel::decoding;

namespace {
// Larger pictures are loaded but not decoded, to keep the runs fast.
constexpr int64_t kMaxDecodedPixels = 1500000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexel::platform::Bitmap picture;
    try {
        picture = vexel::platform::DecodeImage(std::span<const uint8_t>(data, size));
    } catch (const vexel::platform::BitmapError&) {
        return 0;
    }
    if (int64_t{picture.Width()} * picture.Height() > kMaxDecodedPixels) return 0;
    ResetDecoderState();
    vexel::fuzz::PrepareDecodingRun();
    uint16_t customer = 0;
    uint8_t application = 0;
    MemoryStream stream;
    try {
        if (DecodeVexel(customer, application, stream, picture) > 0)
            FUZZ_CHECK(stream.Size() <= decoderState().FileSizeCoded, "payload beyond the coded size");
    } catch (const std::exception&) {
        // Checked arithmetic and accessors raise; the decode driver reports that as a failure.
    }
    return 0;
}

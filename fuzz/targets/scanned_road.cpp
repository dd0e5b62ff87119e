// The scanned-stamp road from a picture file: load (any of the five formats), then the decode
// of a scanned or photographed stamp. The body is never sampled for more modules than the
// rectified symbol has pixels, and a payload it returns must fit the coded size of its header.
#include <exception>

#include "DecBody.h"
#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "fuzz_support.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

using namespace vexel::decoding;

namespace {
// Larger pictures are loaded but not decoded, to keep the runs fast.
constexpr int64_t kMaxDecodedPixels = 1500000;

int checkedSampler(const uint8_t* grey, const uint8_t* rgb, int width, int height, int lastColumn,
                   int lastLine, const uint8_t* templates, const uint8_t* centres,
                   int unitsPerModule, int headerUnits, int flags, int templateRows,
                   int lastTemplate, int radius, int sideUnits, int marginUnits, int tlX, int tlY,
                   int trX, int trY, int blX, int blY, int maxX, int maxY, int anchorX, int anchorY,
                   int codeType, uint8_t* out, int* lastIndex, int* positions) {
    FUZZ_CHECK((int64_t{lastColumn} + 1) * (int64_t{lastLine} + 1) <= int64_t{width} * height,
               "body sampled for more modules than the symbol has pixels");
    return ZJ_DecodeBodyToStream(grey, rgb, width, height, lastColumn, lastLine, templates, centres,
                                 unitsPerModule, headerUnits, flags, templateRows, lastTemplate,
                                 radius, sideUnits, marginUnits, tlX, tlY, trX, trY, blX, blY, maxX,
                                 maxY, anchorX, anchorY, codeType, out, lastIndex, positions);
}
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
    SetBodySampler(&checkedSampler);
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

// One picture loader (the format is fixed per target by FUZZ_PICTURE_TYPE) on any bytes. A
// picture it loads must keep within the picture limits and come back unchanged when saved as
// BMP and loaded again.
#include "fuzz_support.h"
#include "vexel/bitmap/Bitmap.h"
#include "vexel/bitmap/ImageFiles.h"

using namespace vexel::platform;

namespace {
// Larger pictures are loaded but not saved again, to keep the runs fast.
constexpr int64_t kRoundTripPixels = int64_t{1} << 22;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap picture;
    try {
        picture = DecodeImage(std::span<const uint8_t>(data, size), ImageFileType::FUZZ_PICTURE_TYPE);
    } catch (const BitmapError&) {
        return 0;
    }
    const int64_t pixels = int64_t{picture.Width()} * picture.Height();
    FUZZ_CHECK(picture.Width() <= kMaxBitmapSide && picture.Height() <= kMaxBitmapSide &&
                   pixels <= kMaxBitmapPixels,
               "loaded picture beyond the limits");
    if (pixels == 0 || pixels > kRoundTripPixels) return 0;
    const std::vector<uint8_t> saved = EncodeBmp(picture);
    const Bitmap reloaded = DecodeImage(saved, ImageFileType::Bmp);
    FUZZ_CHECK(reloaded == picture, "picture changed when saved as BMP and loaded again");
    return 0;
}

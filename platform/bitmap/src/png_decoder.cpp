// PNG files through libpng's whole-picture interface: grey files load as Grey8, files with
// transparency as Bgra32, the rest as Rgb24; 16-bit samples are brought to 8 bits.
#include <png.h>

#include <algorithm>
#include <memory>

#include "decoders.h"
#include "size_check.h"

namespace vexel::platform::detail {

namespace {

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

[[noreturn]] void Fail(const png_image& image) {
    throw BitmapError(std::string("PNG: ") + image.message);
}

}  // namespace

Bitmap DecodePng(std::span<const uint8_t> data) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size())) Fail(png.image);
    CheckPictureSize(png.image.width, png.image.height);
    const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (png.image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // A paletted file whose colours are all grey still reports colour: only its samples tell.
    PixelFormat format = PixelFormat::Rgb24;
    png.image.format = PNG_FORMAT_RGB;
    if (alpha) {
        format = PixelFormat::Bgra32;
        png.image.format = PNG_FORMAT_BGRA;
    } else if (!colour) {
        format = PixelFormat::Grey8;
        png.image.format = PNG_FORMAT_GRAY;
    }
    // The 16-bit samples of a file are coded as the file says; treating them as sRGB keeps
    // the plain division by 257 instead of a gamma curve.
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Bitmap picture(static_cast<int>(png.image.width), static_cast<int>(png.image.height), format);
    if (picture.Empty()) return picture;
    std::vector<uint8_t> pixels(picture.Stride() * picture.Height());
    if (!png_image_finish_read(&png.image, nullptr, pixels.data(),
                               static_cast<png_int_32>(picture.Stride()), nullptr)) {
        Fail(png.image);
    }
    for (int y = 0; y < picture.Height(); ++y) {
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y * picture.Stride()), picture.Stride(),
                    picture.ScanLine(y).begin());
    }
    return picture;
}

}  // namespace vexel::platform::detail

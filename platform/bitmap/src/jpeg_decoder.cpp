// JPEG files through libjpeg: grey files load as Grey8, colour files as Rgb24, CMYK and YCCK
// files are turned into Rgb24.
#include <algorithm>
#include <vector>

#include "decoders.h"
#include "jpeg_error.h"
#include "size_check.h"

namespace vexel::platform::detail {

namespace {

constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct DecodedJpeg {
    int width = 0, height = 0, components = 0;
    bool cmyk = false, inverted = false;
};

// Runs the library over data into pixels (resized here once the size is checked). Returns
// false with trap.message set when the library failed.
bool RunDecoder(std::span<const uint8_t> data, std::vector<uint8_t>& pixels, DecodedJpeg& out,
                JpegErrorTrap& trap, std::string& refusal) {
    jpeg_decompress_struct info{};
    info.err = InstallJpegErrorTrap(trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    try {
        CheckPictureSize(info.image_width, info.image_height);
    } catch (const BitmapError& e) {
        refusal = e.what();
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    out.inverted = out.cmyk && info.saw_Adobe_marker;
    info.out_color_space =
        out.cmyk ? JCS_CMYK : (info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB);
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.components = info.output_components;
    const size_t stride = static_cast<size_t>(out.width) * out.components;
    pixels.resize(stride * out.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        // A file that claims many more rows than it holds stops at the end of its data.
        if (trap.dataEndedEarly) {
            jpeg_destroy_decompress(&info);
            return true;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

Bitmap DecodeJpeg(std::span<const uint8_t> data) {
    JpegErrorTrap trap;
    std::vector<uint8_t> pixels;
    DecodedJpeg jpeg;
    std::string refusal;
    if (!RunDecoder(data, pixels, jpeg, trap, refusal)) {
        throw BitmapError(refusal.empty() ? std::string("JPEG: ") + trap.message : refusal);
    }
    if (trap.dataEndedEarly) throw BitmapError("JPEG: data ends early");
    if (jpeg.components == 1) {
        Bitmap picture(jpeg.width, jpeg.height, PixelFormat::Grey8);
        for (int y = 0; y < jpeg.height; ++y) {
            auto row = picture.ScanLine(y);
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * jpeg.width, jpeg.width,
                        row.begin());
        }
        return picture;
    }
    Bitmap picture(jpeg.width, jpeg.height, PixelFormat::Rgb24);
    for (int y = 0; y < jpeg.height; ++y) {
        auto row = picture.ScanLine(y);
        const uint8_t* in = pixels.data() + static_cast<size_t>(y) * jpeg.width * jpeg.components;
        for (int x = 0; x < jpeg.width; ++x) {
            uint8_t* out = &row[static_cast<size_t>(x) * 3];
            if (!jpeg.cmyk) {
                std::copy_n(in + x * 3, 3, out);
                continue;
            }
            // Adobe writers store the inks inverted: the stored value is 255 - ink.
            const uint8_t* p = in + x * 4;
            auto keep = [&](int i) { return jpeg.inverted ? p[i] : 255 - p[i]; };
            const int k = keep(3);
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((keep(c) * k + 127) / 255);
        }
    }
    return picture;
}

}  // namespace vexel::platform::detail

// JPEG writing through libjpeg: Grey8 as a one-component file, Rgb24 and Bgra32 in colour.
#include <cstdlib>
#include <memory>
#include <vector>

#include "jpeg_error.h"
#include "vexel/bitmap/ImageFiles.h"

namespace vexel::platform {

namespace {

// libjpeg allocates its memory destination with malloc, so the buffer must go back through free,
// not delete.
struct FreeBuffer {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A fatal library error jumps back to the setjmp, which then returns nonzero, and the function
// reports false with the text in trap.message.
bool RunEncoder(const Bitmap& picture, int quality, detail::JpegErrorTrap& trap,
                std::unique_ptr<unsigned char, FreeBuffer>& buffer, unsigned long& size) {
    jpeg_compress_struct info{};
    info.err = detail::InstallJpegErrorTrap(trap);
    unsigned char* out = nullptr;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        buffer.reset(out);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    // The input layout must be set before jpeg_set_defaults, which derives the file's colour space
    // from it.
    switch (picture.Format()) {
        case PixelFormat::Grey8:
            info.input_components = 1;
            info.in_color_space = JCS_GRAYSCALE;
            break;
        case PixelFormat::Rgb24:
            info.input_components = 3;
            info.in_color_space = JCS_RGB;
            break;
        case PixelFormat::Bgra32:
            info.input_components = 4;
            // The X stands for a byte the library ignores, so alpha is not written.
            info.in_color_space = JCS_EXT_BGRX;
            break;
    }
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which would reset the quality tables.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline with each row written, which ends the loop.
    while (info.next_scanline < info.image_height) {
        // The library only reads the rows it is given.
        JSAMPROW row =
            const_cast<JSAMPROW>(picture.ScanLine(static_cast<int>(info.next_scanline)).data());
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes the end of the file and settles the final values of out and size, so the
    // buffer is taken over only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    buffer.reset(out);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Bitmap& picture, int quality) {
    if (picture.Empty()) throw BitmapError("JPEG: an empty picture cannot be written");
    // libjpeg would silently clamp such values; here they are refused.
    if (quality < 1 || quality > 100) throw BitmapError("JPEG: quality outside 1 to 100");
    detail::JpegErrorTrap trap;
    std::unique_ptr<unsigned char, FreeBuffer> buffer;
    unsigned long size = 0;
    if (!RunEncoder(picture, quality, trap, buffer, size)) {
        throw BitmapError(std::string("JPEG: ") + trap.message);
    }
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

}  // namespace vexel::platform

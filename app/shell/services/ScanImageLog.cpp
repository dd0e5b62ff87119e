/*
 * Checks a picture's size against its pixels, then encodes it with libjpeg into a file opened
 * here. Encoder errors come back by longjmp to Encode, which returns false, and SaveJpeg turns
 * that into an exception once the file is closed.
 */
#include "ScanImageLog.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "LogUtil.h"

namespace vexel::shell {

namespace {

// libjpeg only knows the address of manager; as the first member it shares the struct's address,
// which lets OnEncoderError cast back and reach jump.
struct EncoderError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process; error_exit must not return to the
// library.
[[noreturn]] void OnEncoderError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<EncoderError*>(info->err)->jump, 1);
}

// Plain C state only between setjmp and longjmp; returns false when the encoder failed.
bool Encode(const ScanPicture& picture, std::FILE* out) {
    jpeg_compress_struct encoder{};
    EncoderError error{};
    encoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnEncoderError;
    // Set before the first encoder call, since that one can fail already. A jump arrives here with
    // 1 and releases the encoder's memory.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&encoder);
        return false;
    }
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, out);
    encoder.image_width = static_cast<JDIMENSION>(picture.width);
    encoder.image_height = static_cast<JDIMENSION>(picture.height);
    encoder.input_components = picture.channels;
    encoder.in_color_space = picture.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Reads in_color_space to choose its settings, so the input fields have to be filled in
    // before.
    jpeg_set_defaults(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    const size_t stride =
        static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels);
    while (encoder.next_scanline < encoder.image_height) {
        // libjpeg takes non-const rows though it only reads them here. At width 100 with 3
        // channels the stride is 300, so row 2 starts at byte 600; jpeg_write_scanlines advances
        // next_scanline.
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixels.data() + encoder.next_scanline * stride);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return true;
}

}  // namespace

void SaveJpeg(const ScanPicture& picture, const std::filesystem::path& file) {
    if (picture.width <= 0 || picture.height <= 0 ||
        (picture.channels != 1 && picture.channels != 3))
        throw std::invalid_argument("the picture is empty");
    // Multiplied in 64 bits because int would overflow: 40000 x 40000 x 3 is 4.8 billion.
    const auto needed = static_cast<unsigned long long>(picture.width) *
                        static_cast<unsigned long long>(picture.height) *
                        static_cast<unsigned long long>(picture.channels);
    if (picture.pixels.size() != needed)
        throw std::invalid_argument("the picture's pixels do not match its size");

    // Opening empties an existing file, so the checks above come first and a rejected picture
    // leaves the old one in place.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::system_error(errno, std::generic_category(), file.string());
    const bool encoded = Encode(picture, out);
    const bool written = !std::ferror(out);
    // Taken before fclose can change it; the file is closed whether or not encoding worked.
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    // An encoder failure may leave errno at 0, which would read as success, so EIO stands in.
    if (!encoded || !written || !closed)
        throw std::system_error(error ? error : EIO, std::generic_category(), file.string());
}

void SaveScanImageToLogDir(const ScanPicture& picture) { SaveJpeg(picture, ScanImageLogFile()); }

}  // namespace vexel::shell

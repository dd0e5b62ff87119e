/*
 * Loads picture files by reading them whole into memory and handing the bytes to the decoder of
 * their type, and saves pictures by encoding them in memory before writing. The type comes either
 * from the caller or from the leading bytes of the data. Read and write failures, like unknown
 * data, are reported as BitmapError.
 */
#include <algorithm>
#include <fstream>

#include "decoders.h"
#include "vexel/bitmap/ImageFiles.h"

namespace vexel::platform {

namespace {

// Larger files are refused before they are read.
constexpr uint64_t kMaxImageFileBytes = uint64_t{1} << 30;

// The length is compared first, so data shorter than the prefix is never read past its end.
bool StartsWith(std::span<const uint8_t> data, std::initializer_list<uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file) {
    // Opening at the end lets tellg give the size; the read position must go back to 0 before
    // reading.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw BitmapError("cannot open " + file.string());
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which has to be caught before the cast to unsigned.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxImageFileBytes) {
        throw BitmapError("file size refused: " + file.string());
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A read that delivers fewer bytes than the measured size fails the stream, so a file that
    // shrank meanwhile is not returned half filled.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        throw BitmapError("cannot read " + file.string());
    }
    return bytes;
}

void WriteWholeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw BitmapError("cannot create " + file.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered. Testing the stream afterwards also catches errors,
    // such as a full disk, that appear only then.
    out.close();
    if (!out) throw BitmapError("cannot write " + file.string());
}

}  // namespace

std::optional<ImageFileType> ImageFileTypeOf(std::span<const uint8_t> data) {
    if (StartsWith(data, {'B', 'M'})) return ImageFileType::Bmp;
    if (StartsWith(data, {0xFF, 0xD8, 0xFF})) return ImageFileType::Jpeg;
    if (StartsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFileType::Png;
    // II marks little-endian and MM big-endian files, so the version number's bytes swap places;
    // 42 is classic TIFF, 43 BigTIFF.
    if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42}) ||
        StartsWith(data, {'I', 'I', 43, 0}) || StartsWith(data, {'M', 'M', 0, 43})) {
        return ImageFileType::Tiff;
    }
    if (StartsWith(data, {'G', 'I', 'F', '8'})) return ImageFileType::Gif;
    return std::nullopt;
}

// The given type is not compared with the data here; a mismatch is left to the chosen decoder.
Bitmap DecodeImage(std::span<const uint8_t> data, ImageFileType type) {
    switch (type) {
        case ImageFileType::Bmp:
            return detail::DecodeBmp(data);
        case ImageFileType::Jpeg:
            return detail::DecodeJpeg(data);
        case ImageFileType::Png:
            return detail::DecodePng(data);
        case ImageFileType::Tiff:
            return detail::DecodeTiff(data);
        case ImageFileType::Gif:
            break;
    }
    return detail::DecodeGif(data);
}

Bitmap DecodeImage(std::span<const uint8_t> data) {
    const auto type = ImageFileTypeOf(data);
    if (!type) throw BitmapError("not a known image file");
    return DecodeImage(data, *type);
}

Bitmap LoadImageFile(const std::filesystem::path& file, ImageFileType type) {
    return DecodeImage(ReadWholeFile(file), type);
}

Bitmap LoadImageFile(const std::filesystem::path& file) { return DecodeImage(ReadWholeFile(file)); }

// Encoding finishes before the file is opened, so an encoder that throws leaves an existing file
// untouched.
void SaveBmp(const Bitmap& picture, const std::filesystem::path& file) {
    WriteWholeFile(file, EncodeBmp(picture));
}

void SaveJpeg(const Bitmap& picture, const std::filesystem::path& file, int quality) {
    WriteWholeFile(file, EncodeJpeg(picture, quality));
}

}  // namespace vexel::platform

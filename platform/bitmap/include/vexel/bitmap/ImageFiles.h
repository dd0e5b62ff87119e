// Reading and writing pictures as image files.
// Loading: BMP (1, 4, 8 bits with palette, 16, 24, 32 bits, uncompressed or with bit fields,
// 8-bit run-length coding), JPEG (grey, colour, CMYK), PNG (any depth and colour type),
// TIFF (first page, any layout libtiff reads) and GIF (first frame). The loaded format follows
// the file: grey files, and BMP and GIF files whose palette holds only greys, load as Grey8;
// files with an alpha channel, and 32-bit BMP, as Bgra32; the rest as Rgb24.
// Every loader checks the sizes it is given in 64 bits, refuses pictures above the limits of
// Bitmap.h, never reads past the end of the data, and refuses a truncated or damaged file:
// every failure throws BitmapError.
// Saving: BMP (Grey8 as 8 bits with a grey palette, Rgb24 as 24 bits, Bgra32 as 32 bits) and
// JPEG (Grey8 as a grey JPEG, the others as colour). Failing to write throws BitmapError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform {

enum class ImageFileType : uint8_t { Bmp, Jpeg, Png, Tiff, Gif };

// The type told by the first bytes of the data; nullopt when none of the five.
std::optional<ImageFileType> ImageFileTypeOf(std::span<const uint8_t> data);

Bitmap DecodeImage(std::span<const uint8_t> data, ImageFileType type);
// The type is taken from the data itself.
Bitmap DecodeImage(std::span<const uint8_t> data);
Bitmap LoadImageFile(const std::filesystem::path& file, ImageFileType type);
Bitmap LoadImageFile(const std::filesystem::path& file);

inline constexpr int kDefaultJpegQuality = 90;

std::vector<uint8_t> EncodeBmp(const Bitmap& picture);
std::vector<uint8_t> EncodeJpeg(const Bitmap& picture, int quality = kDefaultJpegQuality);
// Both replace the file. An empty picture cannot be written as JPEG (BitmapError).
void SaveBmp(const Bitmap& picture, const std::filesystem::path& file);
void SaveJpeg(const Bitmap& picture, const std::filesystem::path& file,
              int quality = kDefaultJpegQuality);

}  // namespace vexel::platform

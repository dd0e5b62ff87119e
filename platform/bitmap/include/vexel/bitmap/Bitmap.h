// The program's picture: an owned block of pixels in one of three formats, rows top-down and
// packed (the stride is the width times the bytes per pixel, no row padding).
//   Grey8   one byte per pixel, 0 black to 255 white
//   Rgb24   three bytes per pixel in the order R, G, B
//   Bgra32  four bytes per pixel in the order B, G, R, A; read as a little-endian 32-bit
//           integer p, blue is bits 0-7, green 8-15, red 16-23
// Sizes are checked in 64 bits: a side above kMaxBitmapSide or more than kMaxBitmapPixels
// pixels is refused with BitmapError. Row and pixel access is bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace vexel::platform {

class BitmapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class PixelFormat : uint8_t { Grey8, Rgb24, Bgra32 };

inline constexpr int64_t kMaxBitmapSide = 65535;
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

int BytesPerPixel(PixelFormat format);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

class Bitmap {
  public:
    // 0 x 0 pixels.
    Bitmap() = default;
    // Every pixel holds fill (alpha 255 in Bgra32). A zero width or height gives an empty
    // picture of that size; a negative or absurd size throws BitmapError.
    Bitmap(int width, int height, PixelFormat format, Rgb fill = kWhite);

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    size_t Stride() const { return static_cast<size_t>(width_) * BytesPerPixel(format_); }

    // One row; y outside 0 to Height - 1 throws std::out_of_range.
    std::span<uint8_t> ScanLine(int y);
    std::span<const uint8_t> ScanLine(int y) const;
    std::span<const uint8_t> Pixels() const { return pixels_; }

    // The colour of one pixel (grey gives r = g = b); outside the picture throws std::out_of_range.
    Rgb PixelAt(int x, int y) const;
    void SetPixel(int x, int y, Rgb colour);

    // Changes the pixel format in place. To Grey8 each pixel becomes its grey level
    // (299 R + 587 G + 114 B) / 1000 rounded; from Grey8 the level goes to every channel;
    // Bgra32 made from another format has alpha 255, and alpha is dropped going the other way.
    void Convert(PixelFormat format);
    Bitmap Converted(PixelFormat format) const;

    // A new picture of width x height in this format, white, holding the pixels of this one
    // from (left, top) on; the part of the rectangle outside this picture stays white.
    // A negative width or height throws BitmapError.
    Bitmap Crop(int left, int top, int width, int height) const;
    // A copy with a frame of margin pixels of the given colour on every side.
    Bitmap Padded(int margin, Rgb frame = kWhite) const;
    // Turns the picture by 180 degrees in place: (x, y) moves to (W - 1 - x, H - 1 - y).
    void Turn180();

    bool operator==(const Bitmap&) const = default;

  private:
    size_t Offset(int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bgra32;
    std::vector<uint8_t> pixels_;
};

// The grey conversions of the decoding attempts, per pixel with the channel values R, G, B
// (integer divisions truncate; the weighted sums are computed in doubles and rounded to the
// nearest integer, halves to even):
//   0 G          3 (R + G + B) / 3                 6 (B + G) / 2
//   1 B          4 0.11 R + 0.59 G + 0.3 B          7 (B + R) / 2
//   2 R          5 0.1 R + 0.7 G + 0.2 B            8 (G + R) / 2
// Any mode above 8 converts nothing.
enum class GreyChannelMode : uint8_t {
    Green = 0,
    Blue = 1,
    Red = 2,
    Mean = 3,
    WeightedBlueHeavy = 4,
    WeightedGreenHeavy = 5,
    BlueGreen = 6,
    BlueRed = 7,
    GreenRed = 8,
};

bool ConvertsPixels(GreyChannelMode mode);
// The grey value of one pixel; a mode above 8 throws std::invalid_argument.
uint8_t GreyValue(GreyChannelMode mode, Rgb colour);
// Width x Height grey bytes, row-major with stride = width, of any picture (a Grey8 picture
// has R = G = B). A mode above 8 gives every byte the value unconverted.
std::vector<uint8_t> GreyImage(const Bitmap& picture, GreyChannelMode mode, uint8_t unconverted);
// The grey image GreyImage gives of picture.Padded(margin, kWhite), made without the padded copy.
// The padded size is checked like a new picture's (BitmapError).
std::vector<uint8_t> PaddedGreyImage(const Bitmap& picture, int margin, GreyChannelMode mode,
                                     uint8_t unconverted);
// The same bytes written into grey, whose memory is reused when it is large enough.
void PaddedGreyImage(const Bitmap& picture, int margin, GreyChannelMode mode, uint8_t unconverted,
                     std::vector<uint8_t>& grey);

}  // namespace vexel::platform

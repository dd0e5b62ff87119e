/*
 * Holds the pixel work of Bitmap, where one byte vector must keep exactly width times height times
 * bytes per pixel. The sized constructor is the one place that checks a size and allocates, and
 * Convert, Crop and Padded build their results through it, so they inherit its refusals. Single
 * colours pass through WritePixel and ReadPixel, which alone know the channel order. Crop and
 * Padded copy raw bytes row by row and Turn180 swaps whole pixels, which works because the format
 * does not change there.
 */
#include "vexel/bitmap/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "size_check.h"

namespace vexel::platform {

namespace {

// The weights add up to 1000, so a grey colour keeps its level exactly: 200 gives (200000 + 500) /
// 1000 = 200. Adding 500 before the truncating division rounds to nearest, and white gives 255, so
// the cast cannot overflow.
uint8_t GreyLevel(Rgb c) {
    return static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
}

void WritePixel(PixelFormat format, uint8_t* p, Rgb c) {
    switch (format) {
        case PixelFormat::Grey8:
            p[0] = GreyLevel(c);
            break;
        case PixelFormat::Rgb24:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            break;
        case PixelFormat::Bgra32:
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 255;
            break;
    }
}

// A grey byte is spread to all three channels and the alpha of Bgra32 is not returned, so a round
// trip through Rgb loses it.
Rgb ReadPixel(PixelFormat format, const uint8_t* p) {
    switch (format) {
        case PixelFormat::Grey8:
            return {p[0], p[0], p[0]};
        case PixelFormat::Rgb24:
            return {p[0], p[1], p[2]};
        case PixelFormat::Bgra32:
            break;
    }
    return {p[2], p[1], p[0]};
}

// Both formats are template arguments, so the switches inside ReadPixel and WritePixel can be
// settled at compile time for each of the nine pairs. The buffers must not overlap, since in and
// out may advance by different steps.
template <PixelFormat from, PixelFormat to>
void ConvertPixels(const uint8_t* in, uint8_t* out, size_t count) {
    constexpr size_t fromBytes = from == PixelFormat::Grey8   ? 1
                                 : from == PixelFormat::Rgb24 ? 3
                                                              : 4;
    constexpr size_t toBytes = to == PixelFormat::Grey8 ? 1 : to == PixelFormat::Rgb24 ? 3 : 4;
    for (size_t i = 0; i < count; ++i, in += fromBytes, out += toBytes)
        WritePixel(to, out, ReadPixel(from, in));
}

template <PixelFormat from>
void ConvertPixelsFrom(PixelFormat to, const uint8_t* in, uint8_t* out, size_t count) {
    switch (to) {
        case PixelFormat::Grey8:
            return ConvertPixels<from, PixelFormat::Grey8>(in, out, count);
        case PixelFormat::Rgb24:
            return ConvertPixels<from, PixelFormat::Rgb24>(in, out, count);
        case PixelFormat::Bgra32:
            return ConvertPixels<from, PixelFormat::Bgra32>(in, out, count);
    }
}

// The format is known once per picture, not once per pixel.
void ConvertAllPixels(PixelFormat from, PixelFormat to, const uint8_t* in, uint8_t* out,
                      size_t count) {
    switch (from) {
        case PixelFormat::Grey8:
            return ConvertPixelsFrom<PixelFormat::Grey8>(to, in, out, count);
        case PixelFormat::Rgb24:
            return ConvertPixelsFrom<PixelFormat::Rgb24>(to, in, out, count);
        case PixelFormat::Bgra32:
            return ConvertPixelsFrom<PixelFormat::Bgra32>(to, in, out, count);
    }
}

// Swaps from both ends until the indices meet. With count 5 it swaps 0 with 4 and 1 with 3, then
// stops at i = 2, j = 3, leaving the middle pixel alone. Swapping bpp bytes at a time keeps the
// channel order inside each pixel.
template <size_t bpp>
void ReversePixels(uint8_t* pixels, size_t count) {
    for (size_t i = 0, j = count; i + 1 < j; ++i) {
        --j;
        std::swap_ranges(pixels + i * bpp, pixels + i * bpp + bpp, pixels + j * bpp);
    }
}

}  // namespace

int BytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Grey8:
            return 1;
        case PixelFormat::Rgb24:
            return 3;
        case PixelFormat::Bgra32:
            break;
    }
    return 4;
}

Bitmap::Bitmap(int width, int height, PixelFormat format, Rgb fill)
    : width_(width), height_(height), format_(format) {
    // Must run before the multiplication and the resize below, which rely on sides that are not
    // negative and on a bounded pixel count.
    detail::CheckPictureSize(width, height);
    const int bpp = BytesPerPixel(format);
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * bpp);
    // A zero width or height leaves no first pixel to write the fill into.
    if (pixels_.empty()) return;
    WritePixel(format, pixels_.data(), fill);
    // Doubles the filled prefix, a whole number of pixels, until the picture is full.
    for (size_t filled = bpp; filled < pixels_.size();) {
        // The step never exceeds the filled prefix, so source and target do not overlap. Five
        // Rgb24 pixels fill up as 3, 6, 12 and then 15 bytes, the last step being cut to 3.
        const size_t step = std::min(filled, pixels_.size() - filled);
        std::copy_n(pixels_.data(), step, pixels_.data() + filled);
        filled += step;
    }
}

std::span<uint8_t> Bitmap::ScanLine(int y) {
    if (y < 0 || y >= height_) throw std::out_of_range("Bitmap::ScanLine: row outside");
    return std::span<uint8_t>(pixels_).subspan(static_cast<size_t>(y) * Stride(), Stride());
}

std::span<const uint8_t> Bitmap::ScanLine(int y) const {
    if (y < 0 || y >= height_) throw std::out_of_range("Bitmap::ScanLine: row outside");
    return std::span<const uint8_t>(pixels_).subspan(static_cast<size_t>(y) * Stride(), Stride());
}

// Checks x as well as y, because an x past the row's end would otherwise land silently in the next
// row. PixelAt and SetPixel depend on this for their bounds.
size_t Bitmap::Offset(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) {
        throw std::out_of_range("Bitmap: pixel outside the picture");
    }
    return static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * BytesPerPixel(format_);
}

Rgb Bitmap::PixelAt(int x, int y) const { return ReadPixel(format_, &pixels_[Offset(x, y)]); }

void Bitmap::SetPixel(int x, int y, Rgb colour) {
    WritePixel(format_, &pixels_[Offset(x, y)], colour);
}

void Bitmap::Convert(PixelFormat format) {
    if (format == format_) return;
    // The result is built aside and moved in at the end, so a failed allocation leaves this
    // picture as it was.
    Bitmap converted(width_, height_, format);
    const size_t count = static_cast<size_t>(width_) * height_;
    if (count > 0)
        ConvertAllPixels(format_, format, pixels_.data(), converted.pixels_.data(), count);
    *this = std::move(converted);
}

Bitmap Bitmap::Converted(PixelFormat format) const {
    Bitmap copy = *this;
    copy.Convert(format);
    return copy;
}

Bitmap Bitmap::Crop(int left, int top, int width, int height) const {
    // Starts out white in the requested size, and the constructor refuses a negative or oversized
    // rectangle before the overlap is worked out.
    Bitmap cut(width, height, format_);
    // The overlap of the rectangle with this picture, in 64 bits so no sum can overflow.
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{left} + width, width_);
    const int64_t y1 = std::min<int64_t>(int64_t{top} + height, height_);
    // The rectangle misses the picture or one of them is empty, so nothing is copied.
    if (x0 >= x1 || y0 >= y1) return cut;
    const size_t bpp = BytesPerPixel(format_);
    for (int64_t y = y0; y < y1; ++y) {
        const auto source = ScanLine(static_cast<int>(y)).subspan(x0 * bpp, (x1 - x0) * bpp);
        // Since x0 is at least left, the offset is never negative. Cropping 5 columns from left =
        // -2 gives x0 = 0 and x1 = 3, so three pixels land at target columns 2 to 4 and columns 0
        // and 1 stay white.
        auto target = cut.ScanLine(static_cast<int>(y - top)).subspan((x0 - left) * bpp);
        std::copy(source.begin(), source.end(), target.begin());
    }
    return cut;
}

Bitmap Bitmap::Padded(int margin, Rgb frame) const {
    if (margin < 0) throw BitmapError("Bitmap::Padded: negative margin");
    // The sums are made in 64 bits and capped at one above the largest side, 65536. That fits an
    // int, and the constructor still refuses it, so a huge margin cannot wrap round to a small
    // valid size.
    Bitmap padded(static_cast<int>(
                      std::min<int64_t>(int64_t{width_} + 2 * int64_t{margin}, kMaxBitmapSide + 1)),
                  static_cast<int>(std::min<int64_t>(int64_t{height_} + 2 * int64_t{margin},
                                                     kMaxBitmapSide + 1)),
                  format_, frame);
    const size_t bpp = BytesPerPixel(format_);
    for (int y = 0; y < height_; ++y) {
        const auto source = ScanLine(y);
        std::copy(source.begin(), source.end(),
                  padded.ScanLine(y + margin).begin() + static_cast<size_t>(margin) * bpp);
    }
    return padded;
}

void Bitmap::Turn180() {
    // Rows have no padding, so the picture is one run of pixels and reversing that run is the half
    // turn: index y * W + x goes to (H - 1 - y) * W + (W - 1 - x).
    const size_t count = static_cast<size_t>(width_) * height_;
    if (count == 0) return;
    switch (format_) {
        case PixelFormat::Grey8:
            return ReversePixels<1>(pixels_.data(), count);
        case PixelFormat::Rgb24:
            return ReversePixels<3>(pixels_.data(), count);
        case PixelFormat::Bgra32:
            return ReversePixels<4>(pixels_.data(), count);
    }
}

}  // namespace vexel::platform

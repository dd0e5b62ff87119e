/*
 * Turns a Bitmap into one grey byte per pixel, either tightly packed or set inside a frame of
 * constant width. The mode is resolved once per picture: ConvertRows picks a template instance,
 * whose row loops then run without testing the mode again. Colour pixels go through Grey, while
 * Grey8 levels and single colours go through GreyValue, so the two must keep the same formulas.
 * ConvertsPixels has to be asked before either path is taken, because a mode above its limit has
 * no formula and leaves the caller's fill value in place.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "size_check.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform {

namespace {

// The default rounding mode of the floating-point unit rounds halves to even.
uint8_t RoundWeighted(double value) { return static_cast<uint8_t>(std::nearbyint(value)); }

// Rounds 0 <= value < 2^52 in the current rounding mode like nearbyint, without a library call:
// adding 2^52 leaves no fraction bits, so the sum is rounded to an integer.
inline uint8_t RoundWeightedInline(double value) {
    // From 2^52 on, neighbouring doubles are 1 apart, so the addition itself does the rounding:
    // 2.5 becomes 2 and 3.5 becomes 4. Compiler options that let floating-point sums be reordered
    // would cancel the two steps and leave plain truncation.
    constexpr double kNoFraction = 4503599627370496.0;  // 2^52
    return static_cast<uint8_t>((value + kNoFraction) - kNoFraction);
}

// The mode is a compile-time constant, so only its own formula remains in each instance. A new
// mode needs a branch here, a case in ConvertRows and in GreyValue, and a place within the range
// of ConvertsPixels.
template <GreyChannelMode mode>
inline uint8_t Grey(int r, int g, int b) {
    if constexpr (mode == GreyChannelMode::Green) return static_cast<uint8_t>(g);
    if constexpr (mode == GreyChannelMode::Blue) return static_cast<uint8_t>(b);
    if constexpr (mode == GreyChannelMode::Red) return static_cast<uint8_t>(r);
    // The sum is an int and reaches 765 without wrapping. The division drops the fraction: 255,
    // 255 and 254 give 764 / 3 = 254.
    if constexpr (mode == GreyChannelMode::Mean) return static_cast<uint8_t>((r + g + b) / 3);
    // The weights add up to 1, so the result stays within 0 to 255. Red 10, green 20 and blue 30
    // give 1.1 + 11.8 + 9 = 21.9, rounded to 22; the other weighted mode gives 1 + 14 + 6 = 21.
    if constexpr (mode == GreyChannelMode::WeightedBlueHeavy)
        return RoundWeightedInline(0.11 * r + 0.59 * g + 0.3 * b);
    if constexpr (mode == GreyChannelMode::WeightedGreenHeavy)
        return RoundWeightedInline(0.1 * r + 0.7 * g + 0.2 * b);
    if constexpr (mode == GreyChannelMode::BlueGreen) return static_cast<uint8_t>((b + g) / 2);
    if constexpr (mode == GreyChannelMode::BlueRed) return static_cast<uint8_t>((b + r) / 2);
    if constexpr (mode == GreyChannelMode::GreenRed) return static_cast<uint8_t>((g + r) / 2);
}

// One row of width colour pixels of bpp bytes with red, green and blue at the given offsets.
template <GreyChannelMode mode, size_t bpp, size_t red, size_t green, size_t blue>
void ColourRow(const uint8_t* in, uint8_t* out, size_t width) {
    for (size_t x = 0; x < width; ++x, in += bpp) out[x] = Grey<mode>(in[red], in[green], in[blue]);
}

// The grey levels of a Grey8 picture go through a table of the mode's 256 values.
// Most modes keep every level, and the row is copied.
void GreyRow(const std::array<uint8_t, 256>& table, bool identity, const uint8_t* in, uint8_t* out,
             size_t width) {
    if (identity) {
        std::copy_n(in, width, out);
        return;
    }
    for (size_t x = 0; x < width; ++x) out[x] = table[in[x]];
}

template <GreyChannelMode mode>
void ConvertRowsIn(const Bitmap& picture, uint8_t* out, size_t outStride) {
    const size_t width = static_cast<size_t>(picture.Width());
    std::array<uint8_t, 256> table{};
    bool identity = true;
    // Only Grey8 rows read the table, so colour pictures skip building it.
    if (picture.Format() == PixelFormat::Grey8) {
        for (int v = 0; v < 256; ++v) {
            table[v] = GreyValue(mode, {uint8_t(v), uint8_t(v), uint8_t(v)});
            // Identity is found by comparing the computed levels, not assumed from the mode: a
            // single level that moves sends all rows through the table.
            identity = identity && table[v] == v;
        }
    }
    for (int y = 0; y < picture.Height(); ++y) {
        const auto row = picture.ScanLine(y);
        // The row number is widened before the multiplication, so the offset is not computed in
        // int.
        uint8_t* target = out + static_cast<size_t>(y) * outStride;
        switch (picture.Format()) {
            case PixelFormat::Grey8:
                GreyRow(table, identity, row.data(), target, width);
                break;
            case PixelFormat::Rgb24:
                ColourRow<mode, 3, 0, 1, 2>(row.data(), target, width);
                break;
            // Blue comes first in memory, hence the offsets 2, 1, 0 for red, green and blue. The
            // fourth byte is stepped over and has no influence on the grey.
            case PixelFormat::Bgra32:
                ColourRow<mode, 4, 2, 1, 0>(row.data(), target, width);
                break;
        }
    }
}

// Writes the grey rows of picture from out on, each outStride bytes after the one before.
// The caller sized out for picture.Height() rows of outStride >= picture.Width() bytes.
void ConvertRows(const Bitmap& picture, GreyChannelMode mode, uint8_t* out, size_t outStride) {
    // Turns the run-time mode into a template argument. A mode without a case writes nothing,
    // which is why callers ask ConvertsPixels first.
    switch (mode) {
        case GreyChannelMode::Green:
            return ConvertRowsIn<GreyChannelMode::Green>(picture, out, outStride);
        case GreyChannelMode::Blue:
            return ConvertRowsIn<GreyChannelMode::Blue>(picture, out, outStride);
        case GreyChannelMode::Red:
            return ConvertRowsIn<GreyChannelMode::Red>(picture, out, outStride);
        case GreyChannelMode::Mean:
            return ConvertRowsIn<GreyChannelMode::Mean>(picture, out, outStride);
        case GreyChannelMode::WeightedBlueHeavy:
            return ConvertRowsIn<GreyChannelMode::WeightedBlueHeavy>(picture, out, outStride);
        case GreyChannelMode::WeightedGreenHeavy:
            return ConvertRowsIn<GreyChannelMode::WeightedGreenHeavy>(picture, out, outStride);
        case GreyChannelMode::BlueGreen:
            return ConvertRowsIn<GreyChannelMode::BlueGreen>(picture, out, outStride);
        case GreyChannelMode::BlueRed:
            return ConvertRowsIn<GreyChannelMode::BlueRed>(picture, out, outStride);
        case GreyChannelMode::GreenRed:
            return ConvertRowsIn<GreyChannelMode::GreenRed>(picture, out, outStride);
    }
}

}  // namespace

// Relies on GreenRed having the highest number of the modes with a formula. A mode numbered after
// it counts as not converting.
bool ConvertsPixels(GreyChannelMode mode) {
    return static_cast<uint8_t>(mode) <= static_cast<uint8_t>(GreyChannelMode::GreenRed);
}

uint8_t GreyValue(GreyChannelMode mode, Rgb c) {
    const int r = c.r, g = c.g, b = c.b;
    switch (mode) {
        case GreyChannelMode::Green:
            return c.g;
        case GreyChannelMode::Blue:
            return c.b;
        case GreyChannelMode::Red:
            return c.r;
        case GreyChannelMode::Mean:
            return static_cast<uint8_t>((r + g + b) / 3);
        case GreyChannelMode::WeightedBlueHeavy:
            return RoundWeighted(0.11 * r + 0.59 * g + 0.3 * b);
        case GreyChannelMode::WeightedGreenHeavy:
            return RoundWeighted(0.1 * r + 0.7 * g + 0.2 * b);
        case GreyChannelMode::BlueGreen:
            return static_cast<uint8_t>((b + g) / 2);
        case GreyChannelMode::BlueRed:
            return static_cast<uint8_t>((b + r) / 2);
        case GreyChannelMode::GreenRed:
            return static_cast<uint8_t>((g + r) / 2);
    }
    // Reached by modes that ConvertsPixels refuses; PaddedGreyImage therefore asks it before
    // converting its frame colour.
    throw std::invalid_argument("GreyValue: mode above 8");
}

std::vector<uint8_t> GreyImage(const Bitmap& picture, GreyChannelMode mode, uint8_t unconverted) {
    const size_t width = static_cast<size_t>(picture.Width());
    // Row y starts at y * width, without padding. The fill value survives only if the mode does
    // not convert; otherwise each byte is overwritten.
    std::vector<uint8_t> grey(width * static_cast<size_t>(picture.Height()), unconverted);
    if (ConvertsPixels(mode)) ConvertRows(picture, mode, grey.data(), width);
    return grey;
}

std::vector<uint8_t> PaddedGreyImage(const Bitmap& picture, int margin, GreyChannelMode mode,
                                     uint8_t unconverted) {
    std::vector<uint8_t> grey;
    PaddedGreyImage(picture, margin, mode, unconverted, grey);
    return grey;
}

// Writes into the caller's vector, so repeated calls can reuse its capacity. Earlier contents are
// replaced.
void PaddedGreyImage(const Bitmap& picture, int margin, GreyChannelMode mode, uint8_t unconverted,
                     std::vector<uint8_t>& grey) {
    if (margin < 0) throw BitmapError("PaddedGreyImage: negative margin");
    // Doubling the margin in 64 bits keeps a margin of 2^30 from overflowing int before the size
    // check sees it.
    const int64_t paddedWidth = int64_t{picture.Width()} + 2 * int64_t{margin};
    const int64_t paddedHeight = int64_t{picture.Height()} + 2 * int64_t{margin};
    detail::CheckPictureSize(paddedWidth, paddedHeight);
    // White goes through the same mode as the picture, so the frame matches a converted white
    // pixel.
    const uint8_t frame = ConvertsPixels(mode) ? GreyValue(mode, kWhite) : unconverted;
    const size_t count = static_cast<size_t>(paddedWidth * paddedHeight);
    // Nothing needs converting here, so the whole area gets one value. An empty 0 x 0 picture with
    // margin 3 still yields 36 frame bytes.
    if (!ConvertsPixels(mode) || picture.Empty()) {
        grey.assign(count, frame);
        return;
    }
    // The picture's rows overwrite everything but the frame, so only the frame is filled.
    grey.resize(count);
    const size_t stride = static_cast<size_t>(paddedWidth);
    const size_t side = static_cast<size_t>(margin);
    const size_t rows = static_cast<size_t>(picture.Height());
    const size_t width = static_cast<size_t>(picture.Width());
    uint8_t* const bytes = grey.data();
    // For a 4 x 2 picture with margin 1 the stride is 6: the top frame takes bytes 0 to 5, the
    // sides 6, 11, 12 and 17, the bottom 18 to 23.
    std::fill_n(bytes, side * stride, frame);
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* const row = bytes + (side + y) * stride;
        std::fill_n(row, side, frame);
        std::fill_n(row + side + width, side, frame);
    }
    std::fill_n(bytes + (side + rows) * stride, side * stride, frame);
    // The start lies side rows down and side columns in, byte 7 in the 4 x 2 example. Stepping by
    // the padded stride skips the side frames between rows.
    ConvertRows(picture, mode, bytes + side * (stride + 1), stride);
}

}  // namespace vexel::platform

/*
 * Turns packed PDF samples into an 8-bit grey or RGB picture. SamplesToBitmap settles the layout,
 * makes the picture and checks that enough data is there before its pixel loop reads anything.
 * Palette indexes are looked up directly; other samples are scaled to 0 .. 1, mapped through the
 * decode range and rounded to bytes. RowBytes and SampleBytes give the sizes on which both the
 * check and the row offsets rest.
 */
#include "image_samples.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexel::platform::detail {

namespace {

bool ValidDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Sample i of one row, scaled to its full range 0 .. 2^bits - 1.
unsigned SampleAt(std::span<const uint8_t> row, int64_t i, int bits) {
    if (bits == 8) return row[static_cast<size_t>(i)];
    // Sixteen-bit samples are stored with the high byte first.
    if (bits == 16) return row[static_cast<size_t>(2 * i)] * 256u + row[static_cast<size_t>(2 * i + 1)];
    // Samples fill each byte from its high end, and depths 1, 2 and 4 never straddle two bytes. At
    // 4 bits, sample 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
    const int64_t bit = i * bits;
    const unsigned byte = row[static_cast<size_t>(bit / 8)];
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    return (byte >> shift) & ((1u << bits) - 1);
}

// Clamping first keeps a decode range outside 0 .. 1 from wrapping around in the byte.
uint8_t ToByte(double unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

}  // namespace

int64_t RowBytes(const SampleLayout& layout) {
    // Rounds up to whole bytes: 10 one-bit grey pixels take (10 + 7) / 8 = 2. Starting from a
    // 64-bit width keeps the product out of int arithmetic.
    return (int64_t{layout.width} * layout.components * layout.bitsPerComponent + 7) / 8;
}

int64_t SampleBytes(const SampleLayout& layout) { return RowBytes(layout) * layout.height; }

Bitmap SamplesToBitmap(std::span<const uint8_t> samples, const SampleLayout& layout) {
    const int bits = layout.imageMask ? 1 : layout.bitsPerComponent;
    const int components = layout.imageMask ? 1 : layout.components;
    const bool indexed = layout.paletteComponents.has_value();
    if (!ValidDepth(bits) || (indexed && bits == 16) ||
        (components != 1 && components != 3 && components != 4) ||
        (indexed && (components != 1 || (*layout.paletteComponents != 1 && *layout.paletteComponents != 3)))) {
        throw BitmapError("image sample layout refused");
    }
    // Sizes are computed from this copy, so a mask counts as one 1-bit component whatever its
    // layout says.
    SampleLayout checked = layout;
    checked.bitsPerComponent = bits;
    checked.components = components;
    // The picture's constructor checks the size against the limits before anything is read.
    const bool grey = indexed ? *layout.paletteComponents == 1 : components == 1;
    Bitmap picture(layout.width, layout.height, grey ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    const int64_t rowBytes = RowBytes(checked);
    // Longer data is accepted, and the surplus is not read.
    if (static_cast<int64_t>(samples.size()) < SampleBytes(checked)) {
        throw BitmapError("image data is shorter than its size needs");
    }

    const double maxSample = std::ldexp(1.0, bits) - 1.0;
    std::vector<double> decode = layout.decode;
    if (decode.size() != static_cast<size_t>(2 * components) || layout.imageMask || indexed) {
        decode.clear();
        for (int c = 0; c < components; ++c) {
            decode.push_back(0.0);
            decode.push_back(indexed ? maxSample : 1.0);
        }
        // A mask paints where its sample is 0 unless the decode range is inverted.
        if (layout.imageMask && layout.decode.size() == 2 && layout.decode[0] > layout.decode[1]) {
            decode = {1.0, 0.0};
        }
    }
    // Only whole entries count: 8 bytes of RGB palette make 2 entries.
    const size_t paletteEntries =
        indexed ? layout.palette.size() / static_cast<size_t>(*layout.paletteComponents) : 0;

    for (int y = 0; y < layout.height; ++y) {
        const auto row = samples.subspan(static_cast<size_t>(y * rowBytes), static_cast<size_t>(rowBytes));
        auto out = picture.ScanLine(y);
        for (int x = 0; x < layout.width; ++x) {
            if (indexed) {
                const unsigned index = SampleAt(row, x, bits);
                const int pc = *layout.paletteComponents;
                for (int c = 0; c < pc; ++c) {
                    // An index beyond the palette takes the last entry, as readers do.
                    const size_t entry = paletteEntries == 0 ? 0 : std::min<size_t>(index, paletteEntries - 1);
                    out[static_cast<size_t>(x * pc + c)] =
                        paletteEntries == 0 ? 0 : layout.palette[entry * static_cast<size_t>(pc) + static_cast<size_t>(c)];
                }
                continue;
            }
            double value[4];
            for (int c = 0; c < components; ++c) {
                const double s = SampleAt(row, int64_t{x} * components + c, bits) / maxSample;
                // A 4-bit sample 5 gives s = 5 / 15; with the range 1 .. 0 the value is 2/3, which
                // becomes byte 170.
                value[c] = decode[2 * c] + s * (decode[2 * c + 1] - decode[2 * c]);
            }
            if (layout.imageMask) {
                out[static_cast<size_t>(x)] = value[0] < 0.5 ? 0 : 255;
            } else if (components == 1) {
                out[static_cast<size_t>(x)] = ToByte(value[0]);
            } else if (components == 3) {
                for (int c = 0; c < 3; ++c) out[static_cast<size_t>(x * 3 + c)] = ToByte(value[c]);
            } else {
                // Black scales down what each ink leaves: cyan 0.2 with black 0.5 gives red 0.8 *
                // 0.5 = 0.4, byte 102.
                const double k = value[3];
                for (int c = 0; c < 3; ++c) {
                    out[static_cast<size_t>(x * 3 + c)] = ToByte((1.0 - value[c]) * (1.0 - k));
                }
            }
        }
    }
    return picture;
}

}  // namespace vexel::platform::detail

// Image samples as a PDF image stream holds them, once its filters are undone, into a picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

struct SampleLayout {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;  // 1, 2, 4, 8 or 16
    int components = 1;        // 1 grey, 3 RGB, 4 CMYK; 1 for an index or a mask
    bool imageMask = false;    // 1 bit, 0 paints black unless the decode range is inverted
    std::vector<double> decode;  // two values per component, or empty for the default
    // Indexed colour: the palette's own component count (1 or 3) and its entries, each that
    // many bytes.
    std::optional<int> paletteComponents;
    std::vector<uint8_t> palette;
};

// The bytes one row of samples takes, and the whole image (rows start on a byte).
int64_t RowBytes(const SampleLayout& layout);
int64_t SampleBytes(const SampleLayout& layout);

// Grey8 for grey, masks and grey palettes, Rgb24 otherwise. Throws BitmapError when the layout
// is invalid, the size beyond the limits, or the samples shorter than SampleBytes.
Bitmap SamplesToBitmap(std::span<const uint8_t> samples, const SampleLayout& layout);

}  // namespace vexel::platform::detail

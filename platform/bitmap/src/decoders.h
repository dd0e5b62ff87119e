// One decoder per file format; each throws BitmapError on anything it cannot read.
#pragma once

#include <cstdint>
#include <span>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

Bitmap DecodeBmp(std::span<const uint8_t> data);
Bitmap DecodeJpeg(std::span<const uint8_t> data);
Bitmap DecodePng(std::span<const uint8_t> data);
Bitmap DecodeTiff(std::span<const uint8_t> data);
Bitmap DecodeGif(std::span<const uint8_t> data);

bool IsGreyPalette(std::span<const Rgb> palette);
// A picture of width x height from one palette index per pixel (row-major, top row first):
// Grey8 when every colour of the palette is a grey, else Rgb24. An index past the palette
// reads as black.
Bitmap FromPaletteIndices(int width, int height, std::span<const uint8_t> indices,
                          std::span<const Rgb> palette);

}  // namespace vexel::platform::detail

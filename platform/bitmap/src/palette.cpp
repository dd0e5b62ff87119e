/*
 * Builds a picture from palette indices, as Grey8 when each palette colour has equal channels and
 * as Rgb24 otherwise. An empty palette counts as grey.
 */
#include <algorithm>

#include "decoders.h"

namespace vexel::platform::detail {

bool IsGreyPalette(std::span<const Rgb> palette) {
    return std::all_of(palette.begin(), palette.end(),
                       [](Rgb c) { return c.r == c.g && c.g == c.b; });
}

Bitmap FromPaletteIndices(int width, int height, std::span<const uint8_t> indices,
                          std::span<const Rgb> palette) {
    Bitmap picture(width, height, IsGreyPalette(palette) ? PixelFormat::Grey8 : PixelFormat::Rgb24);
    // The loop below reads indices without a bounds check and relies on this exact count.
    if (indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw BitmapError("palette picture: index count does not match its size");
    }
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            const uint8_t index = indices[i];
            // An index beyond the palette gets a default Rgb instead of reading past its end.
            picture.SetPixel(x, y, index < palette.size() ? palette[index] : Rgb{});
        }
    }
    return picture;
}

}  // namespace vexel::platform::detail

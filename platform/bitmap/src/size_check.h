// Size checks shared by the picture and the loaders, all in 64 bits.
#pragma once

#include <cstdint>
#include <string>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

// Throws BitmapError unless 0 <= width, height <= kMaxBitmapSide and the pixel count fits.
inline void CheckPictureSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        width * height > kMaxBitmapPixels) {
        throw BitmapError("picture size refused: " + std::to_string(width) + " x " +
                          std::to_string(height));
    }
}

}  // namespace vexel::platform::detail

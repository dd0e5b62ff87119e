// The decoders of the formats a scanned stamp seldom comes in (TIFF, GIF), with the libraries
// behind them: linked into tests and tools, and in the program the pictures module, loaded with
// the first such file, so that the program starts without libtiff, giflib and their codecs.
#pragma once

#include <cstdint>
#include <span>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::platform::detail {

struct RareCodecs {
    Bitmap (*decodeTiff)(std::span<const uint8_t> data);
    Bitmap (*decodeGif)(std::span<const uint8_t> data);
};

using RareCodecsEntry = const RareCodecs* (*)();
inline constexpr const char* kPicturesModuleFile = "libvexel_pictures.so";
inline constexpr const char* kPicturesModuleEntry = "VexelPicturesModule";

}  // namespace vexel::platform::detail

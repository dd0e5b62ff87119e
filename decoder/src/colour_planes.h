// Conversions between an RGB image (R, G, B bytes) and grey planes. Counts are pixels.
#pragma once

#include <cstdint>

namespace vexel {

// out[i] = G of pixel i. 1 a pointer null, 3 count <= 0, 0 done.
int rgbToGrayGreen(const uint8_t* rgb, int count, uint8_t* out);

// out[i] = R & G & B of pixel i. 1 a pointer null, 3 count <= 0, 0 done.
int rgbAndChannels(const uint8_t* rgb, int count, uint8_t* out);

// Plane k[i] = byte k of pixel i. 1 the image or a plane null, 0 done.
int splitPlanes(const uint8_t* rgb, int count, uint8_t* red, uint8_t* green, uint8_t* blue);

// Byte k of pixel i = plane k[i]. 1 out or a plane null, 0 done.
int mergePlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count,
                uint8_t* rgb);

}  // namespace vexel

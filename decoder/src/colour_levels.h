// Tone operations on RGB images (R, G, B bytes, in place). Counts are pixels.
#pragma once

#include <cstdint>

namespace vexel {

// Each channel clipped by 0.1% dark and 10% bright. A failing channel is reported on the
// standard output; the channels before it stay levelled.
// 1 image null, 2 no memory, 4 a channel failed, 0 done.
int RGBImageAutoLevels(uint8_t* rgb, int count);

// 1 image null, 2 count <= 0, 3 levelling failed, 0 done.
int rgbImageFilter(uint8_t* rgb, int count);

// Values <= 10 become 0, values > 244 become 255, on all 3 x count bytes.
// 1 image null, 3 count <= 0, 0 done.
int snapRGBExtremes(uint8_t* rgb, int count);

// Pushes each channel 2.5 times further from the pixel's luminance, limited to 10 ... 245.
// 1 image null, 2 count <= 0, 0 done.
int rgbSaturate(uint8_t* rgb, int count);

}  // namespace vexel

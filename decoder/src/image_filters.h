// Convolutions of grey images. Every filter writes only the interior band it computes; the
// other pixels of out keep what the caller put there. in and out must be different buffers.
#pragma once

#include <cstdint>

namespace vexel {

// Weights kernel[i] + offset (k x k, row-major). The divisor is the weight sum when
// autoDivisor is non-zero; a divisor of 0 becomes 1. The window with top-left (r, c),
// r < h - k, c < w - k, is written to out(r + (k + 1) / 2, c + (k + 1) / 2).
// 1 in, out or kernel null, 2 no memory, 3 k < 1, 0 done.
int kernelConvolution(const uint8_t* in, uint8_t* out, int height, int width, const uint8_t* kernel,
                      int k, int divisor, int offset, int autoDivisor);

// 33 x centre - 2 x the 8 neighbours - the 16 pixels of the 5x5 ring, for 2 <= y, x <= size - 3.
// 1 in or out null, 0 done.
int sharpen5x5(const uint8_t* in, uint8_t* out, int width, int height);

// Sum of the 3x3 block divided by 5 (it brightens), limited to 255, for 1 <= y, x <= size - 2.
// 1 in or out null, 0 done.
int smoothAverage(const uint8_t* in, uint8_t* out, int width, int height);

// Taps 1 4 7 4 1 vertically then horizontally, divided by 256, for 2 <= y, x <= size - 3.
// 1 in or out null or no memory, 0 done.
int blurSeparable(const uint8_t* in, uint8_t* out, int width, int height);

}  // namespace vexel

// Grey-level histograms of buffers and rectangles, rectangle means and black/white levels.
#pragma once

#include <array>
#include <cstdint>

namespace vexel {

using Histogram = std::array<uint32_t, 256>;

// Counts every byte of the buffer. 1 buffer null, 2 histogram null, 3 length < 2, 0 done.
int histogram256(const uint8_t* buffer, int length, Histogram* histogram);

// Counts the closed rectangle [min x, max x] x [min y, max y]; the corners may come in either
// order. 1 image null, 2 histogram null, 3 a coordinate below 0 or max x >= width or
// max y >= height, 0 done.
int rectHistogram256(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
                     Histogram* histogram);

// Mean of the half-open rectangle [min x, max x) x [min y, max y).
// 1 image or mean null, 2 a coordinate below 0 or max x >= width or max y >= height,
// 3 the rectangle is empty, 0 done.
int rectMean(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
             double* mean);

// Black level: the bin where the count from 0 upwards reaches 3 (255 if never); white: the
// bin where the count from 255 downwards reaches 3, or bin 1; white <= black gives
// white = black + 1 as a byte. 1 image or a level null, 2 a coordinate below 0 or max x >= width
// or max y >= height, 3 no memory, 4 histogram failed, 0 done.
int rectLevels(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
               uint8_t* black, uint8_t* white);

}  // namespace vexel

// Contrast, gamma and edge clean-up of the symbol image that the module sampler reads.
#pragma once

#include <cstdint>

#include "marker_set.h"

namespace vexel {

// The gamma that pushes the modules of a symbol of mean brightness `mean` apart.
float gammaForMean(double mean);

// Levels the inverted working image (rows x cols) from its markers, doubles it into out
// (2 rows x 2 cols), doubles the marker coordinates, then sets contrast and gamma from the
// inside of the symbol and cleans its edges with a blur and a sharpening.
// 0 done, 1 image, out or markers null, 3 rows or cols below 3, 2 a step failed, 4 no memory.
// The markers stay doubled once the doubling has been done, whatever follows.
int enhanceSymbolDoubled(MarkerSet* markers, uint8_t* image, int rows, int cols, int markerType,
                         uint8_t* out, int debug);

// The same chain without doubling on one colour plane (rows x cols), in place, measured 40
// pixels inside the top-left and bottom-right markers.
// 0 done, 1 plane or markers null, 2 rows or cols below 3, 4 a step failed (also a symbol too
// small to leave anything inside that inset), 5 no memory.
int enhanceSymbol(const MarkerSet* markers, uint8_t* plane, int rows, int cols);

}  // namespace vexel

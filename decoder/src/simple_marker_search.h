// The marker search for a picture that shows one symbol near a known nominal size: half
// resolution only, no two-thirds stage, and the scale taken from the marker distance.
#pragma once

#include <cstdint>

#include "marker_location.h"

namespace vexel {

// A symbol at nominal size is 2.5 x sizeParam pixels wide; its markers lie 2 x sizeParam apart.
struct SimpleSearchRequest {
    int rows = 0;
    int bytesPerRow = 0;  // the width for grey, three times the width for RGB
    int mode = 1;         // 1 grey, 2 RGB
    int sizeParam = 0;
    int debug = 0;
    const uint8_t* image = nullptr;
    uint8_t* outImage = nullptr;   // at least (2 rows + 48) x (2 width + 48) pixels
    uint8_t* outColour = nullptr;  // RGB only, as large as outImage
};

// Results as the core of the marker search (0, -1, -2, -4, -5, -6, -7, -8, 1 ... 6, 8, 12),
// and 9 when the scale resize fails; 12 also when both fine searches fail. The result is
// written on 0 and 6.
int findMarkersSimple(const SimpleSearchRequest& request, MarkerSearchResult* result,
                      uint8_t* ambiguity);

}  // namespace vexel

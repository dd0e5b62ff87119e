// Filling the colour reference table from the nine patches printed above the bottom markers
// of a colour symbol, and enhancing the colour planes of the symbol image.
#pragma once

#include <array>
#include <cstdint>

#include "marker_set.h"

namespace vexel {

struct RgbTriplet {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// Truncated channel means of the 9 x 9 patch centred on (x, y) of an RGB image of width x rows
// pixels. 1 image or out null, 2 the patch reaches outside the image.
int patchMeanRGB(const uint8_t* rgb, int width, int rows, int x, int y, RgbTriplet* out);

// Entry k is the mean of the patches Dk pixels left of the bottom-right marker and right of the
// bottom-left marker, 16 rows above them. 0 done, 1 image null, 2 markers null, 3 out null,
// 5 a patch reached outside the image (nothing written).
int sampleCalibrationPatches(const uint8_t* rgb, const MarkerSet* markers, int width, int rows,
                             std::array<RgbTriplet, 9>* out);

// Saturates the RGB image in place, fills the colour reference table from its patches, copies
// the saturated image into outColour when given, then smooths and enhances each plane.
// 0 done, 1 image or markers null, 3 bytes per row not a multiple of 3, 2 a step failed,
// 4 no memory for a plane.
int calibrateColours(uint8_t* rgb, int bytesPerRow, int rows, const MarkerSet* markers,
                     uint8_t* outColour);

}  // namespace vexel

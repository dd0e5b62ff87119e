// Process-wide working state of the library. Shared without locks: calls into the library
// are made one at a time.
#pragma once

#include <array>

#include "reed_solomon_state.h"

namespace vexel {

struct HslColour {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

struct LibraryState {
    ReedSolomonState reedSolomon;
    // Filled by the calibration of an RGB marker search or by a generated colour image;
    // read by every colour classification.
    std::array<HslColour, 9> colourReference{};
    int symbolScalePerMille = 1000;
    int debugFileCounter = 0;
    int currentPlaneNumber = 0;
};

LibraryState& libraryState();

}  // namespace vexel

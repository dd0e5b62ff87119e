#pragma once

#include <array>

#include "picture.h"

namespace stampgen {

// Colour index of a code type 7 module -> its ink: cyan, magenta, yellow, black.
Rgb inkOfColourIndex(int index);

// The nine calibration colours (red, green, blue, cyan, magenta, yellow, black, grey,
// paper white) and their distances from the bottom corners, in units.
inline constexpr std::array<Rgb, 9> kPatchColours = {{{255, 0, 0},
                                                      {0, 255, 0},
                                                      {0, 0, 255},
                                                      {0, 255, 255},
                                                      {255, 0, 255},
                                                      {255, 255, 0},
                                                      {0, 0, 0},
                                                      {128, 128, 128},
                                                      {255, 255, 255}}};
inline constexpr std::array<int, 9> kPatchDistanceUnits = {65, 55, 45, 15, 25, 35, 75, 85, 95};

}  // namespace stampgen

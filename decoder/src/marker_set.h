// Points and the four-corner marker set shared by the location and geometry code.
#pragma once

#include <array>

namespace vexel {

// x counts columns and y rows, from the first pixel of the buffer.
struct Point {
    int x = 0;
    int y = 0;
};

// Top-left, top-right, bottom-right, bottom-left.
using MarkerSet = std::array<Point, 4>;

}  // namespace vexel

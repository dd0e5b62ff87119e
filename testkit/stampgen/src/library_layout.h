#pragma once

#include "picture.h"
#include "stamp_encoder.h"

namespace stampgen {

// The library's own clean generated layout, one pixel per unit: 8 x 8 finders in the
// corners, one row of 96 header cells of 4 x 4 pixels after the top-left finder, then the
// body cells row after row, `cols` cells per row.
struct LibraryGeometry {
    int cell = 3;
    int width = 0;
    int height = 0;

    static LibraryGeometry of(const EncodedStamp& s);
    int cellX(int col) const { return 8 + cell * col; }
    int cellY(int line) const { return 12 + cell * line; }
};

inline constexpr int kLibraryHeaderCells = 96;

Picture renderLibraryLayout(const EncodedStamp& s, int quietPixels);

}  // namespace stampgen

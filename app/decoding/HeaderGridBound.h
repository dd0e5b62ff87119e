// The body grid a stamp header may declare. Anyone can compute the header's Reed-Solomon
// parity, so a printed header can ask for any grid up to 4095 x 4095 modules; the body stage
// would then sample every one of them and hand megabytes to the error correction. A header is
// held to the modules that the symbol found in the picture can hold, before any body sampling.
#pragma once

#include <cstdint>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

// The reason a header is refused for its grid (LastError).
inline constexpr const char* kHeaderGridRefused = "Header: griglia oltre il simbolo";

// The most body columns and lines a symbol can hold.
struct GridBound {
    int64_t Cols = 0;
    int64_t Lines = 0;
};

// Scanned road: the body columns and rows estimated from the rectified symbol's corners
// (EstimateGridSize), allowing for a symbol printed down to 94 % of its size, with the one
// module to spare either way that the estimate may miss.
GridBound ScannedGridBound(int32_t EstCols, int32_t EstRows);

// Generated road: the modules that fit between the finder patterns of the generated picture
// (corner to corner TL-TR and TL-BL, in pixels) at the module pitch the body of CodeType is
// read at, with one to spare.
GridBound GeneratedGridBound(IntPoint CornerTL, IntPoint CornerTR, IntPoint CornerBL,
                             uint8_t CodeType);

// True when the grid of Values (NumCols + 1 by NumLines + 1) lies within Bound. Otherwise the
// header is refused: LastError := kHeaderGridRefused, AbortDecoding set, false.
bool HeaderGridWithinBound(const HeaderValues& Values, GridBound Bound);

}  // namespace vexel::decoding

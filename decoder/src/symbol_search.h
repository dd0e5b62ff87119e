// Finding one small pattern in a grey image: the best window of its correlation image, judged
// by how many pixels reach the top score level.
#pragma once

#include <cstdint>

namespace vexel {

// Correlates the n x n template against the image (rows x cols) and looks at the highest score
// level above the floor (226, or 216 when relaxed): it is accepted when fewer than 6 pixels
// hold it, or fewer than 21 when it is above 235 (225 when relaxed). On acceptance *outPeak is
// that level and, with wantPosition, (*outX, *outY) the last pixel in raster order that holds
// it (the top-left corner of its window).
// 0 found; 1 not found (with wantPosition the position is set to 0 when the top level was too
// crowded); -1 image or template null; -2 n below 2 or image too small; -3 no memory for the
// correlation image; 5 the correlation failed; -5 the histogram failed.
int findSymbol(int n, const uint8_t* image, int rows, int cols, const uint8_t* tmpl, bool relaxed,
               bool wantPosition, int* outX, int* outY, uint8_t* outPeak, int debug);

}  // namespace vexel

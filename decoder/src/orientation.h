// Which way up the symbol lies and how large it was printed, read from the small crosses
// beside its edges. Both routines work on the inverted working image of the marker search.
#pragma once

#include <cstdint>

#include "marker_set.h"

namespace vexel {

// Side of the cross template.
inline constexpr int kCrossSize = 14;

// Looks for one cross in a small area (rows x cols). 0 found (*outPeak set, and the top-left
// corner of the matching window when wantPosition), 1 no cross, -1 area null, -2 rows or cols
// below 2, -6 below 16, -3 no memory, 5 the search failed otherwise.
int findOrientation(const uint8_t* area, int rows, int cols, bool wantPosition, int* outX,
                    int* outY, uint8_t* outPeak, int debug);

// Searches the four areas beside the edges of the marker quadrilateral. *rotation receives 0,
// 90, 180 or 270 (the turn of rotateImage that brings the symbol upright) and *ambiguity:
// 0 two adjacent areas decided, 1 three or four matched and the two strongest decided,
// 2 the turn was guessed, 3 no area matched.
// 0 done, 1 image null, 2 markers null, 3 marker type not 1 or 2, 4 no memory or an area could
// not be cut or stretched, 5 a search failed.
int checkOrientAreas(const MarkerSet* markers, const uint8_t* image, int rows, int cols,
                     int markerType, int debug, int* rotation, uint8_t* ambiguity);

// The symbol scale in per mille from the spacing of the cross pairs near the top corners
// (200 pixels is 1000); 0 when neither pair was complete. *scale is 1000 after a failure.
// 0 done, 1 image null, 3 marker type not 1 or 2, 4 no memory or a window could not be cut or
// stretched, 5 a search failed.
int checkStretchAreas(int markerType, const uint8_t* image, int rows, int cols,
                      const MarkerSet* markers, int debug, int* scale);

}  // namespace vexel

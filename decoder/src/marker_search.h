// Correlation searches for the four corner markers of a symbol: a coarse one in the four
// quadrants of a reduced image, and a fine one around each marker of the doubled image.
#pragma once

#include <cstdint>
#include <vector>

#include "marker_set.h"

namespace vexel {

// The 10 x 10 marker template of a template type for one quadrant (0 top-left ... 3
// bottom-left), stroke 255 on 0: types 0 and 1 the L-shaped corner marks, 2 the ring, 3 the
// wide ring, 5 the thick ring. Empty for any other type.
std::vector<uint8_t> markerTemplate(int templateType, int quadrant);

// Coarse search of the inverted image (rows x cols) with the template of the type; a missing
// fourth marker is completed as a parallelogram. The flag chooses the corner check (0 the
// strict pair of checks, else the tolerant one). On 0 the markers are in the coordinates of an
// image twice as large.
// 0 found, 1 image null, 2 markers null, 3 image below 8 x 8 or a type other than 0 ... 3,
// 10 image too small for the template, 4 a crop failed, 5 a stretch or a search failed,
// 7 fewer than three markers or the corners were refused.
int findMarkersQuadrants(int templateType, const uint8_t* image, int rows, int cols, int flag,
                         MarkerSet* markers, int debug);

// Fine search in the doubled image (rows x cols) inside windows of 8 template sides around the
// given markers, with the template doubled twice; the markers become the outer corners of the
// matched windows, corrected for the tilt. Without a flag the corners must pass the strict
// checks. The markers are written only on 0.
// 0 found, 1 image null, 2 markers null, 3 image below 5 x 5 or a type other than 0 ... 3,
// 10 image too small, 4 a crop failed, 5 a stretch or a search failed, 7 fewer than three
// markers or the corners were refused.
int findMarkersFine(const uint8_t* image, int rows, int cols, int templateType, int flag,
                    MarkerSet* markers, int debug);

// The same without the tilt correction and the corner check, also for template type 5.
int findMarkersFineAlt(const uint8_t* image, int rows, int cols, int templateType,
                       MarkerSet* markers, int debug);

// The x-span and tilt shift applied by the fine search: the markers move by (+dx, -dy);
// nothing moves when the two horizontal spans add up to 0.
void correctTilt(MarkerSet* markers, int templateSize);

}  // namespace vexel

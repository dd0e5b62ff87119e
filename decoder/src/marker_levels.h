// Black and white levels measured in squares around the four corner markers.
#pragma once

#include <array>
#include <cstdint>

#include "marker_set.h"

namespace vexel {

// Sorts the four bytes from largest to smallest.
void sort4Descending(uint8_t values[4]);

// Squares of 4 x the template size of the marker type around each marker; the levels are the
// means of the two middle values of the four blacks and of the four whites. A square that
// reaches the right or bottom edge keeps the previous marker's pair (0 and 255 for the first).
// 1 a pointer null, 2 marker type outside 0 ... 6, 0 done.
int markerLevels(const uint8_t* image, int height, int width, int markerType,
                 const MarkerSet* markers, uint8_t* black, uint8_t* white);

// Squares of 40 pixels around the four markers and their centroid; the five pairs are given
// as they are, markers first. 1 a pointer null, 0 done.
int markerLevelsWithCentre(const uint8_t* image, int height, int width, const MarkerSet* markers,
                           std::array<uint8_t, 5>* blacks, std::array<uint8_t, 5>* whites);

}  // namespace vexel

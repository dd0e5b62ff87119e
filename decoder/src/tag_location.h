// Finding the tag of a stamp: a long rectangle whose four corners carry small rings.
#pragma once

#include <cstdint>

namespace vexel {

// One attempt at one resolution with one ring type (2 ... 6): correlation, peaks, diagonals,
// candidate quadrilaterals and their checks. A non-zero restriction flag accepts no candidate.
// On 0 the box is in the image's own pixels, the angle that of the top edge and corners holds
// x, y of P0 ... P3.
// 0 found; 1 image null; 3 rows or cols < 8, or a type outside 2 ... 6; 5 no memory; 6 the
// correlation failed; 7 the histogram failed; 20 no candidate accepted.
int findTagAtScale(const uint8_t* image, int rows, int cols, int restriction, int debug, int type,
                   int* left, int* top, int* right, int* bottom, float* angle, int corners[8]);

struct TagLocation {
    int sampling = 0;
    float angle = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The whole search over the resolutions half, two-thirds, quarter, third and full; mode 2 reads
// the G bytes of an RGB image, mode + 20 accepts no tag. The box is in full-resolution pixels.
// 0 found; -1 grey null; -3 height or width < 8; 1 no memory, or the green channel, the grey
// stretch or the two-thirds resize failed; 2 a reduction failed; otherwise the last result of
// the full-resolution stage (20 not found).
int findTag(const uint8_t* grey, int height, int width, int mode, int debug, TagLocation* location);

}  // namespace vexel

/*
 * Picks, combines, splits and joins the channels of packed RGB pixels, one pixel per step, into or
 * from planes of count bytes each.
 */
#include "colour_planes.h"

namespace vexel {

int rgbToGrayGreen(const uint8_t* rgb, int count, uint8_t* out) {
    if (!rgb || !out) return 1;
    if (count <= 0) return 3;
    // Widened before the multiplication, since 3 * i leaves the int range above about 715 million
    // pixels.
    for (int i = 0; i < count; ++i) out[i] = rgb[3 * static_cast<int64_t>(i) + 1];
    return 0;
}

int rgbAndChannels(const uint8_t* rgb, int count, uint8_t* out) {
    if (!rgb || !out) return 1;
    if (count <= 0) return 3;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = rgb + 3 * static_cast<int64_t>(i);
        // A bitwise AND, not a minimum: 200 & 100 & 255 gives 64.
        out[i] = p[0] & p[1] & p[2];
    }
    return 0;
}

int splitPlanes(const uint8_t* rgb, int count, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (!rgb || !red || !green || !blue) return 1;
    // A count of zero or less copies nothing and still returns 0.
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = rgb + 3 * static_cast<int64_t>(i);
        red[i] = p[0];
        green[i] = p[1];
        blue[i] = p[2];
    }
    return 0;
}

int mergePlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int count,
                uint8_t* rgb) {
    if (!rgb || !red || !green || !blue) return 1;
    for (int i = 0; i < count; ++i) {
        uint8_t* p = rgb + 3 * static_cast<int64_t>(i);
        p[0] = red[i];
        p[1] = green[i];
        p[2] = blue[i];
    }
    return 0;
}

}  // namespace vexel

/*
 * Changes the tone of packed RGB pixels in place. Level stretching pulls one channel at a time
 * into a temporary plane, has grayImageClip work on it and writes it back; snapping and saturation
 * need no buffer and treat the bytes directly.
 */
#include "colour_levels.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "grey_levels.h"
#include "parallel.h"

namespace vexel {

int RGBImageAutoLevels(uint8_t* rgb, int count) {
    if (!rgb) return 1;
    const int64_t pixels = count > 0 ? count : 0;
    std::vector<uint8_t> plane;
    try {
        plane.resize(pixels);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    for (int channel = 0; channel < 3; ++channel) {
        for (int64_t i = 0; i < pixels; ++i) plane[i] = rgb[3 * i + channel];
        const int result = grayImageClip(plane.data(), count, 0.1f, 10.0f);
        if (result != 0) {
            std::printf("\n RGBImageAutoLevels(): Errore %d da grayImageClip canale %d\n", result,
                        channel);
            return 4;
        }
        // Copied back only after success, so a failing channel keeps its old bytes.
        for (int64_t i = 0; i < pixels; ++i) rgb[3 * i + channel] = plane[i];
    }
    return 0;
}

int rgbImageFilter(uint8_t* rgb, int count) {
    if (!rgb) return 1;
    if (count <= 0) return 2;
    return RGBImageAutoLevels(rgb, count) != 0 ? 3 : 0;
}

int snapRGBExtremes(uint8_t* rgb, int count) {
    if (!rgb) return 1;
    if (count <= 0) return 3;
    const int64_t bytes = 3 * static_cast<int64_t>(count);
    for (int64_t i = 0; i < bytes; ++i) {
        if (rgb[i] <= 10) {
            rgb[i] = 0;
        } else if (rgb[i] > 244) {
            rgb[i] = 255;
        }
    }
    return 0;
}

int rgbSaturate(uint8_t* rgb, int count) {
    if (!rgb) return 1;
    if (count <= 0) return 2;
    constexpr double k = 2.5;
    // Each step touches only the three bytes of its own pixel, so their order does not matter.
    parallelFor(count, 16, [&](int64_t i) {
        uint8_t* p = rgb + 3 * i;
        // The squares are taken in integers: that keeps a grey pixel exactly grey.
        const int r = p[0], g = p[1], b = p[2];
        const double y = std::sqrt(0.299 * (r * r) + 0.587 * (g * g) + 0.114 * (b * b));
        for (int c = 0; c < 3; ++c) {
            // For (200, 100, 100) y is about 137.7: red reaches 293 and is held at 245, green and
            // blue drop to 43. Limiting before the cast keeps the value within a byte.
            const double v = y + k * (p[c] - y);
            p[c] = v > 245 ? 245 : (v < 10 ? 10 : static_cast<uint8_t>(v));
        }
    });
    return 0;
}

}  // namespace vexel

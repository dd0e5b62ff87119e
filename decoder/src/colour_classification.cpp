/*
 * Reduces an RGB patch to one colour index by a vote of its pixels. Each pixel is converted to
 * hue, saturation and lightness, dropped if it looks like paper, and otherwise matched against
 * entries 3 to 6 of the reference table; the class with the most pixels wins. The table is read
 * from libraryState() during the vote, so it must be filled beforehand.
 */
#include "colour_classification.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace vexel {
namespace {

constexpr double kHueTolerance = 40;
constexpr double kSaturationTolerance = 0.3;
constexpr double kLightnessTolerance = 0.3;

// Classes 3, 4, 5 and 6 give 0, 1, 2 and 3; the other slots are fillers, as the classifier yields
// no such class.
constexpr std::array<uint8_t, 8> kCodeType7Index = {0, 0, 0, 0, 1, 2, 3, 0};

using Classifier = uint8_t (*)(const HslColour&, const std::array<HslColour, 9>&);

uint8_t classifyHue(const HslColour& pixel, const std::array<HslColour, 9>& reference) {
    uint8_t colourClass = kNoColourClass;
    double best = 360;
    for (int i = 3; i <= 6; ++i) {
        const HslColour& entry = reference[i];
        if (std::fabs(pixel.lightness - entry.lightness) > kLightnessTolerance ||
            std::fabs(pixel.saturation - entry.saturation) > kSaturationTolerance) {
            continue;
        }
        // Black has no dependable hue, so lightness and saturation alone decide; coming last, it
        // replaces a hue match found earlier.
        if (i == 6) {
            colourClass = 6;
            continue;
        }
        const double distance = std::fabs(pixel.hue - entry.hue);
        if (distance < kHueTolerance && distance < best) {
            colourClass = static_cast<uint8_t>(i);
            best = distance;
        }
    }
    return colourClass;
}

int majorityClass(const uint8_t* rgb, int width, int height, Classifier classify,
                  uint8_t* outClass) {
    if (!rgb || !outClass || width <= 0 || height <= 0) return 1;
    const int64_t pixels = int64_t{width} * height;
    if (pixels > INT32_MAX) return 3;
    std::vector<HslColour> hsl;
    try {
        hsl.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return 3;
    }
    if (rgbBufferToHsl(static_cast<int>(pixels), rgb, hsl.data()) != 0) return 2;
    const auto& reference = libraryState().colourReference;
    // Nine slots give unmatched pixels (class 8) a place to be counted; the search below stops at
    // 7, so 50 unmatched pixels lose to 3 of class 4.
    std::array<int64_t, 9> counts{};
    for (const HslColour& pixel : hsl) {
        if (!isChromatic(pixel, reference[8])) continue;
        ++counts[classify(pixel, reference)];
    }
    uint8_t best = kNoColourClass;
    int64_t bestCount = 0;
    for (uint8_t c = 0; c < 8; ++c) {
        if (counts[c] > bestCount) {
            best = c;
            bestCount = counts[c];
        }
    }
    *outClass = best;
    return 0;
}

}  // namespace

HslColour rgbToHsl(uint8_t red, uint8_t green, uint8_t blue) {
    const double r = red * 0.00392156862745098, g = green * 0.00392156862745098,
                 b = blue * 0.00392156862745098;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    HslColour hsl;
    hsl.lightness = (max + min) * 0.5;
    // A grey has no hue, and leaving here avoids dividing by a zero range.
    if (max == min) return hsl;
    const double range = max - min;
    hsl.saturation = hsl.lightness < 0.5 ? range / (max + min) : range / (2 - max - min);
    const double rc = (max - r) / range, gc = (max - g) / range, bc = (max - b) / range;
    double h;
    // h counts sixths of the circle: (255, 128, 0) has gc near 0.498, so h is 0.502 and the hue
    // about 30. Pure red gives 5 + 1 = 6, which the wrap below turns from 360 into 0.
    if (r == max) {
        h = g == min ? 5 + bc : 1 - gc;
    } else if (g == max) {
        h = b == min ? 1 + rc : 3 - bc;
    } else {
        h = r == min ? 3 + gc : 5 - rc;
    }
    hsl.hue = 60 * h;
    if (hsl.hue >= 360) hsl.hue -= 360;
    if (hsl.hue < 0) hsl.hue += 360;
    return hsl;
}

int rgbBufferToHsl(int count, const uint8_t* rgb, HslColour* hsl) {
    if (!rgb || !hsl || count <= 0) return 1;
    for (int i = 0; i < count; ++i, rgb += 3) hsl[i] = rgbToHsl(rgb[0], rgb[1], rgb[2]);
    return 0;
}

bool isChromatic(const HslColour& pixel, const HslColour& paper) {
    // A dark grey still counts as coloured: with paper at 0.95, lightness 0.2 is not above 0.65,
    // so black modules take part in the vote.
    return !(pixel.saturation < 0.6 && pixel.lightness > paper.lightness - 0.3);
}

uint8_t classifyHueMode7(const HslColour& pixel, const std::array<HslColour, 9>& reference) {
    return classifyHue(pixel, reference);
}

uint8_t classifyHueMode8(const HslColour& pixel, const std::array<HslColour, 9>& reference) {
    return classifyHue(pixel, reference);
}

int getImageColorCMYK(const uint8_t* rgb, int width, int height, uint8_t* outClass) {
    return majorityClass(rgb, width, height, classifyHueMode7, outClass);
}

int getImageColorIndex8(int height, const uint8_t* rgb, int width, uint8_t* outClass) {
    return majorityClass(rgb, width, height, classifyHueMode8, outClass);
}

int getSymbolColorIndex(const uint8_t* rgbCell, int width, int height, uint8_t codeType,
                        uint8_t* outIndex) {
    if (!rgbCell || !outIndex) return -1;
    if (width < 2 || height < 2 || (codeType != 7 && codeType != 8)) return 1;
    uint8_t colourClass = kNoColourClass;
    const int result = codeType == 7 ? getImageColorCMYK(rgbCell, width, height, &colourClass)
                                     : getImageColorIndex8(height, rgbCell, width, &colourClass);
    // The class test also keeps kNoColourClass, 8, from reading past the eight entries of the
    // table.
    if (result != 0 || colourClass > 7) return 3;
    *outIndex = codeType == 7 ? kCodeType7Index[colourClass] : colourClass;
    return 0;
}

}  // namespace vexel

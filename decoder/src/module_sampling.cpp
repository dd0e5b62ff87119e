#include "module_sampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "colour_classification.h"
#include "geometry.h"
#include "module_alphabet.h"
#include "module_match_kernels.h"
#include "rounding.h"

namespace vexel {

namespace {

// The centre score reads the window rows up to the seventh.
constexpr int kCentreRowsNeeded = 8;

}  // namespace

int matchModule(const GreyView& image, const TemplateBank& bank, int flags, int radius, int x,
                int y, ModuleMatch* match) {
    if (radius < 0 || bank.lastTemplate < 0) return 1;
    if (x < 0 || y < 0) return 2;
    x = std::max(x, radius);
    y = std::max(y, radius);
    const int rowsRead =
        std::max(bank.rows, (flags & kAddCentreScore) != 0 ? kCentreRowsNeeded : 0);
    return kernels::searchModuleWindows(image, bank, flags, radius, x, y, rowsRead, match) ? 0 : 2;
}

namespace {

constexpr int kMatchFailed = 100;
constexpr int kCropFailed = 101;
constexpr int kColourFailed = 102;

float distance(Point a, Point b) {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

int checkLayout(const BodyLayout& l, const TemplateBank& bank) {
    if (!isKnownCodeType(l.codeType) || l.lastColumn > kGridEntries - 2) return 1;
    const int64_t n = bank.rows;
    const int64_t width =
        int64_t{l.unitsPerModule} * (int64_t{l.lastColumn} + 1) + 2 * int64_t{l.sideUnits};
    const int64_t height = int64_t{l.unitsPerModule} * (int64_t{l.lastLine} + 1) +
                           2 * (int64_t{l.headerUnits} + l.marginUnits) + 1;
    if (l.maxX - n < 1 || l.maxY - n < 1 || int64_t{bank.lastTemplate} + 1 < 1 || l.lastLine < 1 ||
        l.lastColumn < 1 || width < 1 || height < 1) {
        return 1;
    }
    return 0;
}

// Scratch RGB crop of one colour cell.
struct ColourCell {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace

int sampleBody(const GreyView& grey, const uint8_t* rgb, const TemplateBank& bank,
               const BodyLayout& l, const BodyOutput& output) {
    if (!grey.pixels || !bank.templates || !bank.centres || !output.values || !output.lastIndex)
        return -1;
    if (l.topLeft.x == l.topRight.x) return 2;
    const bool coloured = l.codeType == 7 || l.codeType == 8;
    if (coloured && !rgb) return -1;
    if (const int r = checkLayout(l, bank); r != 0) return r;
    const ModuleAlphabet& alphabet = kModuleAlphabets[l.codeType];

    const int64_t symbolWidth =
        int64_t{l.unitsPerModule} * (int64_t{l.lastColumn} + 1) + 2 * int64_t{l.sideUnits};
    const int64_t symbolHeight = int64_t{l.unitsPerModule} * (int64_t{l.lastLine} + 1) +
                                 2 * (int64_t{l.headerUnits} + l.marginUnits) + 1;
    const float pitchX = distance(l.topLeft, l.topRight) / static_cast<float>(symbolWidth);
    const float pitchY = distance(l.topLeft, l.bottomLeft) / static_cast<float>(symbolHeight);
    // The first row's prediction tilts against the top edge; the tracking below keeps each
    // column on the modules actually found.
    const float slope = -static_cast<float>(l.topRight.y - l.topLeft.y) /
                        static_cast<float>(l.topRight.x - l.topLeft.x);

    float x0 = static_cast<float>(l.topLeft.x) + static_cast<float>(l.sideUnits) * pitchX;
    float y0;
    if ((l.flags & kFirstRowWithoutAnchor) != 0) {
        y0 = static_cast<float>(l.topLeft.y) + static_cast<float>(l.marginUnits) * pitchY;
    } else {
        y0 = static_cast<float>(l.topLeft.y) +
             static_cast<float>(l.headerUnits + l.marginUnits) * pitchY;
        const float anchorY = static_cast<float>(l.anchor.y + 16);
        if (std::fabs(x0 - static_cast<float>(l.anchor.x)) > 2) x0 = static_cast<float>(l.anchor.x);
        if (std::fabs(y0 - anchorY) > 2) y0 = anchorY;
    }

    std::array<int, kGridEntries> predictedX{};
    std::array<int, kGridEntries> predictedY{};
    const float cellWidth = static_cast<float>(l.unitsPerModule) * pitchX;
    for (int j = 0; j <= l.lastColumn; ++j) {
        predictedX[j] = std::max(l.radius, roundHalfUp(x0 + static_cast<float>(j) * cellWidth));
        predictedY[j] =
            std::max(l.radius, roundHalfUp(y0 + slope * static_cast<float>(j) * cellWidth));
    }

    ColourCell cell;
    if (coloured) {
        const double cropUnits = alphabet.unitsPerModule - 0.5 * kCellMarginUnits;
        cell.width = roundHalfUp(pitchX * cropUnits);
        cell.height = roundHalfUp(pitchY * cropUnits);
        cell.pixels.resize(static_cast<size_t>(std::max(0, cell.width)) *
                           static_cast<size_t>(std::max(0, cell.height)) * 3);
    }

    const int n = bank.rows;
    const int g = l.radius;
    int64_t m = 0;
    for (int line = 0; line <= l.lastLine; ++line) {
        for (int j = 0; j <= l.lastColumn; ++j) {
            ModuleMatch found;
            if (matchModule(grey, bank, l.flags, g, predictedX[j], predictedY[j], &found) != 0)
                return kMatchFailed;
            if (coloured) {
                if (cropRGB(rgb, grey.stride, grey.height, found.x, found.y, found.x + cell.width,
                            found.y + cell.height, cell.pixels.data()) != 0) {
                    return kCropFailed;
                }
                uint8_t colour = 0;
                if (getSymbolColorIndex(cell.pixels.data(), cell.width, cell.height,
                                        static_cast<uint8_t>(l.codeType), &colour) != 0) {
                    return kColourFailed;
                }
                output.values[m] = static_cast<uint8_t>(
                    ((found.templateIndex << alphabet.colourShift()) + colour) &
                    alphabet.valueMask());
            } else {
                output.values[m] = static_cast<uint8_t>(found.templateIndex & 7);
            }
            *output.lastIndex = static_cast<int>(m);
            if (output.positions) {
                output.positions[2 * m] = found.x;
                output.positions[2 * m + 1] = found.y;
            }
            ++m;
            predictedX[j] = found.x;
            predictedY[j] = found.y;
            if (found.x < l.maxX - n) predictedX[j + 1] = found.x + n;
            if (std::abs(predictedY[j + 1] - found.y) > g) predictedY[j + 1] = found.y;
            if (found.y < l.maxY - n) predictedY[j] = found.y + n;
        }
    }
    return 0;
}

}  // namespace vexel

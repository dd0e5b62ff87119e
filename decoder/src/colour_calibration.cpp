/*
 * Calibrates colours from reference patches printed near the two bottom markers, then enhances the
 * picture plane by plane. calibrateColours saturates the image in place, averages each patch as
 * seen from both markers, and stores the results as HSL in the shared library state. It then
 * splits the image into three planes, smooths and enhances each, and merges them back into the
 * same buffer.
 */
#include "colour_calibration.h"

#include <cstring>
#include <new>
#include <vector>

#include "colour_classification.h"
#include "colour_levels.h"
#include "colour_planes.h"
#include "enhancement.h"
#include "image_filters.h"
#include "library_state.h"

namespace vexel {
namespace {

// Distances of the patches of table entries 0 ... 8 from the bottom markers.
constexpr std::array<int, 9> kPatchDistance = {260, 220, 180, 60, 100, 140, 300, 340, 380};
constexpr int kPatchRowsAboveMarkers = 16;
constexpr double kDarkEntryLightnessLift = 0.2;

}  // namespace

// Averages the 9 x 9 pixels centred on (x, y), truncating each channel mean. A window that crosses
// the image edge is refused with 2, so x must lie in 4 ... width - 5, and y likewise within rows.
int patchMeanRGB(const uint8_t* rgb, int width, int rows, int x, int y, RgbTriplet* out) {
    if (!rgb || !out) return 1;
    if (x - 4 < 0 || y - 4 < 0 || x + 4 >= width || y + 4 >= rows) return 2;
    int sums[3] = {0, 0, 0};
    for (int row = y - 4; row <= y + 4; ++row) {
        const uint8_t* pixel = rgb + (static_cast<int64_t>(row) * width + (x - 4)) * 3;
        for (int column = 0; column < 9; ++column, pixel += 3) {
            sums[0] += pixel[0];
            sums[1] += pixel[1];
            sums[2] += pixel[2];
        }
    }
    *out = {static_cast<uint8_t>(sums[0] / 81), static_cast<uint8_t>(sums[1] / 81),
            static_cast<uint8_t>(sums[2] / 81)};
    return 0;
}

// Measures each patch inward from both bottom markers and averages the two readings. With the
// right marker at x = 1000 and the left at x = 200, entry 0 is read at 740 and 460. One patch
// outside the image fails the whole call, and out is then untouched.
int sampleCalibrationPatches(const uint8_t* rgb, const MarkerSet* markers, int width, int rows,
                             std::array<RgbTriplet, 9>* out) {
    if (!rgb) return 1;
    if (!markers) return 2;
    if (!out) return 3;
    const Point right = (*markers)[2], left = (*markers)[3];
    std::array<RgbTriplet, 9> fromRight, fromLeft;
    for (size_t k = 0; k < kPatchDistance.size(); ++k) {
        if (patchMeanRGB(rgb, width, rows, right.x - kPatchDistance[k],
                         right.y - kPatchRowsAboveMarkers, &fromRight[k]) != 0) {
            return 5;
        }
    }
    for (size_t k = 0; k < kPatchDistance.size(); ++k) {
        if (patchMeanRGB(rgb, width, rows, left.x + kPatchDistance[k],
                         left.y - kPatchRowsAboveMarkers, &fromLeft[k]) != 0) {
            return 5;
        }
    }
    for (size_t k = 0; k < out->size(); ++k) {
        (*out)[k] = {static_cast<uint8_t>((fromRight[k].r + fromLeft[k].r) / 2),
                     static_cast<uint8_t>((fromRight[k].g + fromLeft[k].g) / 2),
                     static_cast<uint8_t>((fromRight[k].b + fromLeft[k].b) / 2)};
    }
    return 0;
}

int calibrateColours(uint8_t* rgb, int bytesPerRow, int rows, const MarkerSet* markers,
                     uint8_t* outColour) {
    if (!rgb || !markers) return 1;
    if (bytesPerRow % 3 != 0) return 3;
    const int width = bytesPerRow / 3;
    const int64_t pixels = int64_t{width} * rows;
    // The product is formed in 64 bits, and the limit keeps three bytes per pixel within an int.
    if (width <= 0 || rows <= 0 || pixels > INT32_MAX / 3) return 2;
    const int count = static_cast<int>(pixels);

    if (rgbSaturate(rgb, count) != 0) return 2;
    std::array<RgbTriplet, 9> patches;
    if (sampleCalibrationPatches(rgb, markers, width, rows, &patches) != 0) return 2;
    // Reached only once all patches were read, so a sampling failure keeps the previous reference;
    // a failure further down leaves the new one in place.
    auto& reference = libraryState().colourReference;
    for (size_t k = 0; k < reference.size(); ++k) {
        reference[k] = rgbToHsl(patches[k].r, patches[k].g, patches[k].b);
        // These two entries are stored lighter than measured: a lightness of 0.15 becomes 0.35.
        if (k == 6 || k == 7) reference[k].lightness += kDarkEntryLightnessLift;
    }
    // Must come before the merge below, which overwrites rgb; outColour thus keeps the saturated
    // but unenhanced picture.
    if (outColour) std::memcpy(outColour, rgb, static_cast<size_t>(pixels) * 3);

    std::array<std::vector<uint8_t>, 3> planes;
    try {
        for (auto& plane : planes) plane.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    if (splitPlanes(rgb, count, planes[0].data(), planes[1].data(), planes[2].data()) != 0)
        return 2;
    for (int k = 0; k < 3; ++k) {
        libraryState().currentPlaneNumber = k;
        uint8_t* plane = planes[k].data();
        std::vector<uint8_t> smoothed;
        try {
            // Starting from a copy of the plane means that a pixel the smoothing leaves unwritten
            // keeps its value.
            smoothed.assign(plane, plane + pixels);
        } catch (const std::bad_alloc&) {
            smoothed.clear();  // smoothing is skipped without scratch memory
        }
        // Smoothing is optional: if it fails, the plane goes on unsmoothed, while a failed
        // enhancement ends the call.
        if (!smoothed.empty() && smoothAverage(plane, smoothed.data(), width, rows) == 0) {
            std::memcpy(plane, smoothed.data(), smoothed.size());
        }
        if (enhanceSymbol(markers, plane, rows, width) != 0) return 2;
    }
    if (mergePlanes(planes[0].data(), planes[1].data(), planes[2].data(), count, rgb) != 0)
        return 2;
    return 0;
}

}  // namespace vexel

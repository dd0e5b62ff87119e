/*
 * Raises the contrast of a grey symbol image, using levels measured in the rectangle between the
 * markers. Both entry functions stretch the levels, pick a gamma from the mean after stretching,
 * then blur and sharpen. enhanceSymbolDoubled writes an image of twice the size and moves the
 * markers to its coordinates, while enhanceSymbol works in place. A step that fails ends the call
 * with a non-zero code, leaving earlier changes to the buffers and markers.
 */
#include "enhancement.h"

#include <cstdint>
#include <new>
#include <vector>

#include "debug_dump.h"
#include "grey_levels.h"
#include "histogram.h"
#include "image_filters.h"
#include "image_resample.h"
#include "kept_scratch.h"
#include "library_state.h"
#include "marker_levels.h"
#include "ring_templates.h"

namespace vexel {
namespace {

// Blur into a scratch copy (the thread's kept one), sharpen back; the untouched borders keep
// their values.
// 0 done, -1 no memory, 1 a filter failed.
int blurThenSharpen(uint8_t* image, int rows, int cols) {
    thread_local std::vector<uint8_t> scratch;
    const ScratchRelease<uint8_t> release(scratch);
    try {
        scratch.assign(image, image + static_cast<size_t>(rows) * static_cast<size_t>(cols));
    } catch (const std::bad_alloc&) {
        scratch = {};
        return -1;
    }
    // The blur reads image and writes scratch, and the sharpening goes the other way, so neither
    // filter overwrites its own input.
    if (blurSeparable(image, scratch.data(), cols, rows) != 0) return 1;
    if (sharpen5x5(scratch.data(), image, cols, rows) != 0) return 1;
    return 0;
}

}  // namespace

// The limits are exclusive: a mean of 29.9 gives 1.0, and 30 gives 0.8.
float gammaForMean(double mean) {
    if (mean < 30) return 1.0f;
    if (mean < 45) return 0.8f;
    if (mean < 80) return 0.65f;
    if (mean < 110) return 0.45f;
    if (mean < 135) return 0.3f;
    if (mean < 185) return 0.2f;
    return 0.05f;
}

// Returns 0 when done, 1 for a null pointer, 3 for a side under 3 pixels, 4 for no memory and 2
// for other failures. out must hold 4 * rows * cols bytes; image is modified as well.
int enhanceSymbolDoubled(MarkerSet* markers, uint8_t* image, int rows, int cols, int markerType,
                         uint8_t* out, int debug) {
    if (!image || !out || !markers) return 1;
    if (rows < 3 || cols < 3) return 3;
    const int64_t pixels = int64_t{rows} * cols;
    // Keeps outCount, four times the pixel count, within an int.
    if (pixels > INT32_MAX / 4) return 2;
    const int count = static_cast<int>(pixels);
    dumpGray(debug, formatDumpName("grayimg2-received-%dx%d.raw", cols, rows), image, count);

    if (clampGray10to245(image, count) != 0) return 2;
    uint8_t black = 0, white = 255;
    if (markerLevels(image, rows, cols, markerType, markers, &black, &white) != 0) return 2;
    if (linearStretch(image, count, black, white, 1.0f) != 0) return 2;

    if (bilinearDouble(image, rows, cols, out) != 0) return 2;
    const int outRows = 2 * rows, outCols = 2 * cols, outCount = 4 * count;
    if (debug != 0) {
        const int counter = ++libraryState().debugFileCounter;
        dumpGray(debug, formatDumpName("c:\\doubled_%d.raw", counter), out, outCount);
    }
    // Must follow markerLevels, which works on the image at its original size, and precede the
    // rectangle below, which lies in the doubled one. The caller gets the doubled points back.
    for (Point& p : *markers) {
        p.x *= 2;
        p.y *= 2;
    }

    // The inset is doubled like the points: a template size of 10 moves a corner at x = 60 to 80.
    const int inset = 2 * templateSize(markerType);
    const MarkerSet& m = *markers;
    const int x0 = m[0].x + inset, y0 = m[0].y + inset, x1 = m[2].x - inset, y1 = m[2].y - inset;
    if (rectLevels(out, outCols, outRows, x0, y0, x1, y1, &black, &white) != 0) return 2;
    if (linearStretch(out, outCount, black, white, 1.0f) != 0) return 2;
    double mean = 0;
    if (rectMean(out, outCols, outRows, x0, y0, x1, y1, &mean) != 0) return 2;

    if (gammaCorrect(out, outCount, gammaForMean(mean)) != 0) return 2;
    dumpGray(debug, "c:\\gamma-optimized.raw", out, outCount);

    const int filtered = blurThenSharpen(out, outRows, outCols);
    if (filtered < 0) return 4;
    if (filtered > 0) return 2;
    dumpGray(debug, formatDumpName("c:\\sharpened-%dx%d.raw", outCols, outRows), out, outCount);
    return 0;
}

// Returns 0 when done, 1 for a null pointer, 2 for a side under 3 pixels, 5 for no memory and 4
// for other failures.
int enhanceSymbol(const MarkerSet* markers, uint8_t* plane, int rows, int cols) {
    if (!plane || !markers) return 1;
    if (rows < 3 || cols < 3) return 2;
    const int64_t pixels = int64_t{rows} * cols;
    if (pixels > INT32_MAX) return 4;
    const int count = static_cast<int>(pixels);
    if (invertGray(0, plane, count) != 0) return 4;

    // 20 pixels inside the markers to their inner corners, 20 more to the measured rectangle.
    constexpr int kInset = 40;
    const MarkerSet& m = *markers;
    const int x0 = m[0].x + kInset, y0 = m[0].y + kInset;
    const int x1 = m[2].x - kInset, y1 = m[2].y - kInset;
    // Markers too close together leave no rectangle: corners at x = 100 and 180 both end at 140.
    if (x1 <= x0 || y1 <= y0) return 4;

    uint8_t black = 0, white = 255;
    double mean = 0;
    if (rectLevels(plane, cols, rows, x0, y0, x1, y1, &black, &white) != 0) return 4;
    if (rectMean(plane, cols, rows, x0, y0, x1, y1, &mean) != 0) return 4;
    if (linearStretch(plane, count, black, white, mean < 90 ? 1.5f : 1.0f) != 0) return 4;
    // The first mean only chooses the stretch's last argument; the stretch changes the pixels, so
    // the gamma needs a new one.
    if (rectMean(plane, cols, rows, x0, y0, x1, y1, &mean) != 0) return 4;
    if (gammaCorrect(plane, count, gammaForMean(mean)) != 0) return 4;

    const int filtered = blurThenSharpen(plane, rows, cols);
    if (filtered < 0) return 5;
    return filtered > 0 ? 4 : 0;
}

}  // namespace vexel

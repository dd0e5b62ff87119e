/*
 * Locates the four markers of one symbol and delivers an enhanced picture at twice the working
 * size. An inverted grey copy is searched at half resolution, turned upright, shrunk if the symbol
 * is too large, and enhanced into the caller's buffer, where a fine search settles the markers.
 * The working image, its rows and cols and the markers describe one picture, so a step that turns
 * or resizes it must update them together. For RGB the untouched colour planes are kept aside and
 * processed last, once the final markers are known.
 */
#include "simple_marker_search.h"

#include <array>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "colour_planes.h"
#include "debug_dump.h"
#include "enhancement.h"
#include "geometry.h"
#include "grey_levels.h"
#include "image_resample.h"
#include "library_state.h"
#include "malloc_buffer.h"
#include "marker_search.h"
#include "orientation.h"
#include "rounding.h"

namespace vexel {

namespace {

// Passed to the orientation check, the enhancement and the first fine search, whichever template
// matched in the coarse search.
constexpr int kRingMarkers = 2;
// Tried in this order; the first type that yields markers ends the coarse search.
constexpr std::array<int, 4> kTemplateTypes = {2, 3, 5, 6};
// The tolerant corner check of the coarse search.
constexpr int kTolerantCorners = 1;
// Scale 1000 is nominal, so a symbol up to 5 percent too large is left alone. Smaller ones are not
// enlarged.
constexpr int kLargestUnresizedScale = 1050;
// One input pixel becomes 2 x 2 output pixels of 3 bytes each in RGB, which is 12 bytes; within
// this limit that product still fits a 32-bit int.
constexpr int64_t kLargestImage = INT32_MAX / 12;

}  // namespace

int findMarkersSimple(const SimpleSearchRequest& req, MarkerSearchResult* result,
                      uint8_t* ambiguity) {
    // The counter is in the shared library state, so debug file numbering restarts with each call.
    libraryState().debugFileCounter = 0;
    if (!req.outImage) return -1;
    if (!req.image) return -2;
    const bool rgb = req.mode == 2;
    // The checks up to this one return before *ambiguity is cleared and leave it as the caller had
    // it.
    if (req.rows <= 20 || req.bytesPerRow <= 20 || (req.mode != 1 && req.mode != 2) ||
        (rgb && req.bytesPerRow % 3 != 0)) {
        return -4;
    }
    *ambiguity = 0;
    if (rgb && !req.outColour) return -8;
    const int width = rgb ? req.bytesPerRow / 3 : req.bytesPerRow;
    // Multiplied in 64 bits so that the limit is tested before the count is narrowed to int.
    const int64_t pixels = int64_t{width} * req.rows;
    if (pixels > kLargestImage) return -6;
    const int count = static_cast<int>(pixels);
    if (rgb) {
        dumpRgb(req.debug,
                formatDumpName("c:\\FindMarkerCell-COL_AsPassed-%dx%d.raw", width, req.rows),
                req.image, count);
    } else {
        dumpGray(req.debug,
                 formatDumpName("c:\\FindMarkerCell_AsPassed-%dx%d.raw", width, req.rows),
                 req.image, count);
    }

    // These follow the working image through rotation and resizing; req.rows and width keep the
    // input size, which the colour step needs.
    int rows = req.rows, cols = width;
    std::vector<uint8_t> work;
    std::array<std::vector<uint8_t>, 3> planes;
    try {
        if (rgb) {
            for (auto& plane : planes) plane.resize(static_cast<size_t>(count));
            if (splitPlanes(req.image, count, planes[0].data(), planes[1].data(),
                            planes[2].data()) != 0) {
                return -5;
            }
            // A copy, because work is inverted, turned and resized while the planes must stay as
            // split for colourOutput.
            work = planes[1];
        } else {
            work.assign(req.image, req.image + count);
        }
    } catch (const std::bad_alloc&) {
        return rgb ? -5 : -6;
    }
    if (invertGray(req.debug, work.data(), count) != 0) return 1;

    std::vector<uint8_t> half;
    try {
        // Odd sizes lose their last half step: 101 x 75 gives 50 x 37.
        half.resize(static_cast<size_t>(rows / 2) * (cols / 2));
    } catch (const std::bad_alloc&) {
        return -6;
    }
    if (halfResolution(work.data(), rows, cols, half.data()) != 0) return -6;
    MarkerSet markers{};
    int lastType = 0;
    bool found = false;
    for (const int type : kTemplateTypes) {
        // After a match this holds the successful type, which the second fine search falls back
        // on.
        lastType = type;
        if (findMarkersQuadrants(type, half.data(), rows / 2, cols / 2, kTolerantCorners, &markers,
                                 req.debug) == 0) {
            found = true;
            break;
        }
    }
    if (!found) return 2;
    half = {};

    int rotation = 0;
    if (checkOrientAreas(&markers, work.data(), rows, cols, kRingMarkers, req.debug, &rotation,
                         ambiguity) != 0) {
        return 3;
    }
    if (rotation != 0) {
        if (rotateImage(work.data(), rows, cols, rotation) != 0) return 4;
        // Takes the size from before the turn, so it must run ahead of the swap below.
        rotateMarkers(&markers, rotation, cols, rows);
        if (rotation != 180) std::swap(rows, cols);
        dumpGray(req.debug, formatDumpName("oriented_W%dxH%d.raw", cols, rows), work.data(),
                 rows * cols);
    }

    // The scale from the marker distance: nominal when the markers lie 2 x sizeParam apart.
    const int distance =
        (std::abs(markers[1].x - markers[0].x) + std::abs(markers[2].x - markers[3].x)) / 2;
    // With sizeParam 200, markers 400 apart give 400 * 500 / 200 = 1000, the nominal scale; 440
    // apart give 1100, which is resized.
    const int64_t scale = int64_t{distance} * 500 / req.sizeParam;
    if (scale > kLargestUnresizedScale) {
        uint8_t* raw = nullptr;
        int newCols = 0, newRows = 0;
        if (imageResize(work.data(), cols, rows, static_cast<int>(scale), &raw, &newCols,
                        &newRows) != 0) {
            return 9;
        }
        // The buffer gets its owner before the copy, which can throw.
        const MallocBuffer owned(raw);
        try {
            work.assign(raw, raw + static_cast<size_t>(newCols) * newRows);
        } catch (const std::bad_alloc&) {
            return 9;
        }
        rows = newRows;
        cols = newCols;
        dumpGray(req.debug, formatDumpName("resized_W%dxH%d.raw", cols, rows), work.data(),
                 rows * cols);
        // Moves the markers into the resized picture: at scale 1100, x = 440 becomes 400.
        for (Point& p : markers) {
            p.x = roundHalfUp(p.x * 1000.0 / static_cast<double>(scale));
            p.y = roundHalfUp(p.y * 1000.0 / static_cast<double>(scale));
        }
    }

    if (enhanceSymbolDoubled(&markers, work.data(), rows, cols, kRingMarkers, req.outImage,
                             req.debug) != 0) {
        return 5;
    }
    const int outRows = 2 * rows, outCols = 2 * cols;
    MarkerSet fine = markers;
    if (findMarkersFineAlt(req.outImage, outRows, outCols, kRingMarkers, &fine, req.debug) != 0) {
        // The failed search worked on fine through a pointer, so the second attempt starts again
        // from the coarse markers.
        fine = markers;
        if (findMarkersFineAlt(req.outImage, outRows, outCols, lastType, &fine, req.debug) != 0)
            return 12;
    }
    markers = fine;

    if (rgb) {
        work = {};
        MarkerSearchRequest colour;
        colour.debug = req.debug;
        colour.outImage = req.outImage;
        colour.outColour = req.outColour;
        // The planes still have the input's size and direction, so the rotation and the output
        // size are handed over with them.
        const int r =
            colourOutput(planes, req.rows, width, rotation, outRows, outCols, markers, colour);
        if (r != 0) return r;
    }

    result->rows = outRows;
    result->cols = outCols;
    result->markers = markers;
    // The result is already filled in at this point, so code 6 still delivers the markers and
    // size.
    return markersInside(markers, outRows, outCols) ? 0 : 6;
}

}  // namespace vexel

/*
 * Turns a cropped picture into a doubled, upright symbol image with its four markers. findMarkers
 * makes one pass: it inverts a grey copy, searches reduced copies coarsely, turns and rescales the
 * working picture, has it enhanced into outImage and refines the markers there; for RGB,
 * colourOutput then replaces that image with the colour one. findMarkersWithRetries repeats the
 * pass on altered copies and picks the next attempt from the return code, the scale value and the
 * ambiguity. Both share the symbol scale in the library state, so a dropped retry has to put it
 * back.
 */
#include "marker_location.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "colour_calibration.h"
#include "colour_planes.h"
#include "debug_dump.h"
#include "enhancement.h"
#include "geometry.h"
#include "grey_levels.h"
#include "histogram.h"
#include "image_resample.h"
#include "library_state.h"
#include "malloc_buffer.h"
#include "marker_search.h"
#include "orientation.h"
#include "rounding.h"

namespace vexel {
namespace {

// Scales the symbol may be printed at without being resized.
constexpr int kSmallestScale = 940;
constexpr int kLargestUnresizedScale = 1030;
// Per mille, like the scales above: resizing by 1500 divides lengths by 1.5, so a picture 1200
// wide becomes 800 wide.
constexpr int kTwoThirds = 1500;
// The border retry pads the picture with 12 pixels (bytes) on every side.
constexpr int kFrame = 12;

// Images of more pixels than this are refused: doubled and as RGB bytes they must still be
// counted in an int by the primitives.
constexpr int64_t kLargestImage = INT32_MAX / 12;

// Pixels lie row by row without padding, so a filled image holds exactly rows x cols bytes.
struct GreyImage {
    std::vector<uint8_t> pixels;
    int rows = 0;
    int cols = 0;

    int count() const { return rows * cols; }
};

// The arrays are static because the returned span outlives the call. Their order is the order of
// trial in coarseSearch.
std::span<const int> templateTypesOf(int markerType) {
    static constexpr std::array<int, 1> kMarks = {1};
    static constexpr std::array<int, 4> kRings = {2, 3, 5, 6};
    if (markerType == 1) return kMarks;
    return kRings;
}

// Runs the template types of the marker type; true when one found the markers.
bool coarseSearch(const GreyImage& image, int markerType, int flag, int debug, MarkerSet* markers,
                  int* lastType) {
    // On success *lastType holds the template that matched; findMarkers falls back on it in the
    // fine search.
    for (int type : templateTypesOf(markerType)) {
        *lastType = type;
        if (findMarkersQuadrants(type, image.pixels.data(), image.rows, image.cols, flag, markers,
                                 debug) == 0) {
            return true;
        }
    }
    return false;
}

// Halves an image; false on failure (no memory or the reduction refused it).
bool halve(const GreyImage& in, GreyImage* out) {
    // Integer division drops an odd last row or column: 101 x 75 becomes 50 x 37.
    out->rows = in.rows / 2;
    out->cols = in.cols / 2;
    try {
        out->pixels.resize(static_cast<size_t>(out->rows) * out->cols);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return halfResolution(in.pixels.data(), in.rows, in.cols, out->pixels.data()) == 0;
}

// imageResize into a GreyImage; false on failure.
bool resize(const GreyImage& in, int perMille, GreyImage* out) {
    uint8_t* raw = nullptr;
    int width = 0, height = 0;
    if (imageResize(in.pixels.data(), in.cols, in.rows, perMille, &raw, &width, &height) != 0)
        return false;
    // Takes over the buffer that imageResize handed out, so it is released on each way out, the
    // failed copy included.
    const MallocBuffer owned(raw);
    try {
        out->pixels.assign(raw, raw + static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out->rows = height;
    out->cols = width;
    return true;
}

}  // namespace

bool markersInside(const MarkerSet& m, int rows, int cols) {
    // Each marker is tested only against the two edges that meet at its own corner, the top-left
    // one against the left and top edges, for instance. A coordinate of 0 already counts as
    // outside.
    return m[0].x > 0 && m[0].y > 0 && m[1].x < cols && m[1].y > 0 && m[2].x < cols &&
           m[2].y < rows && m[3].x > 0 && m[3].y < rows;
}

// The planes come in at the size of the picture as passed and go straight to the output size. The
// halving, two-thirds and scale steps of the grey image therefore need no counterpart here; only
// the turn has to be repeated.
int colourOutput(std::array<std::vector<uint8_t>, 3>& planes, int rows, int cols, int rotation,
                 int outRows, int outCols, const MarkerSet& markers,
                 const MarkerSearchRequest& req) {
    if (rotation != 0) {
        for (auto& plane : planes)
            if (rotateImage(plane.data(), rows, cols, rotation) != 0) return 4;
        // A quarter turn exchanges the sides, and the resampling below needs the sizes after the
        // turn.
        if (rotation != 180) std::swap(rows, cols);
    }
    const size_t outCount = static_cast<size_t>(outRows) * outCols;
    if (req.debug != 0) {
        std::vector<uint8_t> turned(static_cast<size_t>(rows) * cols * 3);
        if (mergePlanes(planes[0].data(), planes[1].data(), planes[2].data(), rows * cols,
                        turned.data()) == 0) {
            dumpRgb(req.debug, formatDumpName("oriented-COL_W%dxH%d.raw", cols, rows),
                    turned.data(), rows * cols);
        }
    }
    std::array<std::vector<uint8_t>, 3> resized;
    std::vector<uint8_t> merged;
    try {
        for (auto& plane : resized) plane.resize(outCount);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    for (int k = 0; k < 3; ++k) {
        if (bilinearResample(planes[k].data(), cols, rows, resized[k].data(), outCols, outRows) !=
            0)
            return 8;
    }
    try {
        merged.resize(outCount * 3);
    } catch (const std::bad_alloc&) {
        return 5;
    }
    if (mergePlanes(resized[0].data(), resized[1].data(), resized[2].data(),
                    static_cast<int>(outCount), merged.data()) != 0) {
        return -5;
    }
    dumpRgb(req.debug, formatDumpName("resized-COL_W%dxH%d.raw", outCols, outRows), merged.data(),
            static_cast<int>(outCount));
    if (calibrateColours(merged.data(), 3 * outCols, outRows, &markers, req.outColour) != 0)
        return -5;
    // Written last: until here outImage holds the enhanced grey symbol, which the fine search has
    // already used, and a failure above leaves it in place.
    std::memcpy(req.outImage, merged.data(), merged.size());
    return 0;
}

// width and height are those before the turn. Each new corner takes the old one that the turn
// carries there: for 90 and width 100, the old top-right marker (90, 10) becomes the top-left one
// at (10, 9). A rotation of 0 leaves the markers unchanged.
void rotateMarkers(MarkerSet* markers, int rotation, int width, int height) {
    // The copy is needed because a corner may be read after its slot has been overwritten.
    const MarkerSet old = *markers;
    MarkerSet& m = *markers;
    for (int k = 0; k < 4; ++k) {
        if (rotation == 180) {
            const Point p = old[(k + 2) % 4];
            m[k] = {width - 1 - p.x, height - 1 - p.y};
        } else if (rotation == 90) {
            const Point p = old[(k + 1) % 4];
            m[k] = {p.y, width - 1 - p.x};
        } else if (rotation == 270) {
            const Point p = old[(k + 3) % 4];
            m[k] = {height - 1 - p.y, p.x};
        }
    }
}

// findMarkersWithRetries acts on the codes 2, 8 and 12, so these have to keep their numbers.
int findMarkers(const MarkerSearchRequest& req, MarkerSearchResult* result, int* scale,
                int* resolutionCode, uint8_t* ambiguity) {
    LibraryState& state = libraryState();
    state.debugFileCounter = 0;
    if (!req.outImage) return -1;
    if (!req.image) return -2;
    const bool rgb = req.mode == 2;
    // An RGB row must hold whole pixels, since the width below is bytesPerRow / 3.
    if (req.rows <= 20 || req.bytesPerRow <= 20 || (req.mode != 1 && req.mode != 2) ||
        (req.markerType != 1 && req.markerType != 2) || (rgb && req.bytesPerRow % 3 != 0)) {
        return -4;
    }
    *ambiguity = 0;
    if (rgb && !req.outColour) return -8;
    const int width = rgb ? req.bytesPerRow / 3 : req.bytesPerRow;
    const int64_t pixels = int64_t{width} * req.rows;
    // Compared in 64 bits before the count is narrowed to int.
    if (pixels > kLargestImage) return -6;
    const int count = static_cast<int>(pixels);
    if (rgb) {
        dumpRgb(
            req.debug,
            formatDumpName("FindMarker_AsPassed-%d(%d)x%d.raw", width, req.bytesPerRow, req.rows),
            req.image, count);
    } else {
        dumpGray(
            req.debug,
            formatDumpName("FindMarker_AsPassed-%d(%d)x%d.raw", width, req.bytesPerRow, req.rows),
            req.image, count);
    }

    GreyImage work{{}, req.rows, width};
    std::array<std::vector<uint8_t>, 3> planes;
    if (rgb) {
        try {
            for (auto& plane : planes) plane.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            return -5;
        }
        if (splitPlanes(req.image, count, planes[0].data(), planes[1].data(), planes[2].data()) !=
            0) {
            return -5;
        }
    }
    try {
        if (rgb) {
            // The green plane serves as the grey picture. It is copied, not moved, because
            // colourOutput needs all three planes again.
            work.pixels = planes[1];
        } else {
            work.pixels.assign(req.image, req.image + count);
        }
    } catch (const std::bad_alloc&) {
        return -6;
    }
    // Changes only the copy, so the caller's picture keeps its values. The marker templates are
    // 255 on 0, which dark print matches only once it is inverted.
    if (invertGray(req.debug, work.pixels.data(), count) != 0) return 1;

    GreyImage half, quarter;
    if (!halve(work, &half)) return -6;
    if (!halve(half, &quarter)) return -7;
    dumpGray(req.debug, formatDumpName("c:\\halfres_W%dxH%d.raw", half.cols, half.rows),
             half.pixels.data(), half.count());
    dumpGray(req.debug, formatDumpName("c:\\quarterres_W%dxH%d.raw", quarter.cols, quarter.rows),
             quarter.pixels.data(), quarter.count());

    MarkerSet markers{};
    int lastType = 0;
    bool onTwoThirds = false;
    result->atHalfResolution = false;
    // findMarkersQuadrants doubles the coordinates it finds, so a hit at (30, 40) in the quarter
    // copy comes back as (60, 80), a position in the half copy. That is why work has to become the
    // half copy here.
    if (coarseSearch(quarter, req.markerType, req.flag, req.debug, &markers, &lastType)) {
        work = std::move(half);
        *resolutionCode = 4;
    } else if (coarseSearch(half, req.markerType, req.flag, req.debug, &markers, &lastType)) {
        // The markers are already in the coordinates of the full-resolution working image.
        result->atHalfResolution = true;
    } else {
        // Last attempt: a picture 1200 wide is searched at 400, and the doubled markers fit the
        // copy 800 wide that then becomes work.
        GreyImage twoThirds, twoThirdsHalf;
        if (!resize(work, kTwoThirds, &twoThirds)) return -10;
        if (!halve(twoThirds, &twoThirdsHalf)) return -7;
        if (!coarseSearch(twoThirdsHalf, req.markerType, req.flag, req.debug, &markers, &lastType))
            return 2;
        work = std::move(twoThirds);
        // Stays in force with flag 1, where no scale is measured; otherwise the product further
        // down replaces it.
        state.symbolScalePerMille = kTwoThirds;
        onTwoThirds = true;
    }
    // Frees the reduced copies before more buffers are needed. half may have been moved from
    // already, which assignment allows.
    half = {};
    quarter = {};

    int rotation = 0;
    if (checkOrientAreas(&markers, work.pixels.data(), work.rows, work.cols, req.markerType,
                         req.debug, &rotation, ambiguity) != 0) {
        return 3;
    }
    if (rotation != 0) {
        if (rotateImage(work.pixels.data(), work.rows, work.cols, rotation) != 0) return 4;
        // Needs the sizes before the turn, so the sides are exchanged only afterwards.
        rotateMarkers(&markers, rotation, work.cols, work.rows);
        if (rotation != 180) std::swap(work.rows, work.cols);
        dumpGray(req.debug, formatDumpName("oriented_W%dxH%d.raw", work.cols, work.rows),
                 work.pixels.data(), work.count());
    }

    if (req.flag != 1) {
        // The nominal scale, also used when the measurement fails, so that such a symbol goes on
        // unresized.
        int measured = 1000;
        if (checkStretchAreas(req.markerType, work.pixels.data(), work.rows, work.cols, &markers,
                              req.debug, &measured) != 0) {
            measured = 1000;
        }
        *scale = measured;
        // On the two-thirds copy both factors count: a measured 1040 gives 1040 x 1500 / 1000 =
        // 1560.
        state.symbolScalePerMille = onTwoThirds ? measured * kTwoThirds / 1000 : measured;
        // A measured 0 passes this test and the next: the symbol goes on unresized, and the 0 in
        // *scale is what findMarkersWithRetries looks for later.
        if (measured >= 1 && measured < kSmallestScale) return 8;
        if (measured > kLargestUnresizedScale) {
            GreyImage shrunk;
            if (!resize(work, measured, &shrunk)) {
                *scale = 1000;
                return 9;
            }
            work = std::move(shrunk);
            dumpGray(req.debug, formatDumpName("resized_W%dxH%d.raw", work.cols, work.rows),
                     work.pixels.data(), work.count());
            // The markers have to shrink with the picture: at scale 1250 an x of 500 becomes 400.
            for (Point& p : markers) {
                p.x = roundHalfUp(p.x * 1000.0 / measured);
                p.y = roundHalfUp(p.y * 1000.0 / measured);
            }
        }
    }

    // outImage receives the symbol at twice the side lengths of work; the fine search and the
    // result count in these larger pixels.
    if (enhanceSymbolDoubled(&markers, work.pixels.data(), work.rows, work.cols, req.markerType,
                             req.outImage, req.debug) != 0) {
        return 5;
    }
    const int outRows = 2 * work.rows, outCols = 2 * work.cols;

    // findMarkersFine writes its markers only on success, so the second attempt below starts from
    // the same positions as the first.
    MarkerSet fine = markers;
    // The marker type itself is the first template number, the one that matched coarsely the
    // second. When both fail, flags other than 0 go on with the positions they already have.
    if (findMarkersFine(req.outImage, outRows, outCols, req.markerType, req.flag, &fine,
                        req.debug) == 0 ||
        findMarkersFine(req.outImage, outRows, outCols, lastType, req.flag, &fine, req.debug) ==
            0) {
        markers = fine;
    } else if (req.flag == 0) {
        return 12;
    }

    if (rgb) {
        // The grey picture has done its work; its memory is freed before the colour buffers are
        // allocated.
        work = {};
        const int colour =
            colourOutput(planes, req.rows, width, rotation, outRows, outCols, markers, req);
        if (colour != 0) return colour;
    }

    // Filled in even when the code is 6, whereas the earlier returns leave rows, cols and markers
    // as they were.
    result->rows = outRows;
    result->cols = outCols;
    result->markers = markers;
    return markersInside(markers, outRows, outCols) ? 0 : 6;
}

namespace {

// A successful run's outputs, kept while a retry writes over them.
struct FirstResult {
    MarkerSearchResult result;
    uint8_t ambiguity = 0;
    // The value of the library state, which the retry may overwrite.
    int symbolScale = 0;
    std::vector<uint8_t> image, colour;
};

// The byte count comes from result, so result must belong to a run that returned 0. No value means
// that memory ran out; the outputs themselves stay untouched.
std::optional<FirstResult> keepResult(const MarkerSearchResult& result,
                                      const MarkerSearchRequest& request, bool rgb,
                                      uint8_t ambiguity) {
    FirstResult first{result, ambiguity, libraryState().symbolScalePerMille, {}, {}};
    const size_t bytes = static_cast<size_t>(result.rows) * result.cols * (rgb ? 3 : 1);
    try {
        first.image.assign(request.outImage, request.outImage + bytes);
        if (rgb) first.colour.assign(request.outColour, request.outColour + bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return first;
}

void restoreResult(const FirstResult& first, MarkerSearchResult* result,
                   const MarkerSearchRequest& request, bool rgb, uint8_t* ambiguity) {
    *result = first.result;
    *ambiguity = first.ambiguity;
    // Needed because findMarkersWithRetries reads *scale from the library state at its end.
    libraryState().symbolScalePerMille = first.symbolScale;
    std::copy(first.image.begin(), first.image.end(), request.outImage);
    if (rgb) std::copy(first.colour.begin(), first.colour.end(), request.outColour);
}

}  // namespace

// Each retry happens at most once, in the order frame, resize by the measured scale, two thirds,
// and one may follow another. The returns before the end leave *scale unwritten.
int findMarkersWithRetries(const MarkerSearchRequest& request, MarkerSearchResult* result,
                           uint8_t* ambiguity, int* scale) {
    const bool rgb = request.mode == 2;
    if (rgb && !request.outColour) return -8;
    MarkerSearchRequest req = request;
    // Both outlive a single run: findMarkers changes them only when it measures a scale or finds
    // markers at quarter resolution, so the tests below can see values from an earlier run.
    int scaleValue = 0, resolutionCode = 0;
    uint8_t lastAmbiguity = 0;

    auto run = [&](const uint8_t* image, int rows, int bytesPerRow) {
        req.image = image;
        req.rows = rows;
        req.bytesPerRow = bytesPerRow;
        // Reset here because findMarkers returns on bad arguments before it writes the ambiguity.
        lastAmbiguity = 0;
        const int code = findMarkers(req, result, &scaleValue, &resolutionCode, &lastAmbiguity);
        *ambiguity = lastAmbiguity;
        return code;
    };

    // Such a picture cannot be copied, so findMarkers gets it as it is and supplies the error
    // code.
    if (!request.image || request.rows <= 0 || request.bytesPerRow <= 0) {
        return run(request.image, request.rows, request.bytesPerRow);
    }
    int rows = request.rows, bytesPerRow = request.bytesPerRow;
    const int64_t bytes = int64_t{rows} * bytesPerRow;
    // More than three bytes for each allowed pixel: findMarkers refuses this in either mode, so
    // the copies are spared.
    if (bytes > kLargestImage * 3) return run(request.image, rows, bytesPerRow);
    std::vector<uint8_t> copyA, copyU;
    try {
        copyA.assign(request.image, request.image + bytes);
        copyU = copyA;
    } catch (const std::bad_alloc&) {
        return 11;
    }

    int code = run(copyA.data(), rows, bytesPerRow);

    if (code == 2) {
        const int pixels = rgb ? static_cast<int>(bytes / 3) : static_cast<int>(bytes);
        std::vector<uint8_t> green;
        Histogram counts{};
        try {
            if (rgb) green.resize(static_cast<size_t>(pixels));
        } catch (const std::bad_alloc&) {
            return 11;
        }
        if (rgb && rgbToGrayGreen(copyA.data(), pixels, green.data()) != 0) return 11;
        if (histogram256(rgb ? green.data() : copyA.data(), pixels, &counts) != 0) return 11;
        int pad = 1;
        // The frame takes the brightest level that at least two pixels share, so a lone bright
        // pixel does not count: with one pixel at 255 and forty at 250 the pad is 250. If no level
        // from 1 up qualifies, it stays 1.
        for (int level = 255; level >= 1; --level) {
            if (counts[level] >= 2) {
                pad = level;
                break;
            }
        }
        // The 24 extra bytes keep an RGB row divisible by 3, as findMarkers demands: 300 bytes
        // become 324, four pixels more on each side.
        const int canvasRows = rows + 2 * kFrame, canvasBytes = bytesPerRow + 2 * kFrame;
        std::vector<uint8_t> canvas;
        try {
            canvas.assign(static_cast<size_t>(canvasRows) * canvasBytes, static_cast<uint8_t>(pad));
        } catch (const std::bad_alloc&) {
            return 11;
        }
        pasteIntoCanvas(copyA.data(), bytesPerRow, rows, canvas.data(), canvasBytes, kFrame,
                        kFrame);
        code = run(canvas.data(), canvasRows, canvasBytes);
        // With any code but 2 the framed picture becomes the one that later retries start from.
        // copyU has to be filled before canvas is moved away.
        if (code != 2) {
            try {
                copyU = canvas;
            } catch (const std::bad_alloc&) {
                return 11;
            }
            copyA = std::move(canvas);
            rows = canvasRows;
            bytesPerRow = canvasBytes;
        }
    }

    if (code == 8 && resolutionCode == 4) {
        if (scaleValue < 465) return 8;
        // The scale was measured on the half copy, and the full picture is twice as large: 600
        // there asks for 1200 here. The lower bound turns 465 to 499 into 1000, so the picture is
        // never enlarged.
        scaleValue = 2 * std::max(scaleValue, 500);
        uint8_t* raw = nullptr;
        int outBytes = 0, outRows = 0;
        const int resized = rgb ? imageResizeRGB(copyA.data(), bytesPerRow, rows, scaleValue, &raw,
                                                 &outBytes, &outRows)
                                : imageResize(copyA.data(), bytesPerRow, rows, scaleValue, &raw,
                                              &outBytes, &outRows);
        if (resized != 0) return 12;
        // The resized picture lives only for this run; copyU keeps its size for the retry below.
        const MallocBuffer owned(raw);
        code = run(raw, outRows, outBytes);
    }

    // A symbol found at half resolution but showing no orientation cross and no spacing of its
    // scale crosses was not seen at the scale they are drawn for: printed at 3 pixels per unit,
    // it is found there only when its quarter-resolution search failed (a blurred picture), and
    // its crosses are too large for their template. The two-thirds copy shows it at nominal
    // scale; when that search fails, the first result stands.
    const bool unscaled = code == 0 && scaleValue == 0 && lastAmbiguity == 3 &&
                          result->atHalfResolution && request.flag != 1;
    std::optional<FirstResult> first;
    // The retry writes into the same result and output buffers, so without a copy the successful
    // run would be lost.
    if (unscaled) {
        first = keepResult(*result, request, rgb, lastAmbiguity);
        if (!first) return 11;
    }

    // A scale value of 0 was really measured: code 12 needs flag 0 and unscaled excludes flag 1,
    // while a failed measurement gives 1000.
    if ((code == 12 || unscaled) && scaleValue == 0) {
        uint8_t* raw = nullptr;
        int outBytes = 0, outRows = 0;
        const int resized = rgb ? imageResizeRGB(copyU.data(), bytesPerRow, rows, kTwoThirds, &raw,
                                                 &outBytes, &outRows)
                                : imageResize(copyU.data(), bytesPerRow, rows, kTwoThirds, &raw,
                                              &outBytes, &outRows);
        // Without memory or a valid resize a failed search ends here, but an unscaled symbol still
        // has its first result.
        if (resized != 0 && !unscaled) return 12;
        if (resized == 0) {
            const MallocBuffer owned(raw);
            code = run(raw, outRows, outBytes);
            // 13 tells that the fine search failed on the two-thirds copy as well.
            if (code == 12 && !unscaled) code = 13;
        }
        // Any failure of the retry, code 6 included, brings back the first success; a retry that
        // returns 0 replaces it.
        if (unscaled && (resized != 0 || code != 0)) {
            restoreResult(*first, result, request, rgb, ambiguity);
            code = 0;
        }
    }

    *scale = libraryState().symbolScalePerMille;
    return code;
}

}  // namespace vexel

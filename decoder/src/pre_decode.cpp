// The pre-decode exports: tag search, crop and marker search in one call, and the simpler
// marker search for a cut-out cell at a known nominal size.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "colour_planes.h"
#include "debug_dump.h"
#include "export_guard.h"
#include "geometry.h"
#include "grey_levels.h"
#include "histogram.h"
#include "image_resample.h"
#include "malloc_buffer.h"
#include "simple_marker_search.h"
#include "vexeldec.h"

namespace vexel {

namespace {

constexpr int kGreyMode = 1;
constexpr int kRgbMode = 2;
constexpr int kNoTagSampling = 2;
constexpr int kSmallestSide = 8;
constexpr int kSmallestSearched = 20;
constexpr int kSmallestPerMille = 700;
// This limit is compared with perMille, whereas kTwoThirds is handed to resizePicture. They share
// a value but can be changed independently.
constexpr int kLargestUnresizedPerMille = 1500;
constexpr int kTwoThirds = 1500;
// The border retry: 24 rows and 24 bytes a row more, the picture at row 11. A grey picture
// starts at byte 11; an RGB picture at byte 12, so that its pixels stay whole.
constexpr int kBorderGrowth = 24;
// The picture gets 11 rows above and 13 below. In RGB the 24 extra bytes are eight pixels, four on
// each side, so kBorderGrowth has to stay divisible by three.
constexpr int kBorderTop = 11;
constexpr int kGreyBorderLeft = 11;
constexpr int kRgbBorderLeft = 12;

// Rows are packed without padding: bytes holds rows * bytesPerRow elements, and for RGB
// bytesPerRow is three times the width in pixels.
struct Picture {
    std::vector<uint8_t> bytes;
    int rows = 0;
    int bytesPerRow = 0;
};

// Points into the caller's storage and owns nothing. The corners alternate x and y, clockwise from
// the top-left. The exports test the pointers for null before building this, because writeMarkers
// and preDecode dereference them unchecked.
struct Outputs {
    int* rows;
    int* cols;
    int* corners[8];
};

void writeMarkers(const MarkerSearchResult& result, const Outputs& out) {
    *out.rows = result.rows;
    *out.cols = result.cols;
    for (int k = 0; k < 4; ++k) {
        *out.corners[2 * k] = result.markers[k].x;
        *out.corners[2 * k + 1] = result.markers[k].y;
    }
}

// imageResize or imageResizeRGB into a Picture; false on failure.
bool resizePicture(const uint8_t* in, int bytesPerRow, int rows, bool rgb, int perMille,
                   Picture* out) {
    uint8_t* raw = nullptr;
    int outBytes = 0, outRows = 0;
    const int r = rgb ? imageResizeRGB(in, bytesPerRow, rows, perMille, &raw, &outBytes, &outRows)
                      : imageResize(in, bytesPerRow, rows, perMille, &raw, &outBytes, &outRows);
    if (r != 0) return false;
    // Takes ownership before the copy, so the buffer is released even when assign throws.
    const MallocBuffer owned(raw);
    try {
        out->bytes.assign(raw, raw + static_cast<size_t>(outBytes) * outRows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out->rows = outRows;
    out->bytesPerRow = outBytes;
    return true;
}

// The highest grey level (of G for RGB) that at least two pixels have, 1 when none; -1 when the
// histogram cannot be had.
int padLevel(const Picture& p, bool rgb) {
    const int64_t bytes = static_cast<int64_t>(p.bytes.size());
    const int pixels = static_cast<int>(rgb ? bytes / 3 : bytes);
    std::vector<uint8_t> green;
    Histogram counts{};
    try {
        if (rgb) green.resize(static_cast<size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (rgb && rgbToGrayGreen(p.bytes.data(), pixels, green.data()) != 0) return -1;
    if (histogram256(rgb ? green.data() : p.bytes.data(), pixels, &counts) != 0) return -1;
    // Two pixels are required so that a single bright speck does not set the border: one pixel at
    // 255 and three at 250 give 250. Level 0 is not examined, so an all-black picture gives 1.
    for (int level = 255; level >= 1; --level)
        if (counts[level] >= 2) return level;
    return 1;
}

// The request is passed by value, so each attempt sets its own image and size while the caller's
// request keeps the original picture. The ambiguity is dropped.
int runSimpleSearch(const Picture& p, SimpleSearchRequest request, MarkerSearchResult* result) {
    request.image = p.bytes.data();
    request.rows = p.rows;
    request.bytesPerRow = p.bytesPerRow;
    uint8_t ambiguity = 0;
    return findMarkersSimple(request, result, &ambiguity);
}

// Searches up to three pictures in turn: the working picture, the same with a border, and a
// two-thirds resize. The first success ends the sequence; otherwise the caller gets the code of
// the last step, not of the first search. The coordinates in result stay as the search delivered
// them, with no conversion here back to the caller's picture.
int simplePreDecode(const SimpleSearchRequest& request, int width, MarkerSearchResult* result) {
    // This test is wider than rgbImage below: every mode except 1 needs outColour, but only mode 2
    // is handled as three bytes per pixel.
    const bool rgb = request.mode != kGreyMode;
    if (rgb && !request.outColour) return -8;
    if (request.sizeParam <= 0) return 8;
    if (!request.outImage) return -1;
    if (!request.image) return -2;
    // With sizeParam 160, a width of 400 gives 1000 and is searched unresized, 250 gives 625 and
    // is refused with 8, and 800 gives 2000 and is resized with 1800. A width of zero or less is
    // refused the same way. The check of sizeParam above rules out a division by zero.
    const int64_t perMille =
        static_cast<int64_t>(static_cast<double>(width) * 1000 / (request.sizeParam * 2.5));
    if (perMille < kSmallestPerMille) return 8;
    // What the search itself would refuse, before anything is copied.
    if (request.rows <= kSmallestSearched || request.bytesPerRow <= kSmallestSearched) return -4;
    // Both factors are known to be positive here, and the product is formed in 64 bits so that it
    // cannot overflow before the comparison.
    if (int64_t{request.rows} * request.bytesPerRow > INT_MAX / 4) return -6;

    Picture working;
    if (perMille <= kLargestUnresizedPerMille) {
        try {
            working.bytes.assign(request.image,
                                 request.image + int64_t{request.rows} * request.bytesPerRow);
        } catch (const std::bad_alloc&) {
            return 11;
        }
        working.rows = request.rows;
        working.bytesPerRow = request.bytesPerRow;
    } else if (!resizePicture(request.image, request.bytesPerRow, request.rows,
                              request.mode == kRgbMode, static_cast<int>(perMille * 9 / 10),
                              &working)) {
        return 12;
    }
    const bool rgbImage = request.mode == kRgbMode;
    const int workingWidth = rgbImage ? working.bytesPerRow / 3 : working.bytesPerRow;
    if (rgbImage) {
        dumpRgb(request.debug,
                formatDumpName("cell-COLOR-firstresized-%dx%d.raw", workingWidth, working.rows),
                working.bytes.data(), workingWidth * working.rows);
    } else {
        dumpGray(request.debug,
                 formatDumpName("cell-firstresized-%dx%d.raw", workingWidth, working.rows),
                 working.bytes.data(), workingWidth * working.rows);
    }

    int code = runSimpleSearch(working, request, result);
    if (code == 0) return 0;
    // Only code 2 leads to the border retry; other failures go straight to the two-thirds resize.
    if (code == 2) {
        const int pad = padLevel(working, rgbImage);
        if (pad > 0) {
            Picture canvas;
            canvas.rows = working.rows + kBorderGrowth;
            canvas.bytesPerRow = working.bytesPerRow + kBorderGrowth;
            try {
                // Each byte gets the same value, so the border of an RGB picture is a neutral grey
                // at the level found in green.
                canvas.bytes.assign(static_cast<size_t>(canvas.rows) * canvas.bytesPerRow,
                                    static_cast<uint8_t>(pad));
                pasteIntoCanvas(working.bytes.data(), working.bytesPerRow, working.rows,
                                canvas.bytes.data(), canvas.bytesPerRow,
                                rgbImage ? kRgbBorderLeft : kGreyBorderLeft, kBorderTop);
                code = runSimpleSearch(canvas, request, result);
                if (code == 0) return 0;
            } catch (const std::bad_alloc&) {
                // No canvas: go on with the two-thirds resize.
            }
        }
    }
    // Made from working and not from the canvas, so the border is not carried over. If this resize
    // fails the result is 2, whatever the earlier searches returned.
    Picture twoThirds;
    if (!resizePicture(working.bytes.data(), working.bytesPerRow, working.rows, rgbImage,
                       kTwoThirds, &twoThirds)) {
        return 2;
    }
    return runSimpleSearch(twoThirds, request, result);
}

// Searches for a tag, cuts out its box, and looks for the markers there, or in the whole picture
// when there is no tag. Most outputs are written only at the end, after success. outColour is the
// exception: it goes directly to the marker search, so its contents mean nothing after a failure.
int preDecode(const uint8_t* grey, int height, int width, int markerType, int debug,
              int* outSampling, uint8_t* outGrey, uint8_t* outColour, const Outputs& out) {
    if (!grey || !outGrey) return -1;
    if (height < kSmallestSide || width < kSmallestSide) return -3;
    const int64_t pixels = int64_t{height} * width;
    std::vector<uint8_t> copy;
    try {
        copy.assign(grey, grey + pixels);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    clampGray10to245(copy.data(), static_cast<int>(pixels));
    int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0;
    const int tag = ZJ_FindTag(copy.data(), height, width, kGreyMode, debug, &sampling, &angle,
                               &left, &top, &right, &bottom);
    // The limited grey levels were meant for the tag search alone; the crop and the marker search
    // get the caller's levels back.
    std::memcpy(copy.data(), grey, static_cast<size_t>(pixels));

    std::vector<uint8_t> crop;
    // Points into copy or crop, so both vectors must stay alive and unresized until the marker
    // search is done.
    const uint8_t* searched = copy.data();
    int rows = height, cols = width;
    // Any code but 0, errors included, counts as "no tag" and leads to a search of the whole
    // picture.
    if (tag == 0) {
        if (sampling < 2) return 200;
        rows = bottom - top;
        cols = right - left;
        try {
            // A box with swapped sides would give negative lengths; raising them to 0 keeps them
            // from becoming a huge size_t.
            crop.resize(static_cast<size_t>(std::max(rows, 0)) * std::max(cols, 0));
        } catch (const std::bad_alloc&) {
            return 100;
        }
        if (cropGray(copy.data(), width, height, left, top, right, bottom, crop.data()) != 0)
            return 101;
        searched = crop.data();
    } else {
        sampling = kNoTagSampling;
    }

    // The marker search may hand back an image of up to (2 h + 48) x (2 w + 48) pixels.
    const int64_t largest = (2 * int64_t{rows} + 48) * (2 * int64_t{cols} + 48);
    std::vector<uint8_t> found;
    try {
        // For 100 x 100 pixels the second bound is larger (61504 against 60000), for 200 x 200 the
        // first (240000 against 200704), so both are needed.
        found.resize(static_cast<size_t>(std::max(6 * int64_t{rows} * cols, largest)));
    } catch (const std::bad_alloc&) {
        return 102;
    }
    int outRows = 0, outCols = 0, scale = 0;
    int corners[8] = {};
    uint8_t ambiguity = 0;
    if (ZJ_ImageProcessFindMarkers(rows, cols, kGreyMode, markerType, debug, searched, found.data(),
                                   outColour, &outRows, &outCols, &corners[0], &corners[1],
                                   &corners[2], &corners[3], &corners[4], &corners[5], &corners[6],
                                   &corners[7], &ambiguity, &scale) != 0) {
        return 2;
    }
    // outGrey has to hold the size the search returns, which can exceed the input: a 100 x 100
    // area may come back as 248 x 248.
    std::memcpy(outGrey, found.data(), static_cast<size_t>(outRows) * outCols);
    *out.rows = outRows;
    *out.cols = outCols;
    *outSampling = sampling;
    for (int k = 0; k < 8; ++k) *out.corners[k] = corners[k];
    return 0;
}

}  // namespace

}  // namespace vexel

extern "C" {

int ZJ_PreDecode(const uint8_t* grey, int height, int width, int reserved, int markerType,
                 int debug, int* outSampling, int* topLeftX, int* topLeftY, int* topRightX,
                 int* topRightY, int* bottomRightX, int* bottomRightY, int* bottomLeftX,
                 int* bottomLeftY, uint8_t* outGrey, uint8_t* outColour, int* outRows,
                 int* outCols) {
    return vexel::guardExport(1, 1, [&] {
        (void)reserved;
        if (!outSampling || !topLeftX || !topLeftY || !topRightX || !topRightY || !bottomRightX ||
            !bottomRightY || !bottomLeftX || !bottomLeftY || !outRows || !outCols) {
            return -1;
        }
        *outSampling = 0;
        const vexel::Outputs out{outRows,
                                 outCols,
                                 {topLeftX, topLeftY, topRightX, topRightY, bottomRightX,
                                  bottomRightY, bottomLeftX, bottomLeftY}};
        return vexel::preDecode(grey, height, width, markerType, debug, outSampling, outGrey,
                                outColour, out);
    });
}

int ZJ_SimplePreDecode(int height, int width, int reserved, int sizeParam, int mode, int debug,
                       const uint8_t* img, uint8_t* outImg, uint8_t* outColour, int* outRows,
                       int* outCols, int* topLeftX, int* topLeftY, int* topRightX, int* topRightY,
                       int* bottomRightX, int* bottomRightY, int* bottomLeftX, int* bottomLeftY) {
    return vexel::guardExport(11, 11, [&] {
        (void)reserved;
        // Tested ahead of the output pointers, so a missing colour buffer gives -8 even when one
        // of those is null too.
        if (mode != 1 && !outColour) return -8;
        if (!outRows || !outCols || !topLeftX || !topLeftY || !topRightX || !topRightY ||
            !bottomRightX || !bottomRightY || !bottomLeftX || !bottomLeftY) {
            return -1;
        }
        vexel::SimpleSearchRequest request;
        request.rows = height;
        request.bytesPerRow = mode == 2 ? 3 * width : width;
        request.mode = mode;
        request.sizeParam = sizeParam;
        request.debug = debug;
        request.image = img;
        request.outImage = outImg;
        request.outColour = outColour;
        vexel::MarkerSearchResult result;
        const int code = vexel::simplePreDecode(request, width, &result);
        // Code 6 delivers its markers as well. After other codes the size and corner outputs stay
        // as the caller left them.
        if (code == 0 || code == 6) {
            vexel::writeMarkers(result, {outRows,
                                         outCols,
                                         {topLeftX, topLeftY, topRightX, topRightY, bottomRightX,
                                          bottomRightY, bottomLeftX, bottomLeftY}});
        }
        return code;
    });
}

}  // extern "C"

/*
 * Looks for small bright crosses beside the edges of a marker quadrilateral and derives a quarter
 * turn and a print scale from them. Both checks place search windows relative to the marker
 * corners and send each through searchArea, which cuts out and stretches a copy, dumps it and has
 * findOrientation match the cross template. checkOrientAreas needs only which sides hold a cross
 * and how strongly it matched. checkStretchAreas needs positions, and the cross found in the first
 * window of a pair limits where the second window may lie. Corners are taken in the order
 * top-left, top-right, bottom-right, bottom-left.
 */
#include "orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string_view>
#include <vector>

#include "debug_dump.h"
#include "geometry.h"
#include "grey_levels.h"
#include "marker_levels.h"
#include "quadrilateral.h"
#include "rounding.h"
#include "symbol_search.h"

namespace vexel {
namespace {

// A quarter turn leaves this shape unchanged, so one template serves all four sides. Each row must
// keep kCrossSize characters, because findSymbol is given that side length and no separate buffer
// size.
constexpr std::array<std::string_view, kCrossSize> kCross = {
    "..............", "......XX......", "......XX......", "......XX......", "......XX......",
    ".....XXXX.....", ".XXXXXXXXXXXX.", ".XXXXXXXXXXXX.", ".....XXXX.....", "......XX......",
    "......XX......", "......XX......", "......XX......", "..............",
};

// Offsets of the marker types 1 and 2 (index 0 unused).
constexpr int kBorderOffset = 8;
constexpr int kAreaUnit = 5;
constexpr int kStretchUnit = 7;

std::vector<uint8_t> crossTemplate() {
    std::vector<uint8_t> bytes;
    bytes.reserve(kCrossSize * kCrossSize);
    for (std::string_view row : kCross)
        for (char cell : row) bytes.push_back(cell == 'X' ? 255 : 0);
    return bytes;
}

// The corners pushed outwards so that the areas beside the edges lie between them.
MarkerSet enlargedCorners(const MarkerSet& p) {
    // The right and bottom sides move twice as far as the left and top ones: (100, 100) becomes
    // (92, 92) as the top-left corner but (116, 116) as the bottom-right one.
    const int d = kBorderOffset;
    return {{{p[0].x - d, p[0].y - d},
             {p[1].x + 2 * d, p[1].y - d},
             {p[2].x + 2 * d, p[2].y + 2 * d},
             {p[3].x - d, p[3].y + 2 * d}}};
}

// The ends are exclusive: xs 284 and xe 325 make a window 41 pixels wide.
struct Window {
    int xs, xe, ys, ye;
};

// Starts below 0 become 0, ends at or beyond the edge become the last index.
Window clampToImage(Window w, int rows, int cols) {
    w.xs = std::max(w.xs, 0);
    w.ys = std::max(w.ys, 0);
    if (w.xe >= cols) w.xe = cols - 1;
    if (w.ye >= rows) w.ye = rows - 1;
    return w;
}

// Cuts the window out and stretches it; empty on failure.
std::vector<uint8_t> cutArea(const uint8_t* image, int rows, int cols, const Window& w) {
    // Clamping can leave a window empty or inside out. It must stop here, since a negative
    // difference would turn into a huge size_t in the resize below.
    if (w.xe <= w.xs || w.ye <= w.ys) return {};
    std::vector<uint8_t> area;
    try {
        area.resize(static_cast<size_t>(w.xe - w.xs) * static_cast<size_t>(w.ye - w.ys));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (cropGray(image, cols, rows, w.xs, w.ys, w.xe, w.ye, area.data()) != 0) return {};
    if (grayAutoStretch(area.data(), static_cast<int>(area.size())) != 0) return {};
    return area;
}

// x and y are relative to the window, so checkStretchAreas adds the window's xs to get an image
// column.
struct AreaSearch {
    int result = 0;  // 0 found, 1 not found, 4 cut failed, 5 search failed
    int x = 0;
    int y = 0;
    uint8_t peak = 0;
};

AreaSearch searchArea(const uint8_t* image, int rows, int cols, const Window& w, bool position,
                      const char* dumpFormat, int debug) {
    AreaSearch found;
    const std::vector<uint8_t> area = cutArea(image, rows, cols, w);
    if (area.empty()) {
        found.result = 4;
        return found;
    }
    const int width = w.xe - w.xs, height = w.ye - w.ys;
    dumpGray(debug, formatDumpName(dumpFormat, width, height), area.data(),
             static_cast<int>(area.size()));
    const int result = findOrientation(area.data(), height, width, position, &found.x, &found.y,
                                       &found.peak, debug);
    // Negative codes, such as -6 for a window clamped to fewer than 16 pixels, become 5. Such a
    // window therefore ends the whole check instead of counting as "no cross".
    found.result = result == 0 || result == 1 ? result : 5;
    // checkStretchAreas uses x to place its second window even after a miss, so it has to be 0
    // then.
    if (result != 0) found.x = found.y = 0;
    return found;
}

// These values index windows, kDumpNames, matched and peaks alike, so a new order here must be
// repeated in kDumpNames.
enum Area { kTop, kRight, kBottom, kLeft };

}  // namespace

int findOrientation(const uint8_t* area, int rows, int cols, bool wantPosition, int* outX,
                    int* outY, uint8_t* outPeak, int debug) {
    if (!area) return -1;
    if (rows < 2 || cols < 2) return -2;
    if (rows < 16 || cols < 16) return -6;
    std::vector<uint8_t> tmpl, stretched;
    try {
        tmpl = crossTemplate();
        // The area belongs to the caller and is read-only, so the stretch works on a copy.
        stretched.assign(area, area + static_cast<size_t>(rows) * cols);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    dumpGray(debug, "c:\\orientsymbol.raw", tmpl.data(), static_cast<int>(tmpl.size()));
    if (grayAutoStretch(stretched.data(), rows * cols) != 0) return 5;
    int x = 0, y = 0;
    uint8_t peak = 0;
    const int result = findSymbol(kCrossSize, stretched.data(), rows, cols, tmpl.data(), false,
                                  wantPosition, &x, &y, &peak, debug);
    dumpGray(debug, formatDumpName("c:\\Orientimage-W%dxH%d.raw", cols, rows), stretched.data(),
             rows * cols);
    // The outputs are written only after a match; otherwise the caller's variables keep their
    // values.
    if (result != 0) return result == 1 ? 1 : 5;
    if (outPeak) *outPeak = peak;
    if (wantPosition) {
        if (outX) *outX = x;
        if (outY) *outY = y;
    }
    return 0;
}

int checkOrientAreas(const MarkerSet* markers, const uint8_t* image, int rows, int cols,
                     int markerType, int debug, int* rotation, uint8_t* ambiguity) {
    *rotation = 0;
    *ambiguity = 0;
    if (!image) return 1;
    if (!markers) return 2;
    if (markerType != 1 && markerType != 2) return 3;
    const MarkerSet q = enlargedCorners(*markers);
    const int a = kAreaUnit;

    std::array<Window, 4> windows;
    {
        // Each window is centred near the middle of an enlarged side. Top markers at (100, 100)
        // and (500, 100) become (92, 92) and (516, 92), so this window spans x 284 to 325 and y 73
        // to 114.
        const int xs = (q[0].x + q[1].x) / 2 - 4 * a, ys = (q[0].y + q[1].y) / 2 - 4 * a + 1;
        windows[kTop] = {xs, xs + 8 * a + 1, ys, ys + 8 * a + 1};
    }
    {
        const int xs = (q[1].x + q[2].x) / 2 - 5 * a + 1, ys = (q[1].y + q[2].y) / 2 - 4 * a;
        windows[kRight] = {xs, xs + 8 * a + 1, ys, ys + 8 * a};
    }
    {
        const int xs = (q[2].x + q[3].x) / 2 - 4 * a, ys = (q[2].y + q[3].y) / 2 - 4 * a - 1;
        windows[kBottom] = {xs, xs + 8 * a + 1, ys, ys + 8 * a + 1};
    }
    {
        const int xs = (q[0].x + q[3].x) / 2 - 4 * a, ys = (q[0].y + q[3].y) / 2 - a / 2 - 4 * a;
        windows[kLeft] = {xs, xs + 8 * a, ys, ys + 8 * a};
    }
    constexpr std::array<const char*, 4> kDumpNames = {
        "c:\\OrientAreaTop_%dx%d.raw", "c:\\OrientAreaRight_%dx%d.raw",
        "c:\\OrientAreaBottom_%dx%d.raw", "c:\\OrientAreaLeft_%dx%d.raw"};

    std::array<bool, 4> matched{};
    uint8_t peaks[4] = {0, 0, 0, 0};
    for (int area = kTop; area <= kLeft; ++area) {
        const AreaSearch found =
            searchArea(image, rows, cols, clampToImage(windows[area], rows, cols), false,
                       kDumpNames[area], debug);
        // One failed window ends the check while rotation and ambiguity still hold 0, so the
        // return code must be read before them.
        if (found.result == 4 || found.result == 5) return found.result;
        matched[area] = found.result == 0;
        if (matched[area]) peaks[area] = found.peak;
    }

    // Peaks of 200 (top), 180 (bottom) and 150 (left) keep top and bottom. These are not adjacent,
    // so the fallback below replaces ambiguity 1 with 2. A tie for second place keeps a third
    // area, and the order of the tests below then decides.
    if (std::count(matched.begin(), matched.end(), true) >= 3) {
        uint8_t sorted[4] = {peaks[0], peaks[1], peaks[2], peaks[3]};
        sort4Descending(sorted);
        for (int area = kTop; area <= kLeft; ++area)
            matched[area] = matched[area] && (peaks[area] == sorted[0] || peaks[area] == sorted[1]);
        *ambiguity = 1;
    }

    if (matched[kTop] && matched[kLeft]) {
        *rotation = 0;
    } else if (matched[kTop] && matched[kRight]) {
        *rotation = 90;
    } else if (matched[kBottom] && matched[kRight]) {
        *rotation = 180;
    } else if (matched[kBottom] && matched[kLeft]) {
        *rotation = 270;
    } else if (matched[kTop] || matched[kBottom] || matched[kLeft] || matched[kRight]) {
        // No adjacent pair: a single cross beside the top or the left edge says upright, one
        // beside the bottom or the right edge says upside down; top counts before bottom,
        // bottom before left, left before right.
        *ambiguity = 2;
        const bool upright = matched[kTop] || (!matched[kBottom] && matched[kLeft]);
        *rotation = upright ? 0 : 180;
    } else {
        *rotation = 0;
        *ambiguity = 3;
    }
    return 0;
}

int checkStretchAreas(int markerType, const uint8_t* image, int rows, int cols,
                      const MarkerSet* markers, int debug, int* scale) {
    *scale = 1000;
    if (!image || !markers) return 1;
    if (markerType != 1 && markerType != 2) return 3;
    const MarkerSet& p = *markers;
    const MarkerSet q = enlargedCorners(p);
    const int d = kBorderOffset, s = kStretchUnit;
    const double theta = lineAngle(q[0], q[1]);
    // A positive angle lowers the right end: crosses to the right of the top-left marker lie
    // lower than it, crosses to the left of the top-right marker higher.
    const int s50 = roundHalfUp(50 * std::sin(theta));
    // The expected vertical drift at 50 and 200 pixels from a corner: a tilt of 0.1 radians gives
    // 5 and 20 rows.
    const int s200 = roundHalfUp(200 * std::sin(theta));
    // Keeps the windows in the upper half of the image. A window starting at or below this row
    // ends up empty, and its search returns 4.
    const int lowestRow = rows / 2 - s;

    auto limitRows = [&](Window w) {
        w.ys = std::max(w.ys, 0);
        w.ye = std::min(w.ye, lowestRow);
        return w;
    };

    Window tl1;
    // For p[0].x = 100 the window runs from 110 to 210. The left limit s is applied after xe is
    // set, so it narrows the window and does not shift it.
    tl1.xs = p[0].x - d + (50 - 2 * s) / 2;
    tl1.xe = std::min(tl1.xs + 100, p[0].x - d + 125);
    tl1.ys = p[0].y - d - 3 * s + s50;
    tl1.ye = tl1.ys + 8 * s;
    tl1.xs = std::max(tl1.xs, s);
    tl1 = limitRows(tl1);
    const AreaSearch c1 =
        searchArea(image, rows, cols, tl1, true, "c:\\StretchAreaTopLeft1_%dx%d.raw", debug);
    if (c1.result >= 4) return c1.result;

    Window tl2;
    tl2.xs = p[0].x + (125 - 2 * s) / 2;
    // The second window must start at least one cross width (14) after the left edge of the first
    // cross, or it could find the same cross again. With p[0].x = 100 and c1.x = 40 that cross
    // starts at 150, so the start moves from 155 to 164.
    if (tl2.xs - tl1.xs - c1.x < 2 * s) tl2.xs = tl1.xs + 2 * s + c1.x;
    tl2.xe = std::min(tl2.xs + 400, (p[0].x + p[1].x) / 2);
    tl2.ys = p[0].y - d - 3 * s + s200;
    tl2.ye = tl2.ys + 8 * s;
    tl2.xs = std::max(tl2.xs, s);
    tl2 = limitRows(tl2);
    const AreaSearch c2 =
        searchArea(image, rows, cols, tl2, true, "c:\\StretchAreaTopLeft2_%dx%d.raw", debug);
    if (c2.result >= 4) return c2.result;

    Window tr1;
    tr1.xe = p[1].x + 2 * d - 25;
    tr1.xs = tr1.xe - 100;
    tr1.xe = std::min(tr1.xe, cols - s);
    tr1.ys = p[1].y - 5 * s - s50;
    tr1.ye = tr1.ys + 8 * s;
    tr1 = limitRows(tr1);
    const AreaSearch c3 =
        searchArea(image, rows, cols, tr1, true, "c:\\StretchAreaTopRight1_%dx%d.raw", debug);
    if (c3.result >= 4) return c3.result;

    Window tr2;
    // The right pair is searched from the outside inwards, so this window ends where the first
    // cross begins, or at the left side of tr1 after a miss.
    tr2.xe = std::min(p[1].x - (125 - 2 * s) / 2, tr1.xs + c3.x);
    tr2.xs = std::max(p[1].x - (125 - 2 * s) / 2 - 400, (p[0].x + p[1].x) / 2);
    tr2.ys = p[1].y - 5 * s - s200;
    tr2.ye = tr2.ys + 8 * s;
    tr2 = limitRows(tr2);
    const AreaSearch c4 =
        searchArea(image, rows, cols, tr2, true, "c:\\StretchAreaTopRight2_%dx%d.raw", debug);
    if (c4.result >= 4) return c4.result;

    // 0 marks an incomplete pair. A complete pair cannot give 0, because the second window
    // excludes the position of the first cross.
    const int left =
        c1.result == 0 && c2.result == 0 ? std::abs((tl2.xs + c2.x) - (tl1.xs + c1.x)) : 0;
    const int right =
        c3.result == 0 && c4.result == 0 ? std::abs((tr1.xs + c3.x) - (tr2.xs + c4.x)) : 0;
    if (left == 0 && right == 0) {
        *scale = 0;
        return 0;
    }
    double spacing;
    if (left == 0 || right == 0) {
        spacing = std::max(left, right);
    } else {
        double ratio = static_cast<double>(left) / right;
        if (ratio < 1) ratio = static_cast<double>(right) / left;
        // Spacings of 198 and 202 are averaged to 200, while 200 and 260 differ by a ratio of 1.3
        // and the smaller one is used.
        spacing = ratio >= 1.1 ? std::min(left, right) : (left + right) * 0.5;
    }
    // The spacing is a difference of columns, which is shorter than the distance along a tilted
    // edge. At 10 degrees, 197 columns become 200 pixels and the scale 1000.
    if (std::cos(theta) > 0.785398) spacing /= std::cos(theta);
    *scale = roundHalfUp(5 * spacing);
    return 0;
}

}  // namespace vexel

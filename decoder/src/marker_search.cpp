/*
 * Finds the four corner markers by matching templates, each in a window of its own.
 * findMarkersQuadrants searches the corners of a reduced picture and gives marker centres in the
 * coordinates of the picture twice its size; findMarkersFine and findMarkersFineAlt start from
 * given positions and match enlarged templates in small windows to get outer corners. Both ways go
 * through searchWindow, allow one miss and complete it from the other three. Markers run top-left,
 * top-right, bottom-right, bottom-left, and the caller's set is written only on success.
 */
#include "marker_search.h"

#include <array>
#include <cmath>
#include <new>
#include <string_view>

#include "debug_dump.h"
#include "geometry.h"
#include "grey_levels.h"
#include "image_resample.h"
#include "quadrilateral.h"
#include "ring_templates.h"
#include "rounding.h"
#include "symbol_search.h"

namespace vexel {
namespace {

constexpr int kMarkerSide = 10;
using MarkerPattern = std::array<std::string_view, kMarkerSide>;

// One pattern for each quadrant, in marker order. The empty border is one cell wide on the outer
// sides of the corner and two cells on the inner sides.
constexpr std::array<MarkerPattern, 4> kCornerMarks = {{
    {"..........", ".XXXXXXX..", ".XXXXXXX..", ".XX.......", ".XX.......", ".XX.......",
     ".XX.......", ".XX.......", "..........", ".........."},
    {"..........", "..XXXXXXX.", "..XXXXXXX.", ".......XX.", ".......XX.", ".......XX.",
     ".......XX.", ".......XX.", "..........", ".........."},
    {"..........", "..........", ".......XX.", ".......XX.", ".......XX.", ".......XX.",
     ".......XX.", "..XXXXXXX.", "..XXXXXXX.", ".........."},
    {"..........", "..........", ".XX.......", ".XX.......", ".XX.......", ".XX.......",
     ".XX.......", ".XXXXXXX..", ".XXXXXXX..", ".........."},
}};

// A missing corner is completed from the other three as a parallelogram.
void completeParallelogram(MarkerSet& m, const std::array<bool, 4>& found) {
    // Holds for one missing corner only; with two, the sums would rest on a corner that was not
    // found, so callers return first. With m[1] = (100, 10), m[2] = (105, 100) and m[3] = (5, 90),
    // m[0] becomes (0, 0).
    if (!found[0]) m[0] = {m[1].x + m[3].x - m[2].x, m[1].y + m[3].y - m[2].y};
    if (!found[1]) m[1] = {m[0].x + m[2].x - m[3].x, m[0].y + m[2].y - m[3].y};
    if (!found[2]) m[2] = {m[1].x + m[3].x - m[0].x, m[1].y + m[3].y - m[0].y};
    if (!found[3]) m[3] = {m[0].x + m[2].x - m[1].x, m[0].y + m[2].y - m[1].y};
}

struct Window {
    int x0, y0, x1, y1;  // half-open
};

// A point far outside the picture leaves an empty or reversed window, which searchWindow refuses
// with 4.
Window clampWindow(Window w, int rows, int cols) {
    if (w.x0 < 0) w.x0 = 0;
    if (w.y0 < 0) w.y0 = 0;
    if (w.x1 >= cols) w.x1 = cols - 1;
    if (w.y1 >= rows) w.y1 = rows - 1;
    return w;
}

// Crops, stretches and searches one window; 0 found (x, y inside the window), 1 not found,
// 4 crop failed, 5 stretch or search failed.
int searchWindow(const uint8_t* image, int rows, int cols, const Window& w, int n,
                 const std::vector<uint8_t>& tmpl, bool relaxed, const char* symbolDump,
                 const char* areaDump, int quadrant, int debug, int* x, int* y) {
    if (w.x1 <= w.x0 || w.y1 <= w.y0) return 4;
    const int width = w.x1 - w.x0, height = w.y1 - w.y0;
    std::vector<uint8_t> area;
    try {
        area.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    // Takes the width before the height, unlike the functions here.
    if (cropGray(image, cols, rows, w.x0, w.y0, w.x1, w.y1, area.data()) != 0) return 4;
    // Stretches the cropped copy, so the contrast of this window alone counts and image stays
    // unchanged for the next quadrant.
    if (grayAutoStretch(area.data(), width * height) != 0) return 5;
    if (debug != 0) {
        dumpGray(debug, formatDumpName(symbolDump, quadrant, n, n), tmpl.data(), n * n);
        dumpGray(debug, formatDumpName(areaDump, quadrant, width, height), area.data(),
                 width * height);
    }
    uint8_t peak = 0;
    const int result =
        findSymbol(n, area.data(), height, width, tmpl.data(), relaxed, true, x, y, &peak, debug);
    // A miss has to stay apart from a failure: callers tolerate one miss but stop at a failure.
    if (result == 0 || result == 1) return result;
    return 5;
}

// *found gives the start positions and is replaced only on success. acceptThickRing admits
// template type 5 as well.
int fineSearch(const uint8_t* image, int rows, int cols, int templateType, bool acceptThickRing,
               MarkerSet* found, std::array<bool, 4>* hits, int debug) {
    if (!image) return 1;
    if (!found) return 2;
    if (rows < 5 || cols < 5) return 3;
    const int n = templateSize(templateType);
    // With n = 10 each side needs at least 142 pixels.
    if (rows <= 14 * n + 1 || cols <= 14 * n + 1) return 10;
    const bool known =
        (templateType >= 0 && templateType <= 3) || (acceptThickRing && templateType == 5);
    if (!known) return 3;
    // Side of the template after doubling it twice: a 10 x 10 pattern is matched as 40 x 40.
    const int f = 4 * n;

    int failed = 0;
    MarkerSet markers = *found;
    hits->fill(false);
    for (int quadrant = 0; quadrant < 4 && failed < 2; ++quadrant) {
        const std::vector<uint8_t> pattern = markerTemplate(templateType, quadrant);
        std::vector<uint8_t> doubled(static_cast<size_t>(4 * n * n)),
            tmpl(static_cast<size_t>(f * f));
        if (pixelDouble(pattern.data(), n, n, doubled.data()) != 0 ||
            pixelDouble(doubled.data(), 2 * n, 2 * n, tmpl.data()) != 0) {
            return 5;
        }
        const Point p = markers[quadrant];
        // The window is 8n wide and the template 4n, so with n = 10 the match may lie up to 20
        // pixels from the start position in each direction.
        const Window w =
            clampWindow({p.x - 4 * n, p.y - 4 * n, p.x + 4 * n, p.y + 4 * n}, rows, cols);
        int x = 0, y = 0;
        const int result = searchWindow(
            image, rows, cols, w, f, tmpl, true, "c:\\ftmarkers_quadrant%d_symbol%dx%d.raw",
            "c:\\ftmarkers_quadrant%d_area%dx%d.raw", quadrant, debug, &x, &y);
        if (result == 1) {
            ++failed;
            continue;
        }
        if (result != 0) return result;
        // The marker becomes the outer corner of the matched square, not its centre. With w.x0 =
        // 60, x = 21 and f = 40, left is 80 and right is 120; the top-right marker takes right and
        // top.
        const int left = w.x0 + x - 1, top = w.y0 + y - 1;
        const int right = w.x0 + x + f - 1, bottom = w.y0 + y + f - 1;
        constexpr std::array<bool, 4> kRightSide = {false, true, true, false};
        constexpr std::array<bool, 4> kBottomSide = {false, false, true, true};
        markers[quadrant] = {kRightSide[quadrant] ? right : left,
                             kBottomSide[quadrant] ? bottom : top};
        (*hits)[quadrant] = true;
    }
    // Two corners do not fix a parallelogram, which is also why the loop ends at the second miss.
    if (failed > 1) return 7;
    completeParallelogram(markers, *hits);
    *found = markers;
    return 0;
}

}  // namespace

// Marks are 255 on a ground of 0. The corner marks differ by quadrant while the rings do not; an
// unknown type or quadrant gives an empty vector.
std::vector<uint8_t> markerTemplate(int templateType, int quadrant) {
    if (quadrant < 0 || quadrant > 3) return {};
    if (templateType == 0 || templateType == 1) {
        std::vector<uint8_t> bytes;
        bytes.reserve(kMarkerSide * kMarkerSide);
        for (std::string_view row : kCornerMarks[quadrant])
            for (char cell : row) bytes.push_back(cell == 'X' ? 255 : 0);
        return bytes;
    }
    if (templateType == 2 || templateType == 3 || templateType == 5)
        return ringTemplate(templateType, 255, 0);
    return {};
}

int findMarkersQuadrants(int templateType, const uint8_t* image, int rows, int cols, int flag,
                         MarkerSet* markers, int debug) {
    if (!image) return 1;
    if (!markers) return 2;
    if (rows < 8 || cols < 8) return 3;
    const int n = templateSize(templateType);
    // With n = 10 this is 36, so each side needs at least 37 pixels.
    const int smallest = n * 35 / 10 + 1;
    if (rows <= smallest || cols <= smallest) return 10;
    if (templateType < 0 || templateType > 3) return 3;

    // The windows reach past the middle of the shorter side, so that a marker lying there is not
    // cut: 200 x 300 pixels with n = 10 give 100 + 1 + 5 = 106. The limit of 650 bounds the search
    // in large pictures.
    const int e = std::min(std::min(rows, cols) / 2 + 1 + n / 2, 650);
    const std::array<Window, 4> windows = {{
        {0, 0, e, e},
        {cols - 1 - e, 0, cols - 1, e},
        {cols - 1 - e, rows - 1 - e, cols - 1, rows - 1},
        {0, rows - 1 - e, e, rows - 1},
    }};
    MarkerSet found{};
    std::array<bool, 4> hits{};
    int failed = 0;
    for (int quadrant = 0; quadrant < 4 && failed < 2; ++quadrant) {
        const std::vector<uint8_t> tmpl = markerTemplate(templateType, quadrant);
        const Window w = clampWindow(windows[quadrant], rows, cols);
        int x = 0, y = 0;
        const int result = searchWindow(
            image, rows, cols, w, n, tmpl, false, "findmarkersnew_quadrant%d_symbol%dx%d.raw",
            "findmarkersnew_quadrant%d_area%dx%d.raw", quadrant, debug, &x, &y);
        if (result == 1) {
            ++failed;
            continue;
        }
        if (result != 0) return result;
        // Centre of the matched template: x = 21 in a window starting at 0 with n = 10 gives 25,
        // which the doubling below turns into 50.
        found[quadrant] = {w.x0 + x + n / 2 - 1, w.y0 + y + n / 2 - 1};
        hits[quadrant] = true;
    }
    if (failed > 1) return 7;
    completeParallelogram(found, hits);
    // Flag 0 demands two checks, the other flags a different one. A refused shape counts as not
    // found, so coarseSearch goes on to its next template type.
    if (flag == 0) {
        if (validateMarkerQuad(&found, 1) != 0 || validateMarkerQuad(&found, 0) != 0) return 7;
    } else if (validateMarkerQuad(&found, 3) != 0) {
        return 7;
    }
    for (Point& p : found) {
        p.x *= 2;
        p.y *= 2;
    }
    *markers = found;
    return 0;
}

// Shifts all four markers by the same offset, which keeps their shape. theta comes from the mean
// slope of the top and bottom edges, rho is the diagonal of a square of twice the template size.
// With size 10 and a slope of 0.1, theta is about 0.101 and rho 28.28, and the markers move 3 to
// the right and 0 up.
void correctTilt(MarkerSet* markers, int templateSize) {
    const MarkerSet& m = *markers;
    const int xSpans = (m[1].x - m[0].x) + (m[2].x - m[3].x);
    // Without any width there is no slope to divide out, so the markers stay as they are.
    if (xSpans == 0) return;
    const double ySpans = (m[1].y - m[0].y) + (m[2].y - m[3].y);
    const double theta = std::atan(ySpans * 0.5 / (xSpans * 0.5)) * 1.0134;
    const double rho = std::sqrt(2.0 * (2 * templateSize) * (2 * templateSize));
    const int dx = roundHalfUp(2 * rho * std::cos(theta) * std::sin(theta / 2));
    const int dy = roundHalfUp(2 * rho * std::sin(theta) * std::sin(theta / 2));
    for (Point& p : *markers) {
        p.x += dx;
        p.y -= dy;
    }
}

int findMarkersFine(const uint8_t* image, int rows, int cols, int templateType, int flag,
                    MarkerSet* markers, int debug) {
    // A null set is passed on as null, so that fineSearch returns an error and the write to
    // *markers is not reached.
    MarkerSet found = markers ? *markers : MarkerSet{};
    std::array<bool, 4> hits{};
    const int result = fineSearch(image, rows, cols, templateType, false,
                                  markers ? &found : nullptr, &hits, debug);
    if (result != 0) return result;
    correctTilt(&found, templateSize(templateType));
    // Flags other than 0 skip the shape check here, unlike in findMarkersQuadrants.
    if (flag == 0) {
        if (validateMarkerQuad(&found, 1) != 0 || validateMarkerQuad(&found, 0) != 0) return 7;
    }
    *markers = found;
    return 0;
}

// Accepts template type 5 too and gives the corners as matched, with neither tilt correction nor
// shape check.
int findMarkersFineAlt(const uint8_t* image, int rows, int cols, int templateType,
                       MarkerSet* markers, int debug) {
    MarkerSet found = markers ? *markers : MarkerSet{};
    std::array<bool, 4> hits{};
    const int result =
        fineSearch(image, rows, cols, templateType, true, markers ? &found : nullptr, &hits, debug);
    if (result != 0) return result;
    *markers = found;
    return 0;
}

}  // namespace vexel

/*
 * Measures how dark and how bright the picture is around each marker. Both entry points walk over
 * the points in order and hand levelsAround the pair of the point before, which bridges a square
 * that cannot be measured. One reduces the four pairs to a single black and white level, the other
 * adds the centroid and hands back each pair.
 */
#include "marker_levels.h"

#include <algorithm>
#include <utility>

#include "histogram.h"

namespace vexel {
namespace {

// Indexed by marker type, so markerLevels has to refuse types outside 0 to 6 before it reads an
// entry.
constexpr int kMarkerTemplateSize[7] = {10, 10, 10, 10, 20, 10, 12};

struct LevelPair {
    uint8_t black = 0;
    uint8_t white = 255;
};

// The levels of the square of side 4 x size whose centre is p; a failed measure keeps the
// previous pair.
LevelPair levelsAround(const uint8_t* image, int height, int width, int size, Point p,
                       LevelPair previous) {
    const int side = 4 * size;
    const int half = side / 2;
    // Counted in 64 bits so that a point far outside the picture cannot overflow before the clamp.
    // With size 10 and p.x = 15 the square spans -5 to 35 and is cut to 0 to 35.
    const auto x0 = static_cast<int>(std::max<int64_t>(0, int64_t{p.x} - half));
    const auto y0 = static_cast<int>(std::max<int64_t>(0, int64_t{p.y} - half));
    const auto x1 = static_cast<int>(std::min<int64_t>(width, int64_t{p.x} - half + side));
    const auto y1 = static_cast<int>(std::min<int64_t>(height, int64_t{p.y} - half + side));
    LevelPair levels;
    if (rectLevels(image, width, height, x0, y0, x1, y1, &levels.black, &levels.white) != 0) {
        return previous;
    }
    return levels;
}

// Reorders the caller's array. Leaving out the largest and the smallest value keeps one odd square
// from shifting the mean: 200, 10, 30, 21 gives (30 + 21) / 2 = 25, rounded down.
uint8_t meanOfMiddleTwo(uint8_t values[4]) {
    sort4Descending(values);
    return static_cast<uint8_t>((values[1] + values[2]) / 2);
}

}  // namespace

void sort4Descending(uint8_t values[4]) {
    // Each pass carries the smallest remaining value to the end, so three passes settle four
    // values.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 3 - pass; ++i) {
            if (values[i] < values[i + 1]) std::swap(values[i], values[i + 1]);
        }
    }
}

int markerLevels(const uint8_t* image, int height, int width, int markerType,
                 const MarkerSet* markers, uint8_t* black, uint8_t* white) {
    if (!image || !markers || !black || !white) return 1;
    if (markerType < 0 || markerType > 6) return 2;
    uint8_t blacks[4], whites[4];
    LevelPair levels;
    for (int i = 0; i < 4; ++i) {
        levels = levelsAround(image, height, width, kMarkerTemplateSize[markerType], (*markers)[i],
                              levels);
        blacks[i] = levels.black;
        whites[i] = levels.white;
    }
    *black = meanOfMiddleTwo(blacks);
    *white = meanOfMiddleTwo(whites);
    return 0;
}

int markerLevelsWithCentre(const uint8_t* image, int height, int width, const MarkerSet* markers,
                           std::array<uint8_t, 5>* blacks, std::array<uint8_t, 5>* whites) {
    if (!image || !markers || !blacks || !whites) return 1;
    int sumX = 0, sumY = 0;
    for (const Point& p : *markers) {
        sumX += p.x;
        sumY += p.y;
    }
    const Point points[5] = {
        (*markers)[0], (*markers)[1], (*markers)[2], (*markers)[3], {sumX / 4, sumY / 4}};
    LevelPair levels;
    for (int i = 0; i < 5; ++i) {
        levels = levelsAround(image, height, width, 10, points[i], levels);
        (*blacks)[i] = levels.black;
        (*whites)[i] = levels.white;
    }
    return 0;
}

}  // namespace vexel

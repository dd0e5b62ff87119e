// From the correlation peaks of one tag search attempt to candidate tag quadrilaterals: peaks,
// segments between them, the diagonal filter and the corner assignment.
#pragma once

#include <cstdint>
#include <vector>

#include "correlation.h"
#include "marker_set.h"

namespace vexel {

inline constexpr int kMaxPeaks = 15;
inline constexpr int kLowestPeakLevel = 236;
inline constexpr int kMinDiagonal = 380;

struct Segment {
    Point first;
    Point second;
    int length = 0;
    bool valid = false;
};

// Peaks among the windows scoring 236 or more (given in raster order): the levels from 255
// down to 236, each in raster order; a window within 10 px of a listed peak is passed over and
// the scan of its level goes on. At most 15 peaks.
std::vector<Point> collectPeaks(const std::vector<ScorePeak>& highScores);

// One record per ordered pair of distinct peaks, valid when longer than 380 px.
std::vector<Segment> makeSegments(const std::vector<Point>& peaks);

// Longest first (stable), then every valid record invalidates its reverse.
void sortCandidates(std::vector<Segment>& segments);

// Keeps the records whose length a neighbour in the sorted list shares and that cross their
// neighbour as the diagonals of one rectangle.
void filterCandidates(std::vector<Segment>& segments);

// The valid records, in order.
void compactCandidates(std::vector<Segment>& segments);

// 0 when the two segments bisect each other (within 3 px), -1 when they do not intersect,
// 1 otherwise.
int checkDiagonals(const Segment& a, const Segment& b);

// Intersection of segment a->b with segment c->d. 0 found; -1 a = b or c = d; -2 c or d is an
// endpoint of a->b; 1 c->d does not reach the line through a and b; 2 the crossing lies outside
// a->b; 3 the segments lie on one line.
int lineIntersection(Point a, Point b, Point c, Point d, Point* crossing);

// The quadrilateral of two diagonals: each image corner takes the nearest endpoint, then the
// right and bottom corners move by the ring window size.
MarkerSet buildCandidate(const Segment& a, const Segment& b, int rows, int cols);

struct TagBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The corners' bounding box with a 10 px margin, inside the image.
TagBox clampCandidate(const MarkerSet& quad, int rows, int cols);

}  // namespace vexel

/*
 * Turns scored peaks into the corner quadrilateral and bounding box of a possible tag. Peaks are
 * thinned to the strongest separate points, joined pairwise into segments, and sorted longest
 * first with reversed twins struck out. The filter then removes segments that have no neighbour of
 * similar length or do not cross their neighbours near the middle, as the diagonals of a square
 * would. It compares neighbours in the list, so it needs the order the sort leaves. Two surviving
 * segments supply the four ends from which the quadrilateral and then its box are built.
 */
#include "tag_candidates.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "quadrilateral.h"
#include "rounding.h"

namespace vexel {
namespace {

constexpr int kPeakSeparation = 10;
constexpr int kLengthTolerance = 3;
constexpr int kRingWindow = 10;
constexpr int kBoxMargin = 10;

int distance(Point a, Point b) { return pointDistance(a.x, a.y, b.x, b.y); }

bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

Point midpoint(const Segment& s) {
    return {(s.first.x + s.second.x) / 2, (s.first.y + s.second.y) / 2};
}

bool nearListedPeak(Point p, const std::vector<Point>& peaks) {
    return std::any_of(peaks.begin(), peaks.end(),
                       [&](Point q) { return distance(p, q) <= kPeakSeparation; });
}

}  // namespace

std::vector<Point> collectPeaks(const std::vector<ScorePeak>& highScores) {
    // One bucket per level gives strongest-first order without a sort, and peaks of equal level
    // keep their input order.
    std::array<std::vector<Point>, 256> byLevel;
    for (const ScorePeak& s : highScores) {
        if (s.level >= kLowestPeakLevel) byLevel[s.level].push_back({s.x, s.y});
    }
    std::vector<Point> peaks;
    for (int level = 255; level >= kLowestPeakLevel; --level) {
        for (Point p : byLevel[level]) {
            // Stronger peaks are listed first, so of two peaks at most 10 pixels apart the
            // stronger stays, or the earlier if they are equal.
            if (nearListedPeak(p, peaks)) continue;
            peaks.push_back(p);
            if (static_cast<int>(peaks.size()) == kMaxPeaks) return peaks;
        }
    }
    return peaks;
}

std::vector<Segment> makeSegments(const std::vector<Point>& peaks) {
    std::vector<Segment> segments;
    segments.reserve(peaks.size() * peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        // Both directions of a pair are made, so 4 peaks give 12 segments. Short ones are kept but
        // marked invalid until the list is compacted.
        for (size_t j = 0; j < peaks.size(); ++j) {
            if (i == j) continue;
            const int length = distance(peaks[i], peaks[j]);
            segments.push_back({peaks[i], peaks[j], length, length > kMinDiagonal});
        }
    }
    return segments;
}

void sortCandidates(std::vector<Segment>& segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.length > b.length; });
    for (size_t i = 0; i < segments.size(); ++i) {
        // Skipping struck segments keeps one of each pair: A to B strikes B to A, which must not
        // strike A to B in return.
        if (!segments[i].valid) continue;
        for (size_t j = 0; j < segments.size(); ++j) {
            if (j != i && segments[j].first == segments[i].second &&
                segments[j].second == segments[i].first) {
                segments[j].valid = false;
            }
        }
    }
}

void compactCandidates(std::vector<Segment>& segments) {
    std::erase_if(segments, [](const Segment& s) { return !s.valid; });
}

void filterCandidates(std::vector<Segment>& segments) {
    for (auto& s : segments) {
        if (s.length < kMinDiagonal) s.valid = false;
    }
    bool dropped = true;
    // A removal makes new neighbours, so the passes repeat until nothing is dropped. Each further
    // round starts with a shorter list, which ends the loop.
    while (dropped) {
        dropped = false;
        auto drop = [&](Segment& s) {
            s.valid = false;
            dropped = true;
        };

        compactCandidates(segments);
        const size_t n = segments.size();
        // Drops segments more than 3 away in length from both neighbours. Of lengths 100, 98, 90,
        // 70 the first two support each other, while 90 goes here and 70 in the test for the last
        // one. Dropping only marks, so indices hold during the pass.
        for (size_t i = 0; i + 1 < n; ++i) {
            const bool longerThanNext =
                segments[i].length - segments[i + 1].length > kLengthTolerance;
            const bool shorterThanPrevious =
                i == 0 || segments[i - 1].length - segments[i].length > kLengthTolerance;
            if (longerThanNext && shorterThanPrevious) drop(segments[i]);
        }
        if (n >= 2 && segments[n - 2].length - segments[n - 1].length > kLengthTolerance) {
            drop(segments[n - 1]);
        }

        compactCandidates(segments);
        // Drops a segment close in length to the next one if it forms acceptable diagonals with
        // neither neighbour. The first and last segments are not dropped in this pass.
        for (size_t i = 1; i + 1 < segments.size(); ++i) {
            if (segments[i].length - segments[i + 1].length < kLengthTolerance &&
                checkDiagonals(segments[i], segments[i + 1]) != 0 &&
                checkDiagonals(segments[i - 1], segments[i]) != 0) {
                drop(segments[i]);
            }
        }
    }
    compactCandidates(segments);
}

int lineIntersection(Point a, Point b, Point c, Point d, Point* crossing) {
    // Equal ends would give a zero length and a division by zero below.
    if (a == b || c == d) return -1;
    if (c == a || c == b || d == a || d == b) return -2;
    const double abx = static_cast<double>(b.x) - a.x;
    const double aby = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(abx * abx + aby * aby);
    const double ux = abx / length, uy = aby / length;
    const double acx = static_cast<double>(c.x) - a.x, acy = static_cast<double>(c.y) - a.y;
    const double adx = static_cast<double>(d.x) - a.x, ady = static_cast<double>(d.y) - a.y;
    // Signed distances of c and d from the line through a and b. Equal strict signs mean both lie
    // on one side, so there is no crossing.
    const double s1 = ux * acy - uy * acx;
    const double s2 = ux * ady - uy * adx;
    if ((s1 < 0 && s2 < 0) || (s1 > 0 && s2 > 0)) return 1;
    if (s1 == s2) return 3;  // both on the line: no single crossing
    const double p1 = ux * acx + uy * acy;
    const double p2 = ux * adx + uy * ady;
    // Distance from a to the crossing, measured along a to b. For (0,0)-(10,0) and (2,-4)-(6,4),
    // s1 is -4 and s2 is 4, so t = 6 + (2 - 6) * 4 / 8 = 4.
    const double t = p2 + (p1 - p2) * s2 / (s2 - s1);
    if (t < 0 || t > length) return 2;
    crossing->x = roundHalfUp(a.x + ux * t);
    crossing->y = roundHalfUp(a.y + uy * t);
    return 0;
}

int checkDiagonals(const Segment& a, const Segment& b) {
    Point crossing;
    if (lineIntersection(a.first, a.second, b.first, b.second, &crossing) != 0) return -1;
    const Point ma = midpoint(a), mb = midpoint(b);
    const int da = distance(ma, crossing), db = distance(mb, crossing);
    if (da <= kLengthTolerance && db <= kLengthTolerance) return 0;
    // A second, looser way to pass: the crossing may be up to 9 pixels off both midpoints if the
    // midpoints lie within 3 of each other.
    if (da <= 9 && db <= 9 && distance(mb, ma) <= kLengthTolerance) return 0;
    return 1;
}

MarkerSet buildCandidate(const Segment& a, const Segment& b, int rows, int cols) {
    const std::array<Point, 4> ends = {a.first, a.second, b.first, b.second};
    const std::array<Point, 4> imageCorners = {Point{0, 0}, Point{cols, 0}, Point{cols, rows},
                                               Point{0, rows}};
    MarkerSet quad;
    for (int k = 0; k < 4; ++k) {
        int best = 0;
        for (int e = 1; e < 4; ++e) {
            // On equal distance the later end wins.
            if (distance(ends[e], imageCorners[k]) <= distance(ends[best], imageCorners[k])) {
                best = e;
            }
        }
        quad[k] = ends[best];
    }
    // The right corners move 10 pixels right and the lower ones 10 down, while the top-left corner
    // stays.
    quad[1].x += kRingWindow;
    quad[2].x += kRingWindow;
    quad[2].y += kRingWindow;
    quad[3].y += kRingWindow;
    return quad;
}

TagBox clampCandidate(const MarkerSet& quad, int rows, int cols) {
    int minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (const Point& p : quad) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The box limits are inclusive, hence the - 1. In a picture 640 wide, corners from x 5 to 630
    // give 0 to 639.
    return {std::max(0, minX - kBoxMargin), std::max(0, minY - kBoxMargin),
            std::min(maxX + kBoxMargin, cols - 1), std::min(maxY + kBoxMargin, rows - 1)};
}

}  // namespace vexel

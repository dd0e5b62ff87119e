#include "tag_candidates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexel {
bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
}  // namespace vexel

namespace {

using vexel::Point;
using vexel::Segment;

struct ScoreImage {
    int rows, cols;
    std::vector<uint8_t> bytes;

    ScoreImage(int r, int c) : rows(r), cols(c), bytes(static_cast<size_t>(r) * c, 146) {}
    void set(int x, int y, uint8_t v) { bytes[static_cast<size_t>(y) * cols + x] = v; }

    // The high scores in raster order, as the correlation hands them over.
    std::vector<Point> peaks() const {
        std::vector<vexel::ScorePeak> high;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (bytes[y * cols + x] > 200) high.push_back({x, y, bytes[y * cols + x]});
        return vexel::collectPeaks(high);
    }
};

TEST(CollectPeaks, PassesOverPixelsNearAListedPeakAndScansOn) {
    // A ring's plateau: two pixels of 250 side by side, then another ring of the same level
    // further along the row. The second plateau pixel is passed over; the other ring is kept.
    ScoreImage img(60, 400);
    img.set(100, 20, 250);
    img.set(101, 20, 250);
    img.set(300, 20, 250);
    img.set(100, 40, 250);
    img.set(105, 21, 255);  // listed first, being higher
    img.set(50, 50, 236);
    img.set(51, 50, 235);  // below the lowest peak level
    const std::vector<Point> expected = {{105, 21}, {300, 20}, {100, 40}, {50, 50}};
    EXPECT_EQ(img.peaks(), expected);
}

TEST(CollectPeaks, StopsAtFifteen) {
    ScoreImage img(50, 400);
    for (int i = 0; i < 20; ++i) img.set(10 + 15 * i, 10 + i, static_cast<uint8_t>(240 + i % 3));
    const std::vector<Point> peaks = img.peaks();
    ASSERT_EQ(peaks.size(), 15u);
    // Level 242 first (6 pixels), then 241 (7), then the first two of 240.
    EXPECT_EQ(peaks[0], (Point{10 + 15 * 2, 12}));
    EXPECT_EQ(peaks[13], (Point{10, 10}));
    EXPECT_EQ(peaks[14], (Point{10 + 15 * 3, 13}));
}

TEST(LineIntersection, Outcomes) {
    struct Case {
        Point a, b, c, d;
        int expected;
        Point crossing;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 0, {5, 5}},
        {{0, 0}, {400, 100}, {0, 100}, {400, 0}, 0, {200, 50}},
        {{0, 0}, {10, 0}, {3, 1}, {4, 5}, 1, {}},     // c->d stays on one side
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 2, {}},  // crosses the line beyond b
        {{0, 0}, {0, 0}, {1, 1}, {2, 2}, -1, {}},
        {{0, 0}, {5, 5}, {1, 1}, {1, 1}, -1, {}},
        {{0, 0}, {5, 5}, {5, 5}, {9, 0}, -2, {}},
        {{0, 0}, {10, 0}, {2, 0}, {7, 0}, 3, {}},  // on one line: no single crossing
        {{0, 0}, {10, 10}, {-3, -3}, {20, 20}, 3, {}},
    };
    for (const auto& c : cases) {
        Point crossing{-7, -7};
        EXPECT_EQ(vexel::lineIntersection(c.a, c.b, c.c, c.d, &crossing), c.expected)
            << c.c.x << "," << c.c.y;
        if (c.expected == 0) {
            EXPECT_EQ(crossing, c.crossing);
        }
    }
}

Segment segment(Point a, Point b) {
    Segment s{a, b, 0, true};
    s.length = static_cast<int>(std::lround(std::hypot(b.x - a.x, b.y - a.y)));
    return s;
}

TEST(CheckDiagonals, BisectingSegmentsAreConsistent) {
    EXPECT_EQ(vexel::checkDiagonals(segment({0, 0}, {400, 100}), segment({0, 100}, {400, 0})), 0);
    // Crossing 50 px away from one midpoint.
    EXPECT_EQ(vexel::checkDiagonals(segment({0, 0}, {400, 100}), segment({100, 100}, {500, 0})), 1);
    // Parallel: no crossing.
    EXPECT_EQ(vexel::checkDiagonals(segment({0, 0}, {400, 100}), segment({0, 10}, {400, 110})), -1);
}

TEST(FilterCandidates, KeepsDiagonalsOfOneRectangle) {
    // The diagonals of a 400 x 100 and of a 394 x 80 rectangle (equal lengths, bisecting each
    // other), a segment 5 px shorter than the first pair and 5 px longer than the second,
    // one 5 px shorter than the last pair, and one too short to be a diagonal.
    std::vector<Segment> segments = {
        segment({0, 0}, {400, 100}), segment({0, 100}, {400, 0}), segment({0, 0}, {401, 70}),
        segment({0, 0}, {394, 80}),  segment({0, 80}, {394, 0}),  segment({0, 0}, {397, 0}),
        segment({0, 0}, {370, 10}),
    };
    ASSERT_EQ(segments[0].length, 412);
    ASSERT_EQ(segments[2].length, 407);
    ASSERT_EQ(segments[3].length, 402);
    ASSERT_EQ(segments[5].length, 397);
    vexel::sortCandidates(segments);
    vexel::filterCandidates(segments);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0].second, (Point{400, 100}));
    EXPECT_EQ(segments[1].second, (Point{400, 0}));
    EXPECT_EQ(segments[2].second, (Point{394, 80}));
    EXPECT_EQ(segments[3].second, (Point{394, 0}));
}

TEST(FilterCandidates, DropsOneOfEachReversedPair) {
    const std::vector<Point> peaks = {{0, 0}, {400, 100}, {0, 100}, {400, 0}};
    std::vector<Segment> segments = vexel::makeSegments(peaks);
    ASSERT_EQ(segments.size(), 12u);
    vexel::sortCandidates(segments);
    vexel::filterCandidates(segments);
    // The two diagonals, each in the direction generated first.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].first, (Point{0, 0}));
    EXPECT_EQ(segments[0].second, (Point{400, 100}));
    EXPECT_EQ(segments[1].first, (Point{0, 100}));
    EXPECT_EQ(segments[1].second, (Point{400, 0}));
}

TEST(BuildCandidate, NearestEndpointPerImageCornerThenWindowOffset) {
    const vexel::MarkerSet quad =
        vexel::buildCandidate(segment({400, 0}, {0, 100}), segment({0, 0}, {400, 100}), 600, 800);
    EXPECT_EQ(quad[0], (Point{0, 0}));
    EXPECT_EQ(quad[1], (Point{410, 0}));
    EXPECT_EQ(quad[2], (Point{410, 110}));
    EXPECT_EQ(quad[3], (Point{0, 110}));
    const vexel::TagBox box = vexel::clampCandidate(quad, 115, 415);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 414);
    EXPECT_EQ(box.bottom, 114);
}

}  // namespace

#include "quadrilateral.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vexel::Edge;
using vexel::MarkerSet;
using vexel::Point;

MarkerSet rectangle(int x, int y, int width, int height) {
    return {{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}};
}

bool samePoints(const MarkerSet& a, const MarkerSet& b) {
    for (int i = 0; i < 4; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

TEST(QuadGeometry, DistancesAndLineAngles) {
    EXPECT_EQ(vexel::pointDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(vexel::pointDistance(5, 5, 4, 4), 1);  // 1.414
    EXPECT_EQ(vexel::pointDistance(0, 0, 1, 2), 2);  // 2.236
    EXPECT_EQ(vexel::pointDistance(0, 0, 2, 3), 4);  // 3.606

    EXPECT_EQ(vexel::lineAngle({5, 3}, {1, 3}), 0.0f);
    EXPECT_EQ(vexel::lineAngle({1, 3}, {5, 3}), 0.0f);
    EXPECT_EQ(vexel::lineAngle({2, 1}, {2, 9}), 1.570796f);
    EXPECT_EQ(vexel::lineAngle({2, 9}, {2, 1}), -1.570796f);
    EXPECT_FLOAT_EQ(vexel::lineAngle({0, 0}, {4, 4}), static_cast<float>(M_PI / 4));
    EXPECT_FLOAT_EQ(vexel::lineAngle({0, 0}, {-4, 4}), static_cast<float>(3 * M_PI / 4));
}

TEST(QuadGeometry, EdgeSlopesPointUp) {
    EXPECT_EQ(vexel::edgeSlope({{0, 5}, {9, 5}}), 0);
    EXPECT_EQ(vexel::edgeSlope({{3, 0}, {3, 9}}), 1e7);
    EXPECT_EQ(vexel::edgeSlope({{0, 0}, {10, -5}}), 0.5);  // right end higher on the screen
    EXPECT_EQ(vexel::edgeSlope({{10, -5}, {0, 0}}), 0.5);
}

TEST(QuadGeometry, AngleBetweenLines) {
    const Edge horizontal{{0, 0}, {10, 0}}, vertical{{0, 0}, {0, 10}};
    // A horizontal and a vertical edge: atan(1e7) in magnitude.
    EXPECT_DOUBLE_EQ(std::fabs(vexel::angleBetweenLines(horizontal, vertical)), std::atan(1e7));
    EXPECT_DOUBLE_EQ(std::fabs(vexel::angleBetweenLines(vertical, horizontal)), std::atan(1e7));
    // Parallel edges meet at (almost) 0, however they slope: two horizontal edges and two
    // edges of opposite slopes are not perpendicular.
    EXPECT_NEAR(vexel::angleBetweenLines(horizontal, {{3, 7}, {9, 7}}), 0, 1e-6);
    EXPECT_NEAR(vexel::angleBetweenLines({{0, 0}, {10, -5}}, {{0, 0}, {10, 5}}),
                std::atan(1.0 / 0.75), 1e-12);
    // Perpendicular diagonals (slopes 1 and -1): the denominator is held at 1e-7.
    EXPECT_NEAR(std::fabs(vexel::angleBetweenLines({{0, 0}, {5, -5}}, {{0, 0}, {5, 5}})), M_PI / 2,
                1e-6);
}

TEST(CheckMarkerSpan, SizesOfAMarkerRectangle) {
    struct Case {
        int a, b, expected;
    };
    const Case cases[] = {
        {26, 400, 0},  {400, 26, 0},  {25, 400, 2}, {0, 353, 2},
        {200, 200, 1}, {249, 250, 1},  // diagonal 352.8, truncated
        {250, 250, 3}, {300, 300, 3}, {353, 26, 0}, {352, 352, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vexel::checkMarkerSpan(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(ValidateMarkerQuad, RectanglesInEveryMode) {
    struct Case {
        const char* what;
        MarkerSet quad;
        int expected[4];  // modes 0 ... 3
    };
    const Case cases[] = {
        {"40 x 40 square: spans too small", rectangle(100, 100, 40, 40), {3, 3, 3, 0}},
        {"400 x 30", rectangle(10, 10, 400, 30), {0, 0, 0, 0}},
        {"30 x 400", rectangle(10, 10, 30, 400), {0, 0, 0, 0}},
        {"19 wide", rectangle(10, 10, 19, 400), {3, 3, 3, 3}},
        {"19 high", rectangle(10, 10, 400, 19), {3, 3, 3, 3}},
        {"25 high: a side below 26", rectangle(10, 10, 400, 25), {3, 3, 3, 0}},
        // Every corner 71.6 or 108.4 degrees.
        {"skewed parallelogram", {{{0, 0}, {400, 0}, {500, 300}, {100, 300}}}, {2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            MarkerSet quad = c.quad;
            EXPECT_EQ(vexel::validateMarkerQuad(&quad, mode), c.expected[mode])
                << c.what << ", mode " << mode;
            EXPECT_TRUE(samePoints(quad, c.quad)) << c.what << ", mode " << mode;
        }
    }
    EXPECT_EQ(vexel::validateMarkerQuad(nullptr, 0), 1);
}

TEST(ValidateMarkerQuad, ModeOneCompletesTheParallelogramOnTheTrustedCorner) {
    // A 400 x 300 rectangle whose corner opposite the trusted one is pushed away: only the
    // trusted corner stays right-angled, and mode 1 puts the pushed corner back.
    const MarkerSet square = rectangle(50, 50, 400, 300);
    for (int trusted = 0; trusted < 4; ++trusted) {
        MarkerSet quad = square;
        const int opposite = (trusted + 2) % 4;
        quad[opposite].x += 37;
        quad[opposite].y += 23;
        MarkerSet copy = quad;
        EXPECT_EQ(vexel::validateMarkerQuad(&copy, 0), 4) << trusted;
        EXPECT_EQ(vexel::validateMarkerQuad(&copy, 1), 0) << trusted;
        EXPECT_TRUE(samePoints(copy, square)) << trusted;
    }
}

TEST(ValidateMarkerQuad, TwoRightAngledCorners) {
    // Corners 0 and 1 right-angled, P3 too low: P3 moves to P0 + P2 - P1.
    const MarkerSet low{{{0, 0}, {400, 0}, {400, 300}, {0, 350}}};
    MarkerSet quad = low;
    EXPECT_EQ(vexel::validateMarkerQuad(&quad, 1), 0);
    EXPECT_TRUE(samePoints(quad, rectangle(0, 0, 400, 300)));
    for (int mode : {0, 3}) {
        quad = low;
        EXPECT_EQ(vexel::validateMarkerQuad(&quad, mode), 4) << mode;
    }
    quad = low;
    EXPECT_EQ(vexel::validateMarkerQuad(&quad, 2), 3);  // heights differ by 50

    // The sides meeting at the trusted corner decide the span: corner 0 alone is right-angled
    // and its left side of 25 is too short, though the mean height is 112.
    MarkerSet thin{{{0, 0}, {400, 0}, {500, 200}, {0, 25}}};
    EXPECT_EQ(vexel::validateMarkerQuad(&thin, 1), 3);
    EXPECT_TRUE(samePoints(thin, rectangle(0, 0, 400, 25)));

    // Corners 1 and 3 right-angled (P3 on the circle over the diagonal P0 P2): diagonal
    // corners complete nothing.
    const MarkerSet kite{{{0, 0}, {400, 0}, {400, 300}, {-40, 220}}};
    quad = kite;
    EXPECT_EQ(vexel::validateMarkerQuad(&quad, 1), 0);
    EXPECT_TRUE(samePoints(quad, kite));
    EXPECT_EQ(vexel::validateMarkerQuad(&quad, 0), 4);
}

TEST(ValidateMarkerQuad, ThreeRightAngledCorners) {
    // Three corners within the tolerance, the fourth outside: the mean sizes decide.
    const MarkerSet three{{{0, 0}, {400, 0}, {380, 292}, {-10, 280}}};
    for (int mode : {0, 1}) {
        MarkerSet quad = three;
        EXPECT_EQ(vexel::validateMarkerQuad(&quad, mode), 0) << mode;
        EXPECT_TRUE(samePoints(quad, three));
    }
    // With twice the tolerance, mode 3 sees three right angles here and refuses them.
    MarkerSet quad{{{0, 0}, {400, 0}, {370, 280}, {0, 270}}};
    EXPECT_EQ(vexel::validateMarkerQuad(&quad, 3), 3);
}

TEST(IsAxisAligned, TopEdgeAlongAnAxis) {
    struct Case {
        Point p0, p1;
        int expected;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, 0},   {{100, 0}, {0, 0}, 0},
        {{5, 0}, {5, 100}, 0},   {{0, 0}, {100, -10}, 0},  // slope 0.1: atan 0.0997
        {{0, 0}, {100, 10}, 0},  {{0, 0}, {100, -11}, 1},  // slope 0.11: atan 0.1096
        {{0, 0}, {100, 100}, 1}, {{0, 0}, {5, 100}, 1},    // steep but not vertical
    };
    for (const auto& c : cases) {
        const MarkerSet quad{{c.p0, c.p1, {0, 0}, {0, 0}}};
        EXPECT_EQ(vexel::isAxisAligned(&quad), c.expected)
            << c.p0.x << "," << c.p0.y << " -> " << c.p1.x << "," << c.p1.y;
    }
    EXPECT_EQ(vexel::isAxisAligned(nullptr), 1);
}

}  // namespace

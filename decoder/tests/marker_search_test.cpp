#include "marker_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry.h"
#include "marker_location.h"
#include "marker_set.h"

namespace {

using vexel::MarkerSet;

// Each marker's own pixel keeps its mark through the turn of the image: the markers move
// with x -> W - 1 - x (and y -> H - 1 - y), so they land on the very pixel they named.
TEST(RotateMarkers, FollowThePixelsOfTheTurnedImage) {
    constexpr int kWidth = 13, kHeight = 7;
    const MarkerSet markers = {{{1, 1}, {11, 2}, {12, 6}, {0, 5}}};
    for (int rotation : {90, 180, 270}) {
        std::vector<uint8_t> image(kWidth * kHeight, 0);
        for (int k = 0; k < 4; ++k) image[markers[k].y * kWidth + markers[k].x] = 10 + k;
        ASSERT_EQ(vexel::rotateImage(image.data(), kHeight, kWidth, rotation), 0);
        const int width = rotation == 180 ? kWidth : kHeight;
        MarkerSet turned = markers;
        vexel::rotateMarkers(&turned, rotation, kWidth, kHeight);
        // The corners change their roles: the marker now at the top left is the one that came
        // there with the turn.
        const int cameFrom[3][4] = {{1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
        const int* from = cameFrom[rotation / 90 - 1];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(image[turned[k].y * width + turned[k].x], 10 + from[k])
                << rotation << " marker " << k;
        }
    }
}

TEST(CorrectTilt, NoShiftWithoutAHorizontalSpan) {
    MarkerSet markers = {{{50, 10}, {50, 40}, {50, 90}, {50, 60}}};
    const MarkerSet before = markers;
    vexel::correctTilt(&markers, 10);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(markers[k].x, before[k].x);
        EXPECT_EQ(markers[k].y, before[k].y);
    }
}

TEST(CorrectTilt, ShiftGrowsWithTheTilt) {
    struct Case {
        int rise;  // of both horizontal edges over 1000 pixels
        int dx, dy;
    };
    // theta = atan(rise / 1000) * 1.0134, rho = sqrt(2 (2 N)^2) for N = 10:
    // dx = round(2 rho cos(theta) sin(theta / 2)), dy = round(2 rho sin(theta) sin(theta / 2)).
    for (const Case c :
         {Case{0, 0, 0}, Case{20, 1, 0}, Case{100, 3, 0}, Case{300, 8, 2}, Case{-300, -8, 2}}) {
        MarkerSet markers = {{{0, 0}, {1000, c.rise}, {1000, 500 + c.rise}, {0, 500}}};
        vexel::correctTilt(&markers, 10);
        EXPECT_EQ(markers[0].x, c.dx) << c.rise;
        EXPECT_EQ(markers[0].y, -c.dy) << c.rise;
    }
}

TEST(MarkerTemplates, KnownTypesOnly) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        for (int type : {0, 1, 2, 3, 5}) {
            const auto t = vexel::markerTemplate(type, quadrant);
            ASSERT_EQ(t.size(), 100u) << type;
            for (uint8_t b : t) EXPECT_TRUE(b == 0 || b == 255);
        }
        EXPECT_TRUE(vexel::markerTemplate(4, quadrant).empty());
        EXPECT_TRUE(vexel::markerTemplate(6, quadrant).empty());
    }
    // The L of the top-left corner mark: its first stroke row and column.
    const auto topLeft = vexel::markerTemplate(1, 0);
    EXPECT_EQ(topLeft[1 * 10 + 1], 255);
    EXPECT_EQ(topLeft[1 * 10 + 7], 255);
    EXPECT_EQ(topLeft[1 * 10 + 8], 0);
    EXPECT_EQ(topLeft[7 * 10 + 2], 255);
    EXPECT_EQ(topLeft[8 * 10 + 1], 0);
}

TEST(MarkerSearches, ArgumentChecks) {
    std::vector<uint8_t> image(200 * 200, 0);
    MarkerSet markers{};
    EXPECT_EQ(vexel::findMarkersQuadrants(2, nullptr, 200, 200, 0, &markers, 0), 1);
    EXPECT_EQ(vexel::findMarkersQuadrants(2, image.data(), 200, 200, 0, nullptr, 0), 2);
    EXPECT_EQ(vexel::findMarkersQuadrants(2, image.data(), 7, 200, 0, &markers, 0), 3);
    EXPECT_EQ(vexel::findMarkersQuadrants(2, image.data(), 36, 200, 0, &markers, 0), 10);
    EXPECT_EQ(vexel::findMarkersQuadrants(5, image.data(), 200, 200, 0, &markers, 0), 3);
    EXPECT_EQ(vexel::findMarkersQuadrants(6, image.data(), 200, 200, 0, &markers, 0), 3);
    // A blank image: every quadrant fails.
    EXPECT_EQ(vexel::findMarkersQuadrants(2, image.data(), 200, 200, 0, &markers, 0), 7);

    EXPECT_EQ(vexel::findMarkersFine(nullptr, 200, 200, 2, 0, &markers, 0), 1);
    EXPECT_EQ(vexel::findMarkersFine(image.data(), 200, 200, 2, 0, nullptr, 0), 2);
    EXPECT_EQ(vexel::findMarkersFine(image.data(), 4, 200, 2, 0, &markers, 0), 3);
    EXPECT_EQ(vexel::findMarkersFine(image.data(), 141, 200, 2, 0, &markers, 0), 10);
    EXPECT_EQ(vexel::findMarkersFine(image.data(), 200, 200, 5, 0, &markers, 0), 3);
    EXPECT_EQ(vexel::findMarkersFineAlt(image.data(), 200, 200, 6, &markers, 0), 3);
}

}  // namespace

/*
 * Draws bright crosses on black images and checks the scale and rotation that the vexel functions
 * derive from where those crosses lie. Each table case builds a fresh zeroed image, so no cross
 * carries over into the next case. Outputs start at values no case expects, such as -1 or 255, so
 * a passing comparison shows that the call wrote them. The refusal tests pin the return codes and
 * some of the outputs left behind.
 */
#include "orientation.h"

#include <gtest/gtest.h>

#include <vector>

#include "marker_set.h"

namespace {

using vexel::MarkerSet;

constexpr int kRows = 300, kCols = 900;

// A bright cross (the template's shape) on the dark inverted image, top-left at (x, y).
void drawCross(std::vector<uint8_t>& image, int x, int y) {
    // Nothing is clipped here, so the caller must keep the 14 x 14 box inside the image. The ink
    // covers offsets 1 to 12, which leaves a one-pixel border of the box untouched.
    for (int r = 0; r < 14; ++r) {
        for (int c = 0; c < 14; ++c) {
            const bool stem = (c == 6 || c == 7) && r >= 1 && r <= 12;
            const bool bar = (r == 6 || r == 7) && c >= 1 && c <= 12;
            const bool knot = (r == 5 || r == 8) && c >= 5 && c <= 8;
            if (stem || bar || knot) image[static_cast<size_t>(y + r) * kCols + x + c] = 255;
        }
    }
}

// Corners run clockwise on the screen from the top left, 30 pixels in from the borders; the tests
// draw their crosses in that margin.
const MarkerSet kMarkers = {{{30, 30}, {870, 30}, {870, 270}, {30, 270}}};

TEST(StretchAreas, ScaleFromTheSpacingOfTheCrossPairs) {
    struct Case {
        const char* what;
        int leftSpacing, rightSpacing;  // 0: that pair has only its outer cross
        int scale;
    };
    // Each pixel of spacing counts 5 in the scale, so 200 gives 1000. Spacings 200 and 199 average
    // 199.5, and 997.5 rounds up to 998. For 200 and 230 an average would give 1075, but the
    // shorter one decides. Without a pair the call still returns 0, with scale 0.
    const Case cases[] = {
        {"equal pairs", 200, 200, 1000},
        {"averaged to 199", 200, 198, 995},
        {"averaged to 199.5", 200, 199, 998},
        {"more than 10 % apart: the shorter", 200, 230, 1000},
        {"left pair only", 210, 0, 1050},
        {"right pair only", 0, 190, 950},
        {"no pair", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(static_cast<size_t>(kRows) * kCols, 0);
        drawCross(image, 60, 15);
        if (c.leftSpacing != 0) drawCross(image, 60 + c.leftSpacing, 15);
        drawCross(image, 830, 15);
        // The right spacing counts leftwards from the outer cross: 190 puts the inner one at x =
        // 640.
        if (c.rightSpacing != 0) drawCross(image, 830 - c.rightSpacing, 15);
        int scale = -1;
        EXPECT_EQ(vexel::checkStretchAreas(2, image.data(), kRows, kCols, &kMarkers, 0, &scale), 0)
            << c.what;
        EXPECT_EQ(scale, c.scale) << c.what;
    }
}

TEST(StretchAreas, RefusalsLeaveTheNominalScale) {
    std::vector<uint8_t> image(static_cast<size_t>(kRows) * kCols, 0);
    int scale = -1;
    EXPECT_EQ(vexel::checkStretchAreas(2, nullptr, kRows, kCols, &kMarkers, 0, &scale), 1);
    EXPECT_EQ(scale, 1000);
    // Reset, or the next check could pass on the 1000 left by the first call.
    scale = -1;
    EXPECT_EQ(vexel::checkStretchAreas(3, image.data(), kRows, kCols, &kMarkers, 0, &scale), 3);
    EXPECT_EQ(scale, 1000);
}

TEST(OrientAreas, CrossesBesideTheEdges) {
    // Area centres of the quadrilateral above: top (454, 22), right (882, 150),
    // bottom (454, 286), left (22, 150).
    struct Case {
        const char* what;
        bool top, right, bottom, left;
        int rotation;
        uint8_t ambiguity;
    };
    // Crosses on two neighbouring edges settle the rotation with ambiguity 0. An opposite pair or
    // a lone cross gives 2, yet a lone right cross still yields 180.
    const Case cases[] = {
        {"top and left", true, false, false, true, 0, 0},
        {"top and right", true, true, false, false, 90, 0},
        {"bottom and right", false, true, true, false, 180, 0},
        {"bottom and left", false, false, true, true, 270, 0},
        {"top and bottom", true, false, true, false, 0, 2},
        {"right only", false, true, false, false, 180, 2},
        {"left only", false, false, false, true, 0, 2},
        {"none", false, false, false, false, 0, 3},
        {"all four, equal peaks", true, true, true, true, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(static_cast<size_t>(kRows) * kCols, 0);
        // The box's corner is 7 pixels before the cross's centre: 447 + 7 = 454 and 15 + 7 = 22.
        if (c.top) drawCross(image, 447, 15);
        if (c.right) drawCross(image, 875, 143);
        if (c.bottom) drawCross(image, 447, 279);
        if (c.left) drawCross(image, 10, 143);
        int rotation = -1;
        uint8_t ambiguity = 255;
        EXPECT_EQ(vexel::checkOrientAreas(&kMarkers, image.data(), kRows, kCols, 2, 0, &rotation,
                                          &ambiguity),
                  0)
            << c.what;
        EXPECT_EQ(rotation, c.rotation) << c.what;
        EXPECT_EQ(ambiguity, c.ambiguity) << c.what;
    }
}

TEST(OrientAreas, Refusals) {
    std::vector<uint8_t> image(static_cast<size_t>(kRows) * kCols, 0);
    int rotation = -1;
    uint8_t ambiguity = 255;
    EXPECT_EQ(
        vexel::checkOrientAreas(&kMarkers, nullptr, kRows, kCols, 2, 0, &rotation, &ambiguity), 1);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(ambiguity, 0);
    EXPECT_EQ(
        vexel::checkOrientAreas(nullptr, image.data(), kRows, kCols, 2, 0, &rotation, &ambiguity),
        2);
    EXPECT_EQ(
        vexel::checkOrientAreas(&kMarkers, image.data(), kRows, kCols, 0, 0, &rotation, &ambiguity),
        3);
    // Left uninitialised because only return codes are compared below; do not read them after
    // these refusals.
    int x, y;
    uint8_t peak;
    EXPECT_EQ(vexel::findOrientation(nullptr, 20, 20, true, &x, &y, &peak, 0), -1);
    EXPECT_EQ(vexel::findOrientation(image.data(), 1, 20, true, &x, &y, &peak, 0), -2);
    EXPECT_EQ(vexel::findOrientation(image.data(), 15, 20, true, &x, &y, &peak, 0), -6);
}

}  // namespace

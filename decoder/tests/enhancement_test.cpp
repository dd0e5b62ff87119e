/*
 * Pins the choice of gamma from a mean grey level, the enhancement of a plane within its markers,
 * and the variant that writes a doubled image and doubles the markers with it. The image tests
 * share a noisy checkerboard and give the corners in the order top left, top right, bottom right,
 * bottom left. The failing symbol cases differ from the working ones in where the markers lie, not
 * in the kind of pixels.
 */
#include "enhancement.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "marker_set.h"

namespace {

using vexel::MarkerSet;

TEST(Enhancement, GammaBandsOfTheMean) {
    struct Case {
        double mean;
        float gamma;
    };
    // A band includes its lower limit and excludes its upper one: 29.99 still gives 1.0, while 30
    // gives 0.8. The comparison is exact, so the function must return these very float values.
    for (const Case c :
         {Case{0, 1.0f}, Case{29, 1.0f}, Case{29.99, 1.0f}, Case{30, 0.8f}, Case{44.9, 0.8f},
          Case{45, 0.65f}, Case{79.9, 0.65f}, Case{80, 0.45f}, Case{110, 0.3f}, Case{134.9, 0.3f},
          Case{135, 0.2f}, Case{184.9, 0.2f}, Case{185, 0.05f}, Case{255, 0.05f}}) {
        EXPECT_EQ(vexel::gammaForMean(c.mean), c.gamma) << c.mean;
    }
}

// An inverted symbol: bright modules on a dark ground, with noise.
std::vector<uint8_t> symbolImage(int rows, int cols) {
    // Squares of 3 by 3 pixels alternate, with noise of 0 to 19: dark ones hold 40 to 59, bright
    // ones 190 to 209. The fixed seed gives the same image for the same size.
    std::mt19937 rng(11);
    std::vector<uint8_t> image(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            image[static_cast<size_t>(r) * cols + c] =
                static_cast<uint8_t>(((r / 3 + c / 3) % 2 ? 190 : 40) + rng() % 20);
    return image;
}

TEST(EnhanceSymbolDoubled, DoublesImageAndMarkers) {
    constexpr int kRows = 60, kCols = 90;
    std::vector<uint8_t> image = symbolImage(kRows, kCols), out(4 * kRows * kCols, 7);
    MarkerSet markers = {{{5, 5}, {84, 5}, {84, 54}, {5, 54}}};
    ASSERT_EQ(vexel::enhanceSymbolDoubled(&markers, image.data(), kRows, kCols, 2, out.data(), 0),
              0);
    EXPECT_EQ(markers[0].x, 10);
    EXPECT_EQ(markers[2].x, 168);
    EXPECT_EQ(markers[2].y, 108);
    // The levels reach both ends inside the symbol.
    int dark = 0, bright = 0;
    for (uint8_t v : out) {
        dark += v < 30;
        // The source goes no higher than 209, so levels above 225 have to come from the
        // enhancement.
        bright += v > 225;
    }
    EXPECT_GT(dark, 1000);
    EXPECT_GT(bright, 1000);
}

TEST(EnhanceSymbolDoubled, MarkersStayDoubledWhenAStepFails) {
    constexpr int kRows = 40, kCols = 40;
    std::vector<uint8_t> image = symbolImage(kRows, kCols), out(4 * kRows * kCols);
    // Doubled, the bottom-right marker less 20 reaches column 80, past the doubled image.
    MarkerSet markers = {{{2, 2}, {50, 2}, {50, 50}, {2, 50}}};
    // The failure comes after the markers were doubled, and they are not put back. A caller that
    // tries again with the same set would double them twice.
    EXPECT_EQ(vexel::enhanceSymbolDoubled(&markers, image.data(), kRows, kCols, 2, out.data(), 0),
              2);
    EXPECT_EQ(markers[0].x, 4);
    EXPECT_EQ(markers[2].x, 100);
    EXPECT_EQ(markers[2].y, 100);
}

TEST(EnhanceSymbolDoubled, ArgumentChecks) {
    std::vector<uint8_t> image(100, 0), out(400);
    MarkerSet markers{};
    EXPECT_EQ(vexel::enhanceSymbolDoubled(nullptr, image.data(), 10, 10, 2, out.data(), 0), 1);
    EXPECT_EQ(vexel::enhanceSymbolDoubled(&markers, nullptr, 10, 10, 2, out.data(), 0), 1);
    EXPECT_EQ(vexel::enhanceSymbolDoubled(&markers, image.data(), 10, 10, 2, nullptr, 0), 1);
    EXPECT_EQ(vexel::enhanceSymbolDoubled(&markers, image.data(), 2, 10, 2, out.data(), 0), 3);
    EXPECT_EQ(vexel::enhanceSymbolDoubled(&markers, image.data(), 10, 2, 2, out.data(), 0), 3);
}

TEST(EnhanceSymbol, PlaneResults) {
    constexpr int kRows = 120, kCols = 200;
    struct Case {
        const char* what;
        MarkerSet markers;
        int result;
    };
    // Worked through for x: markers at 5 and 190 leave 45 to 150 after the inset, 5 and 80 would
    // leave 45 to 40. In the flat case y runs from 45 to 44. In the last one 240 - 40 = 200 is one
    // past the final column, 199.
    const Case cases[] = {
        {"room inside the markers", {{{5, 5}, {190, 5}, {190, 110}, {5, 110}}}, 0},
        // 40 pixels inside both markers leave nothing to measure.
        {"too small for the inset", {{{5, 5}, {80, 5}, {80, 110}, {5, 110}}}, 4},
        {"too flat for the inset", {{{5, 5}, {190, 5}, {190, 84}, {5, 84}}}, 4},
        {"the rectangle reaches the right edge", {{{5, 5}, {240, 5}, {240, 110}, {5, 110}}}, 4},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that no case sees pixels an earlier call may have changed.
        std::vector<uint8_t> plane = symbolImage(kRows, kCols);
        EXPECT_EQ(vexel::enhanceSymbol(&c.markers, plane.data(), kRows, kCols), c.result) << c.what;
    }
    std::vector<uint8_t> plane(100);
    const MarkerSet markers{};
    EXPECT_EQ(vexel::enhanceSymbol(nullptr, plane.data(), 10, 10), 1);
    EXPECT_EQ(vexel::enhanceSymbol(&markers, nullptr, 10, 10), 1);
    EXPECT_EQ(vexel::enhanceSymbol(&markers, plane.data(), 2, 10), 2);
}

}  // namespace

/*
 * Checks byte histograms, rectangle means and the black and white levels derived from them against
 * values counted or worked out by hand in the test. The functions return 0 on success and a small
 * positive code that tells which argument was refused, while results go out through pointers.
 * Histogram and level rectangles are closed, so x1 and y1 are inside, whereas mean rectangles are
 * half open. The marker tests build on the rectangle levels: a square around a marker gives one
 * black and one white, and the middle two of four such levels are averaged.
 */
#include "histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image_test_support.h"
#include "marker_levels.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::Histogram;
using vexel::test::randomBytes;
using vexel::test::ThreadCount;

// A 4 x 3 image (width 4): row r, column c holds 10 r + c.
const Bytes kSmall{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};

TEST(Histograms, CountWholeBuffersAndClosedRectangles) {
    Histogram h;
    // Stale counts of 99 make the comparison fail unless the call overwrites all 256 bins,
    // including those of levels absent from the image.
    h.fill(99);
    ASSERT_EQ(vexel::histogram256(kSmall.data(), 12, &h), 0);
    Histogram expected{};
    for (uint8_t v : kSmall) ++expected[v];
    EXPECT_EQ(h, expected);

    // Corners in either order give the closed rectangle columns 1 ... 2, rows 1 ... 2.
    for (auto [x0, y0, x1, y1] : {std::tuple{1, 1, 2, 2}, {2, 2, 1, 1}, {2, 1, 1, 2}}) {
        h.fill(99);
        ASSERT_EQ(vexel::rectHistogram256(kSmall.data(), 4, 3, x0, y0, x1, y1, &h), 0);
        Histogram rect{};
        rect[11] = rect[12] = rect[21] = rect[22] = 1;
        EXPECT_EQ(h, rect);
    }
    // The last column and row are inside a closed rectangle.
    ASSERT_EQ(vexel::rectHistogram256(kSmall.data(), 4, 3, 3, 2, 3, 2, &h), 0);
    // Column 3, row 2 is index 2 * 4 + 3 = 11, the last pixel, whose value is 23. A rectangle with
    // equal corners therefore holds one pixel and is not empty.
    EXPECT_EQ(h[23], 1u);
}

TEST(Histograms, Refusals) {
    Histogram h;
    EXPECT_EQ(vexel::histogram256(nullptr, 12, &h), 1);
    EXPECT_EQ(vexel::histogram256(kSmall.data(), 12, nullptr), 2);
    // A length of 1 is refused with 3; the stretches test below takes 2 as its shortest accepted
    // buffer.
    EXPECT_EQ(vexel::histogram256(kSmall.data(), 1, &h), 3);
    struct Case {
        int x0, y0, x1, y1, expected;
    };
    // Corners are closed, so x = 4 or y = 3 is already outside a 4 x 3 image. The last case spans
    // the whole image and must still be accepted.
    const Case cases[] = {
        {0, 0, 4, 1, 3}, {0, 0, 1, 3, 3}, {-1, 0, 1, 1, 3}, {0, -5, 1, 1, 3}, {0, 0, 3, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(vexel::rectHistogram256(kSmall.data(), 4, 3, c.x0, c.y0, c.x1, c.y1, &h),
                  c.expected)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    EXPECT_EQ(vexel::rectHistogram256(nullptr, 4, 3, 0, 0, 1, 1, &h), 1);
    EXPECT_EQ(vexel::rectHistogram256(kSmall.data(), 4, 3, 0, 0, 1, 1, nullptr), 2);
}

TEST(Histograms, CountsAreExactOnManyThreads) {
    // 997 * 13 = 12961 bytes do not divide evenly by 7 threads (7 * 1851 = 12957), nor do the 12
    // rows 1 ... 12 of the rectangle, so uneven shares are counted too.
    const Bytes image = randomBytes(997 * 13, 5);
    Histogram serial, parallel, rectSerial, rectParallel;
    {
        ThreadCount one(1);
        ASSERT_EQ(vexel::histogram256(image.data(), int(image.size()), &serial), 0);
        ASSERT_EQ(vexel::rectHistogram256(image.data(), 997, 13, 3, 1, 990, 12, &rectSerial), 0);
    }
    {
        ThreadCount many(7);
        ASSERT_EQ(vexel::histogram256(image.data(), int(image.size()), &parallel), 0);
        ASSERT_EQ(vexel::rectHistogram256(image.data(), 997, 13, 3, 1, 990, 12, &rectParallel), 0);
    }
    Histogram expected{};
    for (uint8_t v : image) ++expected[v];
    EXPECT_EQ(serial, expected);
    EXPECT_EQ(parallel, expected);
    // The rectangle leaves out part of the image, so the whole-image count cannot serve as its
    // reference; the one-thread result does.
    EXPECT_EQ(rectParallel, rectSerial);
}

TEST(Histograms, StretchesOfOneLevelAmongOthers) {
    // Stretches of one level, long and short, at every offset, broken by single other bytes,
    // up to the end of buffers of lengths that leave every remainder.
    for (int length : {2, 31, 32, 33, 95, 1000, 65536 + 77}) {
        Bytes image = randomBytes(length, length);
        for (int start = 0; start < length; start += 97) {
            // A stretch is 1 to 80 bytes long, shorter than the step of 97, so stretches do not
            // overlap. Start 97 gives 1 + 17 = 18 bytes of 255; start 291, a multiple of 3, gives
            // 52 bytes of 0 with a 7 at 328. Lengths up to 95 get just the single byte at 0.
            const int end = std::min(length, start + 1 + start % 80);
            for (int i = start; i < end; ++i) image[i] = static_cast<uint8_t>(start % 3 ? 255 : 0);
            if (end - start > 40) image[start + 37] = 7;
        }
        Histogram h;
        ASSERT_EQ(vexel::histogram256(image.data(), length, &h), 0);
        Histogram expected{};
        for (uint8_t v : image) ++expected[v];
        EXPECT_EQ(h, expected) << length;
    }
}

TEST(RectMean, HalfOpenRectangles) {
    double mean = -1;
    ASSERT_EQ(vexel::rectMean(kSmall.data(), 4, 3, 1, 0, 3, 2, &mean), 0);
    EXPECT_DOUBLE_EQ(mean, (1 + 2 + 11 + 12) / 4.0);
    // Swapped corners are put in order first: columns 0 ... 2 and rows 0 ... 1, so 36 / 6 = 6.
    ASSERT_EQ(vexel::rectMean(kSmall.data(), 4, 3, 3, 2, 0, 0, &mean), 0);
    EXPECT_DOUBLE_EQ(mean, (0 + 1 + 2 + 10 + 11 + 12) / 6.0);

    struct Case {
        int x0, y0, x1, y1, expected;
    };
    // The upper corner is exclusive yet must still be below the width and height. The largest
    // rectangle accepted here, (0, 0) to (3, 2), thus averages neither the last column nor the
    // last row.
    const Case cases[] = {
        {0, 0, 4, 2, 2},   // max x reaches the width
        {0, 0, 2, 3, 2},   // max y reaches the height
        {-1, 0, 2, 2, 2},  // before the first column
        {0, -1, 2, 2, 2},  // before the first row
        {1, 0, 1, 2, 3},   // empty: no columns
        {0, 2, 3, 2, 3},   // empty: no rows
    };
    for (const auto& c : cases) {
        mean = -1;
        EXPECT_EQ(vexel::rectMean(kSmall.data(), 4, 3, c.x0, c.y0, c.x1, c.y1, &mean), c.expected)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // No mean of bytes is negative, so -1 shows that a refused call leaves the output as it
        // was.
        EXPECT_EQ(mean, -1);
    }
    EXPECT_EQ(vexel::rectMean(nullptr, 4, 3, 0, 0, 1, 1, &mean), 1);
}

struct LevelsCase {
    const char* what;
    Bytes pixels;  // a 4 x 2 image
    uint8_t black, white;
};

TEST(RectLevels, ThirdPixelFromEachEnd) {
    // Black is the third darkest pixel and white the third brightest, so two outliers at either
    // end are ignored: 10 and 20 are passed over for 60, 110 and 100 for 90. Where both would fall
    // on one level, white is one above black, which in a byte turns 255 + 1 into 0.
    const LevelsCase cases[] = {
        {"uniform 128", Bytes(8, 128), 128, 129},
        {"two dark pixels", {10, 20, 60, 70, 80, 90, 100, 110}, 60, 90},
        {"uniform 255: white wraps to 0", Bytes(8, 255), 255, 0},
        {"uniform 0: white stops at bin 1", Bytes(8, 0), 0, 1},
        {"two pixels above 1", {0, 0, 0, 0, 0, 0, 200, 200}, 0, 1},
        {"three bright pixels", {0, 0, 0, 0, 0, 250, 251, 252}, 0, 250},
    };
    for (const auto& c : cases) {
        // No case expects black 1 or white 2, so an output left unwritten is noticed.
        uint8_t black = 1, white = 2;
        ASSERT_EQ(vexel::rectLevels(c.pixels.data(), 4, 2, 0, 0, 3, 1, &black, &white), 0)
            << c.what;
        EXPECT_EQ(black, c.black) << c.what;
        EXPECT_EQ(white, c.white) << c.what;
    }
    uint8_t black, white;
    const Bytes image(8, 1);
    EXPECT_EQ(vexel::rectLevels(nullptr, 4, 2, 0, 0, 3, 1, &black, &white), 1);
    EXPECT_EQ(vexel::rectLevels(image.data(), 4, 2, 0, 0, 4, 1, &black, &white), 2);
    EXPECT_EQ(vexel::rectLevels(image.data(), 4, 2, -1, 0, 3, 1, &black, &white), 2);
}

TEST(Sort4Descending, SortsEveryOrder) {
    uint8_t values[4] = {3, 200, 7, 200};
    vexel::sort4Descending(values);
    EXPECT_EQ(Bytes(values, values + 4), (Bytes{200, 200, 7, 3}));
    uint8_t ascending[4] = {1, 2, 3, 4};
    vexel::sort4Descending(ascending);
    EXPECT_EQ(Bytes(ascending, ascending + 4), (Bytes{4, 3, 2, 1}));
}

// A 200 x 200 image of 100 with, around each marker, a 40-pixel square whose three darkest
// pixels are `dark` and three brightest `bright`.
Bytes imageWithMarkerSquares(const vexel::MarkerSet& markers, const uint8_t dark[4],
                             const uint8_t bright[4]) {
    Bytes image(200 * 200, 100);
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = markers[i];
        for (int k = 0; k < 3; ++k) {
            // Three pixels per level are the fewest that the third-from-the-end rule picks up. The
            // writes are unchecked, so a marker needs x and y of at least 5, x + 7 < 200 and y + 5
            // < 200.
            image[(y - 5) * 200 + x - 5 + k] = dark[i];
            image[(y + 5) * 200 + x + 5 + k] = bright[i];
        }
    }
    return image;
}

TEST(MarkerLevels, MeanOfTheTwoMiddleLevels) {
    const vexel::MarkerSet markers{{{30, 30}, {150, 30}, {150, 150}, {30, 150}}};
    const uint8_t dark[4] = {10, 40, 20, 31};
    const uint8_t bright[4] = {250, 200, 230, 221};
    const Bytes image = imageWithMarkerSquares(markers, dark, bright);
    uint8_t black = 0, white = 0;
    ASSERT_EQ(vexel::markerLevels(image.data(), 200, 200, 0, &markers, &black, &white), 0);
    // In descending order the blacks are 40, 31, 20, 10 and the whites 250, 230, 221, 200. The
    // middle pairs give 51 / 2 = 25 and 451 / 2 = 225, both truncated.
    EXPECT_EQ(black, (31 + 20) / 2);
    EXPECT_EQ(white, (230 + 221) / 2);

    std::array<uint8_t, 5> blacks{}, whites{};
    ASSERT_EQ(vexel::markerLevelsWithCentre(image.data(), 200, 200, &markers, &blacks, &whites), 0);
    // The first four entries keep marker order, unsorted. The fifth belongs to the centre, which
    // is plain background: uniform 100 gives black 100 and white 101.
    EXPECT_EQ(blacks, (std::array<uint8_t, 5>{10, 40, 20, 31, 100}));
    EXPECT_EQ(whites, (std::array<uint8_t, 5>{250, 200, 230, 221, 101}));
}

TEST(MarkerLevels, SquaresReachingTheRightOrBottomEdgeKeepThePreviousPair) {
    // Type 4 has template size 20: squares of 80, half 40. The marker at x = 170 reaches
    // x1 = min(200, 210) = 200, the width: its pair is the one of the marker before it.
    const vexel::MarkerSet markers{{{40, 40}, {170, 40}, {100, 100}, {40, 170}}};
    // The levels 60, 70, 150 and 140 sit in the squares that reach an edge. Were those squares
    // measured, black would be (60 + 20) / 2 = 40 and white (230 + 150) / 2 = 190.
    const uint8_t dark[4] = {10, 60, 20, 70};
    const uint8_t bright[4] = {250, 150, 230, 140};
    const Bytes image = imageWithMarkerSquares(markers, dark, bright);
    uint8_t black = 0, white = 0;
    ASSERT_EQ(vexel::markerLevels(image.data(), 200, 200, 4, &markers, &black, &white), 0);
    // Blacks 10, 10 (carried), 20, 20 (carried): middle two 10 and 20.
    EXPECT_EQ(black, 15);
    // Whites are 250, 250 (carried), 230, 230 (carried), so the middle two give 480 / 2 = 240.
    EXPECT_EQ(white, 240);

    // The first marker failing carries 0 and 255.
    const vexel::MarkerSet atEdge{{{199, 199}, {199, 199}, {199, 199}, {199, 199}}};
    ASSERT_EQ(vexel::markerLevels(image.data(), 200, 200, 0, &atEdge, &black, &white), 0);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(white, 255);
}

TEST(MarkerLevels, MarkersFarOutsideTheImageAreNeverRead) {
    const Bytes image(50 * 50, 100);
    // With the 40-pixel squares of type 0, even the marker at x = -30 ends at -30 + 20 = -10, left
    // of column 0. No marker yields levels, so the starting pair 0 and 255 is what gets averaged.
    const vexel::MarkerSet outside{{{-500, -500}, {-30, 10}, {10, -30}, {-100000, 20}}};
    uint8_t black = 1, white = 1;
    ASSERT_EQ(vexel::markerLevels(image.data(), 50, 50, 0, &outside, &black, &white), 0);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(white, 255);
}

TEST(MarkerLevels, Refusals) {
    const Bytes image(100, 1);
    const vexel::MarkerSet markers{};
    uint8_t black, white;
    std::array<uint8_t, 5> five;
    EXPECT_EQ(vexel::markerLevels(nullptr, 10, 10, 0, &markers, &black, &white), 1);
    EXPECT_EQ(vexel::markerLevels(image.data(), 10, 10, 0, nullptr, &black, &white), 1);
    // Types 0 and 4 are accepted in the tests above; 7 and -1 are refused with 2, distinct from
    // the 1 for a null image or marker set.
    EXPECT_EQ(vexel::markerLevels(image.data(), 10, 10, 7, &markers, &black, &white), 2);
    EXPECT_EQ(vexel::markerLevels(image.data(), 10, 10, -1, &markers, &black, &white), 2);
    EXPECT_EQ(vexel::markerLevelsWithCentre(image.data(), 10, 10, nullptr, &five, &five), 1);
}

}  // namespace

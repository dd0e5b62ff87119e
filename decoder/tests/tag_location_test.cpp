/*
 * Draws tags of known size, angle and position and checks what the tag search reports for them.
 * pageWithTag makes the page and expectBoxAroundTag compares the reported box with corners that
 * tagToPage computes from the same TagDrawing, so picture and expectation share one geometry.
 * ZJ_FindTag goes through stages of different resolution and answers in page pixels, while
 * findTagAtScale makes a single attempt and answers in the pixels it was given. The debug test
 * also relies on the file counter in the shared library state, which has to be read before the
 * search runs.
 */
#include "tag_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "library_state.h"
#include "tag_test_pages.h"
#include "vexeldec.h"

namespace {

using vexel::test::Page;
using vexel::test::TagDrawing;

using Box = std::array<int, 4>;

constexpr int kA4Rows = 3508;
constexpr int kA4Cols = 2480;

// The fields start at -99, a value no test expects, so a zero seen after a failed search was
// written by the call and is not left over.
struct Outcome {
    int result = -99;
    int sampling = -99;
    float angle = -99;
    int left = -99, top = -99, right = -99, bottom = -99;
};

Outcome findTag(const std::vector<uint8_t>& picture, int rows, int cols, int mode = 1) {
    Outcome o;
    o.result = ZJ_FindTag(picture.data(), rows, cols, mode, 0, &o.sampling, &o.angle, &o.left,
                          &o.top, &o.right, &o.bottom);
    return o;
}

// A page with text-like lines everywhere except around the tag, and the tag drawn on it.
Page pageWithTag(int rows, int cols, const TagDrawing& d) {
    Page page = vexel::test::blankPage(rows, cols);
    // Starts inside out, so the first corner replaces all four values. All four corners are needed
    // because a turned tag has its extremes at different ones.
    std::array<double, 4> box = {1e9, 1e9, -1e9, -1e9};
    for (auto [u, v] : {std::array<double, 2>{0, 0},
                        {double(d.widthUnits), 0},
                        {double(d.widthUnits), double(d.heightUnits)},
                        {0, double(d.heightUnits)}}) {
        const auto p = vexel::test::tagToPage(d, u, v);
        box = {std::min(box[0], p[0]), std::min(box[1], p[1]), std::max(box[2], p[0]),
               std::max(box[3], p[1])};
    }
    // Clutter comes first and spares the tag's surroundings: drawTag blends its ink with whatever
    // is on the page, so text below the tag would show through its light cells.
    vexel::test::addTextClutter(page, 11, int(box[0]) - 40, int(box[1]) - 40, int(box[2]) + 40,
                                int(box[3]) + 40);
    vexel::test::drawTag(page, d);
    return page;
}

// The box must hold every corner of the drawn tag and stay within a few ring windows of it.
void expectBoxAroundTag(const Outcome& o, const TagDrawing& d) {
    // The search margin is fixed in reduced pixels, so the slack grows with the sampling: 40 page
    // pixels at 2, 80 at 4.
    const int slack = 20 * std::max(o.sampling, 1);
    for (auto [u, v] : {std::array<double, 2>{0, 0},
                        {double(d.widthUnits), 0},
                        {double(d.widthUnits), double(d.heightUnits)},
                        {0, double(d.heightUnits)}}) {
        const auto p = vexel::test::tagToPage(d, u, v);
        EXPECT_LE(o.left, p[0]);
        EXPECT_LE(o.top, p[1]);
        // Corners at widthUnits and heightUnits are exclusive edges. A tag from 300 with 400 units
        // of 2 pixels ends at 1100, but its last pixel is 1099, hence the 1 taken off.
        EXPECT_GE(o.right, p[0] - 1);
        EXPECT_GE(o.bottom, p[1] - 1);
    }
    const auto tl = vexel::test::tagToPage(d, 0, 0);
    const auto tr = vexel::test::tagToPage(d, d.widthUnits, 0);
    const auto br = vexel::test::tagToPage(d, d.widthUnits, d.heightUnits);
    const auto bl = vexel::test::tagToPage(d, 0, d.heightUnits);
    // Each outer limit uses the two corners of its own side, which are the extreme ones at the
    // small angles tested here.
    EXPECT_GE(o.left, std::min(tl[0], bl[0]) - slack);
    EXPECT_GE(o.top, std::min(tl[1], tr[1]) - slack);
    EXPECT_LE(o.right, std::max(tr[0], br[0]) + slack);
    EXPECT_LE(o.bottom, std::max(bl[1], br[1]) + slack);
}

struct StampCase {
    double unit;
    double angle;
    double left, top;
    int expectedSampling;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, so it has
// to stay in the namespace of StampCase.
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.unit << " px per unit, " << c.angle << " rad, at " << c.left << "," << c.top;
}

class StampOnA4Page : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampOnA4Page, GivesTheTagBoxSamplingAndAngle) {
    const StampCase& c = GetParam();
    TagDrawing d;
    d.unit = c.unit;
    d.angle = c.angle;
    d.left = c.left;
    d.top = c.top;
    const Page page = pageWithTag(kA4Rows, kA4Cols, d);
    const Outcome o = findTag(page.pixels, page.rows, page.cols);
    // Stops here on failure, since the values checked below mean nothing without a tag.
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.sampling, c.expectedSampling);
    EXPECT_NEAR(o.angle, c.angle, 0.01);
    expectBoxAroundTag(o, d);
}

// At 2, 3 and 4 pixels per unit the rings match the ring templates at half, third and quarter
// resolution. The four pixel phases of a 2-pixel stamp against the halving grid must all be
// found at half resolution.
INSTANTIATE_TEST_SUITE_P(
    PixelsPerUnit, StampOnA4Page,
    ::testing::Values(StampCase{2, 0.0, 300, 900, 2}, StampCase{2, 0.0, 301, 900, 2},
                      StampCase{2, 0.0, 300, 901, 2}, StampCase{2, 0.0, 301, 901, 2},
                      StampCase{2, 0.03, 500, 2000, 2}, StampCase{2, -0.05, 1501, 3001, 2},
                      StampCase{3, 0.0, 301, 900, 3}, StampCase{3, -0.04, 700, 2000, 3},
                      StampCase{3, 0.02, 200, 300, 3}, StampCase{4, 0.0, 300, 900, 4},
                      StampCase{4, 0.05, 301, 1601, 4}, StampCase{4, -0.03, 410, 2500, 4}));

TEST(TagSearch, StageAfterHalfResolutionScalesItsBox) {
    // 1.5 pixels per unit: found on the two-thirds image, coordinates times 3 / 2.
    TagDrawing d;
    d.unit = 1.5;
    d.angle = 0.02;
    d.left = 250;
    d.top = 300;
    const Page page = pageWithTag(900, 1100, d);
    const Outcome o = findTag(page.pixels, page.rows, page.cols);
    ASSERT_EQ(o.result, 0);
    // The two-thirds stage reports 1, so the slack is just 20 pixels. That exposes a box left
    // unscaled: its left edge would be at 167 or less, while about 226 is the lowest allowed.
    EXPECT_EQ(o.sampling, 1);
    EXPECT_NEAR(o.angle, d.angle, 0.01);
    expectBoxAroundTag(o, d);
}

TEST(TagSearch, FullResolutionStageFindsASmallTag) {
    TagDrawing d;
    d.unit = 1.0;
    d.angle = -0.03;
    d.left = 120;
    d.top = 200;
    const Page page = pageWithTag(520, 640, d);
    const Outcome o = findTag(page.pixels, page.rows, page.cols);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.sampling, 1);
    EXPECT_NEAR(o.angle, d.angle, 0.01);
    expectBoxAroundTag(o, d);
    EXPECT_LE(o.right, page.cols - 1);
    EXPECT_LE(o.bottom, page.rows - 1);
}

TEST(TagSearch, PagesWithoutAnAcceptableTag) {
    struct Case {
        const char* what;
        Page page;
    };
    // At 0.12 rad this 800 by 240 pixel tag reaches to about x 944 and y 484 on a page 1000 wide
    // and 760 high. It is drawn whole, so the angle is what rules it out.
    TagDrawing tilted;
    tilted.unit = 2;
    tilted.angle = 0.12;  // beyond the 0.1 rad the axis test allows
    tilted.left = 150;
    tilted.top = 150;
    Page text = vexel::test::blankPage(kA4Rows, kA4Cols);
    // With the default empty rectangle no block is left out.
    vexel::test::addTextClutter(text, 3);
    Case cases[] = {
        {"text only", std::move(text)},
        {"blank", vexel::test::blankPage(600, 800)},
        {"tilted tag", pageWithTag(420 + 120 * 2 + 100, 1000, tilted)},
    };
    for (const auto& c : cases) {
        const Outcome o = findTag(c.page.pixels, c.page.rows, c.page.cols);
        EXPECT_EQ(o.result, 20) << c.what;
        EXPECT_EQ(o.sampling, 0) << c.what;
        EXPECT_EQ(o.angle, 0.0f) << c.what;
        // The extra parentheses keep the preprocessor from splitting the braced lists at their
        // commas.
        EXPECT_EQ((Box{o.left, o.top, o.right, o.bottom}), (Box{0, 0, 0, 0})) << c.what;
    }
}

TEST(TagSearch, PicturesTooSmallForTheStages) {
    struct Case {
        int rows, cols, expected;
    };
    // 8 x 8 passes the checks, every stage is too small or finds nothing: 20.
    const Case cases[] = {{8, 8, 20}, {7, 100, -3}, {100, 7, -3}, {9, 40, 20}, {30, 30, 20}};
    for (const auto& c : cases) {
        std::vector<uint8_t> picture(c.rows * c.cols);
        // Evaluated from left to right, this gives multiples of 11 from 0 to 242, which fit a
        // byte: i = 5 gives 35 % 23 = 12, then 132. The picture is therefore not flat.
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 7 % 23 * 11);
        const Outcome o = findTag(picture, c.rows, c.cols);
        EXPECT_EQ(o.result, c.expected) << c.rows << "x" << c.cols;
        EXPECT_EQ(o.sampling, 0);
        // An untouched box would add up to -396.
        EXPECT_EQ(o.left + o.top + o.right + o.bottom, 0);
    }
    // The size is acceptable here, so the null picture alone causes the -1, and the outputs are
    // still cleared.
    Outcome o;
    EXPECT_EQ(ZJ_FindTag(nullptr, 100, 100, 1, 0, &o.sampling, &o.angle, &o.left, &o.top, &o.right,
                         &o.bottom),
              -1);
    EXPECT_EQ(o.sampling, 0);
    EXPECT_EQ(o.right, 0);
}

TEST(TagSearch, ModesRgbAndRestricted) {
    TagDrawing d;
    d.unit = 2;
    d.left = 120;
    d.top = 150;
    const Page page = pageWithTag(600, 1100, d);
    const Outcome grey = findTag(page.pixels, page.rows, page.cols, 1);
    ASSERT_EQ(grey.result, 0);

    // Only the G byte of an RGB picture counts.
    std::vector<uint8_t> rgb(page.pixels.size() * 3);
    // R is a running pattern and B the negative of G. A search that read either one, or averaged G
    // and B into a flat grey, could not repeat the grey result.
    for (size_t i = 0; i < page.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(i * 7);
        rgb[3 * i + 1] = page.pixels[i];
        rgb[3 * i + 2] = static_cast<uint8_t>(255 - page.pixels[i]);
    }
    const Outcome colour = findTag(rgb, page.rows, page.cols, 2);
    EXPECT_EQ(colour.result, 0);
    EXPECT_EQ(colour.sampling, grey.sampling);
    EXPECT_EQ((Box{colour.left, colour.top, colour.right, colour.bottom}),
              (Box{grey.left, grey.top, grey.right, grey.bottom}));

    // Adding 20 to the mode accepts no tag, for grey and RGB alike.
    EXPECT_EQ(findTag(page.pixels, page.rows, page.cols, 21).result, 20);
    const Outcome restricted = findTag(rgb, page.rows, page.cols, 22);
    // Mode 2 found the tag in these same bytes, so the refusal comes from the mode. It looks the
    // same to the caller as a page without a tag.
    EXPECT_EQ(restricted.result, 20);
    EXPECT_EQ(restricted.sampling, 0);
}

TEST(TagSearch, OneAttemptReportsItsCornersInItsOwnPixels) {
    TagDrawing d;
    d.unit = 1;
    d.left = 40;
    d.top = 30;
    // The spared area covers every place where text would fall on a page this small, so the tag
    // stands alone.
    const Page page = pageWithTag(200, 500, d);
    int left = 0, top = 0, right = 0, bottom = 0, corners[8] = {};
    float angle = 1;
    ASSERT_EQ(vexel::findTagAtScale(page.pixels.data(), page.rows, page.cols, 0, 0, 2, &left, &top,
                                    &right, &bottom, &angle, corners),
              0);
    // Ring windows are anchored one cell above and left of the ring; the right and bottom
    // corners are moved by the 10-pixel window.
    const std::array<int, 8> expected = {
        39, 29, 39 + 392 + 10, 29, 39 + 392 + 10, 29 + 112 + 10, 39, 29 + 112 + 10};
    EXPECT_EQ(std::vector<int>(corners, corners + 8),
              std::vector<int>(expected.begin(), expected.end()));
    // The box is the corners widened by another 10 pixels on each side: 39 - 10, 29 - 10, 441 + 10
    // and 151 + 10.
    EXPECT_EQ((Box{left, top, right, bottom}), (Box{29, 19, 451, 161}));
    EXPECT_EQ(angle, 0.0f);

    // Other ring types and tiny images.
    EXPECT_EQ(vexel::findTagAtScale(page.pixels.data(), page.rows, page.cols, 0, 0, 7, &left, &top,
                                    &right, &bottom, &angle, corners),
              3);
    EXPECT_EQ(vexel::findTagAtScale(page.pixels.data(), 7, 500, 0, 0, 2, &left, &top, &right,
                                    &bottom, &angle, corners),
              3);
    // A single attempt has its own codes: 1 for a null picture and 3 for a tiny one, where
    // ZJ_FindTag gives -1 and -3.
    EXPECT_EQ(vexel::findTagAtScale(nullptr, 100, 100, 0, 0, 2, &left, &top, &right, &bottom,
                                    &angle, corners),
              1);
}

TEST(TagSearch, DebugDumpsOfTheStagesAndAttempts) {
    TagDrawing d;
    d.unit = 2;
    d.left = 40;
    d.top = 30;
    const Page page = pageWithTag(320, 900, d);
    // Dump names contain the running counter, so it is read before the search to predict them.
    const int counter = vexel::libraryState().debugFileCounter;
    const std::string names[] = {
        "findtag_halfres-450x160.raw",
        "FindTag-aspassed-450x160-" + std::to_string(counter) + ".raw",
        "FindTag-CrCorr-" + std::to_string(counter + 1) + ".raw",
    };
    // Files left by an earlier run would satisfy the existence check below, so they go first.
    for (const auto& name : names) std::filesystem::remove(name);
    Outcome o;
    o.result = ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 1, 1, &o.sampling, &o.angle,
                          &o.left, &o.top, &o.right, &o.bottom);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.sampling, 2);
    // Found by the first attempt at half resolution: two names, two counts.
    EXPECT_EQ(vexel::libraryState().debugFileCounter, counter + 2);
    for (const auto& name : names) {
        // file_size throws for a missing file, so the loop must not go on without it.
        ASSERT_TRUE(std::filesystem::exists(name)) << name;
        // Half of 900 by 320 is 450 by 160, at one byte per pixel 72000 bytes. The correlation
        // dump has the same size.
        EXPECT_EQ(std::filesystem::file_size(name), 450u * 160u) << name;
        std::filesystem::remove(name);
    }
}

}  // namespace

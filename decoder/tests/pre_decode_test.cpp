// The pre-decode entry points on printed stamps from the test kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "library_state.h"
#include "marker_test_stamps.h"
#include "vexeldec.h"

#ifdef VEXEL_STAMPGEN

namespace {

using vexel::test::Picture;
using vexel::test::RenderedStamp;
using vexel::test::StampKit;

constexpr int kQuietUnits = 10;
// The output image holds the symbol at 4 pixels per unit at nominal scale.
constexpr int kOutputPixelsPerUnit = 4;

struct Found {
    int result = -100;
    int sampling = -1;
    int rows = -1, cols = -1;
    int x[4] = {-1, -1, -1, -1}, y[4] = {-1, -1, -1, -1};
    std::vector<uint8_t> image;
};

std::string describe(const Found& f) {
    std::string s = "result " + std::to_string(f.result) + ", sampling " +
                    std::to_string(f.sampling) + ", " + std::to_string(f.cols) + " x " +
                    std::to_string(f.rows) + ", markers";
    for (int k = 0; k < 4; ++k)
        s += " (" + std::to_string(f.x[k]) + ", " + std::to_string(f.y[k]) + ")";
    return s;
}

size_t outputBytes(const Picture& p) {
    return static_cast<size_t>(2 * p.rows + 48) * (2 * p.cols + 48) * p.channels;
}

Found preDecode(const Picture& p, int markerType = 2) {
    Found f;
    f.image.assign(outputBytes(p), 0);
    f.result = ZJ_PreDecode(p.pixels.data(), p.rows, p.cols, 0, markerType, 0, &f.sampling, &f.x[0],
                            &f.y[0], &f.x[1], &f.y[1], &f.x[2], &f.y[2], &f.x[3], &f.y[3],
                            f.image.data(), nullptr, &f.rows, &f.cols);
    return f;
}

Found simplePreDecode(const Picture& p, int sizeParam, std::vector<uint8_t>* colour = nullptr) {
    Found f;
    f.image.assign(outputBytes(p), 0);
    if (colour) colour->assign(outputBytes(p), 0);
    f.result = ZJ_SimplePreDecode(p.rows, p.cols, 0, sizeParam, p.channels == 3 ? 2 : 1, 0,
                                  p.pixels.data(), f.image.data(),
                                  colour ? colour->data() : nullptr, &f.rows, &f.cols, &f.x[0],
                                  &f.y[0], &f.x[1], &f.y[1], &f.x[2], &f.y[2], &f.x[3], &f.y[3]);
    return f;
}

// The outer symbol corners in the output image when the symbol's top-left corner lies at
// (originX, originY) output pixels: one pixel outside on the left and top, on the last pixel
// on the right and bottom.
void expectCorners(const Found& f, const RenderedStamp& stamp, int originX, int originY,
                   int tolerance, const std::string& what) {
    const int left = originX - 1, top = originY - 1;
    const int right = originX + kOutputPixelsPerUnit * stamp.widthUnits - 1;
    const int bottom = originY + kOutputPixelsPerUnit * stamp.heightUnits - 1;
    const int ex[4] = {left, right, right, left}, ey[4] = {top, top, bottom, bottom};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.x[k], ex[k], tolerance) << what << ": marker " << k << ", " << describe(f);
        EXPECT_NEAR(f.y[k], ey[k], tolerance) << what << ": marker " << k << ", " << describe(f);
    }
}

// A picture on white paper, with `margin` pixels around it.
Picture onPaper(const Picture& p, int margin) {
    Picture out{p.rows + 2 * margin, p.cols + 2 * margin, p.channels, {}};
    out.pixels.assign(static_cast<size_t>(out.rows) * out.cols * p.channels, 255);
    for (int r = 0; r < p.rows; ++r)
        std::copy_n(p.pixels.begin() + static_cast<size_t>(r) * p.cols * p.channels,
                    p.cols * p.channels,
                    out.pixels.begin() +
                        (static_cast<size_t>(r + margin) * out.cols + margin) * p.channels);
    return out;
}

// The picture with `cut` pixels taken off every side.
Picture cutEdges(const Picture& p, int cut) {
    Picture out{p.rows - 2 * cut, p.cols - 2 * cut, p.channels, {}};
    for (int r = cut; r < p.rows - cut; ++r) {
        const auto row = p.pixels.begin() + static_cast<size_t>(r) * p.cols * p.channels;
        out.pixels.insert(out.pixels.end(), row + cut * p.channels,
                          row + (p.cols - cut) * p.channels);
    }
    return out;
}

class PreDecode : public ::testing::Test {
  protected:
    vexel::test::ThreadCount threads_{2};
    StampKit kit_;
};

TEST_F(PreDecode, FindsTheTagThenTheMarkers) {
    for (const int pixelsPerUnit : {2, 3, 4}) {
        const RenderedStamp stamp = kit_.render(pixelsPerUnit);
        const int margin = 150;
        const Picture page = onPaper(stamp.picture, margin);
        const Found f = preDecode(page);
        const std::string what = std::to_string(pixelsPerUnit) + " pixels a unit";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        EXPECT_EQ(f.sampling, pixelsPerUnit) << what;

        // The markers are those of the symbol in the tag's box, brought to the nominal scale.
        int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
        float angle = 0;
        ASSERT_EQ(ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 1, 0, &sampling, &angle,
                             &left, &top, &right, &bottom),
                  0);
        const double toOutput = static_cast<double>(kOutputPixelsPerUnit) / pixelsPerUnit;
        const int originX =
            static_cast<int>(std::lround((stamp.corners[0][0] + margin - left) * toOutput));
        const int originY =
            static_cast<int>(std::lround((stamp.corners[0][1] + margin - top) * toOutput));
        expectCorners(f, stamp, originX, originY, 4, what);
    }
}

TEST_F(PreDecode, TagAtFullResolutionIsRefused) {
    // The clean generated layout, one pixel a unit: its tag is found at full resolution.
    const RenderedStamp stamp = kit_.render(2, "--layout generated");
    const Found f = preDecode(onPaper(stamp.picture, 100));
    EXPECT_EQ(f.result, 200) << describe(f);
    EXPECT_EQ(f.sampling, 0);
    EXPECT_EQ(f.rows, -1);
}

TEST_F(PreDecode, WithoutATagSearchesTheWholePicture) {
    // Cut one pixel into the rings: the tag search misses them, the marker search (with its
    // frame of paper) still finds the symbol in the whole picture.
    const RenderedStamp stamp = kit_.render(2);
    const Picture p = cutEdges(stamp.picture, 2 * kQuietUnits + 1);
    int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0;
    ASSERT_NE(ZJ_FindTag(p.pixels.data(), p.rows, p.cols, 1, 0, &sampling, &angle, &left, &top,
                         &right, &bottom),
              0);
    const Found f = preDecode(p);
    ASSERT_EQ(f.result, 0) << describe(f);
    EXPECT_EQ(f.sampling, 2);

    std::vector<uint8_t> direct(outputBytes(p), 0);
    int rows = 0, cols = 0, c[8], scale = 0;
    uint8_t ambiguity = 0;
    ASSERT_EQ(ZJ_ImageProcessFindMarkers(p.rows, p.cols, 1, 2, 0, p.pixels.data(), direct.data(),
                                         nullptr, &rows, &cols, &c[0], &c[1], &c[2], &c[3], &c[4],
                                         &c[5], &c[6], &c[7], &ambiguity, &scale),
              0);
    EXPECT_EQ(f.rows, rows);
    EXPECT_EQ(f.cols, cols);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.x[k], c[2 * k]) << k;
        EXPECT_EQ(f.y[k], c[2 * k + 1]) << k;
    }
    const size_t bytes = static_cast<size_t>(rows) * cols;
    EXPECT_TRUE(std::equal(direct.begin(), direct.begin() + bytes, f.image.begin()));
}

TEST_F(PreDecode, ArgumentChecks) {
    const Picture blank{40, 40, 1, std::vector<uint8_t>(1600, 255)};
    std::vector<uint8_t> out(200000, 0);
    int sampling = -1, rows = -1, cols = -1, c[8];
    auto call = [&](const uint8_t* grey, int height, int width, uint8_t* outGrey) {
        sampling = -1;
        return ZJ_PreDecode(grey, height, width, 0, 2, 0, &sampling, &c[0], &c[1], &c[2], &c[3],
                            &c[4], &c[5], &c[6], &c[7], outGrey, nullptr, &rows, &cols);
    };
    EXPECT_EQ(call(nullptr, 40, 40, out.data()), -1);
    EXPECT_EQ(sampling, 0);
    EXPECT_EQ(call(blank.pixels.data(), 40, 40, nullptr), -1);
    EXPECT_EQ(call(blank.pixels.data(), 7, 40, out.data()), -3);
    EXPECT_EQ(call(blank.pixels.data(), 40, 7, out.data()), -3);
    EXPECT_EQ(call(blank.pixels.data(), 40, 40, out.data()), 2);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(cols, -1);
}

TEST_F(PreDecode, SimpleSearchOfACutOutCell) {
    // sizeParam: the marker distance of a symbol at 2 pixels a unit is 2 x sizeParam.
    for (const int pixelsPerUnit : {2, 3, 4}) {
        const RenderedStamp stamp = kit_.render(pixelsPerUnit);
        const int sizeParam = stamp.widthUnits;
        const Found f = simplePreDecode(stamp.picture, sizeParam);
        const std::string what = std::to_string(pixelsPerUnit) + " pixels a unit";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        // Larger prints are shrunk towards the nominal scale (at 3 pixels a unit by the scale
        // from the coarse markers, at 4 first by 9/10 of the picture's own ratio); the coarse
        // markers of the half-resolution search measure that scale to a few per cent.
        const double tolerance = pixelsPerUnit == 2 ? 0.005 : 0.04;
        EXPECT_NEAR(std::hypot(f.x[1] - f.x[0], f.y[1] - f.y[0]) /
                        (kOutputPixelsPerUnit * stamp.widthUnits),
                    1, tolerance)
            << what << ": " << describe(f);
        EXPECT_NEAR(std::hypot(f.x[3] - f.x[0], f.y[3] - f.y[0]) /
                        (kOutputPixelsPerUnit * stamp.heightUnits),
                    1, tolerance)
            << what << ": " << describe(f);
        if (pixelsPerUnit == 2) {
            const int origin = kOutputPixelsPerUnit * kQuietUnits;
            expectCorners(f, stamp, origin, origin, 3, what);
            EXPECT_EQ(f.cols, 2 * stamp.picture.cols);
            EXPECT_EQ(f.rows, 2 * stamp.picture.rows);
        }
    }
}

TEST_F(PreDecode, SimpleSearchSizeChecks) {
    const RenderedStamp stamp = kit_.render(2);
    const Picture& p = stamp.picture;
    // r = width * 1000 / (2.5 sizeParam) must reach 700 per mille.
    const int tooLarge = static_cast<int>(p.cols * 1000 / (2.5 * 699)) + 1;
    EXPECT_EQ(simplePreDecode(p, tooLarge).result, 8);
    EXPECT_EQ(simplePreDecode(p, 0).result, 8);
    EXPECT_EQ(simplePreDecode(p, -5).result, 8);
    Picture colour{p.rows, p.cols, 3, std::vector<uint8_t>(p.pixels.size() * 3, 255)};
    EXPECT_EQ(simplePreDecode(colour, stamp.widthUnits).result, -8);

    std::vector<uint8_t> out(outputBytes(p), 0);
    int rows = -1, cols = -1, c[8];
    auto call = [&](int height, int width, int mode, const uint8_t* img, uint8_t* outImg,
                    uint8_t* outColour) {
        return ZJ_SimplePreDecode(height, width, 0, stamp.widthUnits, mode, 0, img, outImg,
                                  outColour, &rows, &cols, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                  &c[6], &c[7]);
    };
    const int w = p.cols;
    EXPECT_EQ(call(p.rows, w, 1, nullptr, out.data(), nullptr), -2);
    EXPECT_EQ(call(p.rows, w, 1, p.pixels.data(), nullptr, nullptr), -1);
    EXPECT_EQ(call(20, w, 1, p.pixels.data(), out.data(), nullptr), -4);
    EXPECT_EQ(call(p.rows, w, 3, p.pixels.data(), out.data(), out.data()), -4);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(cols, -1);
}

TEST_F(PreDecode, SimpleSearchPadsASymbolTouchingTheEdge) {
    // Grey, and colour: the frame of an RGB picture keeps its pixels whole, so the colour
    // patches still calibrate the reference colours.
    for (const bool colour : {false, true}) {
        const RenderedStamp stamp = kit_.render(2, colour ? "--code-type 7" : "", colour);
        const Picture cut = cutEdges(stamp.picture, 2 * kQuietUnits - 1);
        std::vector<uint8_t> colourOut;
        const Found f = simplePreDecode(cut, stamp.widthUnits, colour ? &colourOut : nullptr);
        const std::string what = colour ? "colour" : "grey";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        EXPECT_NEAR(std::hypot(f.x[1] - f.x[0], f.y[1] - f.y[0]),
                    kOutputPixelsPerUnit * stamp.widthUnits, 10)
            << what << ": " << describe(f);
        if (colour) {
            const auto& table = vexel::libraryState().colourReference;
            EXPECT_NEAR(table[3].hue, 180, 20);
            EXPECT_NEAR(table[4].hue, 300, 20);
            EXPECT_NEAR(table[5].hue, 60, 20);
        }
    }
}

}  // namespace

#endif

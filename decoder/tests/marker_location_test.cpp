// The marker search on stamps from the test kit: cut-out pictures at 2, 3 and 4 pixels per
// unit, turned, tilted, resized and passed through blur, noise and JPEG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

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
constexpr uint8_t kSentinel = 0xA5;

struct Found {
    int result = -100;
    int rows = 0, cols = 0;
    int x[4] = {}, y[4] = {};
    uint8_t ambiguity = 255;
    int scale = -1;
    std::vector<uint8_t> image;
    std::vector<uint8_t> colour;
};

Found findMarkers(const Picture& p, int mode = 1, int markerType = 2) {
    Found f;
    const size_t size = static_cast<size_t>(2 * p.rows + 48) * (2 * p.cols + 48) * p.channels;
    f.image.assign(size, kSentinel);
    f.colour.assign(size, kSentinel);
    f.result = ZJ_ImageProcessFindMarkers(p.rows, p.cols, mode, markerType, 0, p.pixels.data(),
                                          f.image.data(), f.colour.data(), &f.rows, &f.cols,
                                          &f.x[0], &f.y[0], &f.x[1], &f.y[1], &f.x[2], &f.y[2],
                                          &f.x[3], &f.y[3], &f.ambiguity, &f.scale);
    return f;
}

std::string describe(const Found& f) {
    std::string s = "result " + std::to_string(f.result) + ", " + std::to_string(f.cols) + " x " +
                    std::to_string(f.rows) + ", ambiguity " + std::to_string(f.ambiguity) +
                    ", scale " + std::to_string(f.scale) + ", markers";
    for (int k = 0; k < 4; ++k)
        s += " (" + std::to_string(f.x[k]) + ", " + std::to_string(f.y[k]) + ")";
    return s;
}

// Where the outer symbol corners of an upright stamp lie in the output image: one pixel
// outside the symbol on the left and top, on its last pixel on the right and bottom.
void expectUprightMarkers(const Found& f, const RenderedStamp& stamp, int tolerance,
                          const std::string& what) {
    const int left = kOutputPixelsPerUnit * kQuietUnits - 1;
    const int right = kOutputPixelsPerUnit * (kQuietUnits + stamp.widthUnits) - 1;
    const int bottom = kOutputPixelsPerUnit * (kQuietUnits + stamp.heightUnits) - 1;
    const int ex[4] = {left, right, right, left}, ey[4] = {left, left, bottom, bottom};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.x[k], ex[k], tolerance) << what << ": marker " << k << ", " << describe(f);
        EXPECT_NEAR(f.y[k], ey[k], tolerance) << what << ": marker " << k << ", " << describe(f);
    }
}

double distance(const Found& f, int a, int b) {
    return std::hypot(f.x[b] - f.x[a], f.y[b] - f.y[a]);
}

// Mean absolute difference of two grey output images inside the symbol, with b shifted so that
// the top-left markers coincide.
double meanDifference(const Found& a, const Found& b) {
    const int dx = b.x[0] - a.x[0], dy = b.y[0] - a.y[0];
    double sum = 0;
    int64_t count = 0;
    for (int r = a.y[0]; r < a.y[2]; ++r) {
        for (int c = a.x[0]; c < a.x[2]; ++c) {
            if (r + dy < 0 || r + dy >= b.rows || c + dx < 0 || c + dx >= b.cols) continue;
            sum += std::abs(a.image[static_cast<size_t>(r) * a.cols + c] -
                            b.image[static_cast<size_t>(r + dy) * b.cols + c + dx]);
            ++count;
        }
    }
    return count == 0 ? 255 : sum / count;
}

// Copies the 7 x 7-unit block at unit (fromU, fromV) of the symbol to (toU, toV), or paints it
// white when erase is set.
void moveCrossBlock(Picture& p, int pixelsPerUnit, int fromU, int fromV, int toU, int toV,
                    bool erase) {
    const int side = 7 * pixelsPerUnit, origin = kQuietUnits * pixelsPerUnit;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const size_t from = static_cast<size_t>(origin + fromV * pixelsPerUnit + r) * p.cols +
                                origin + fromU * pixelsPerUnit + c;
            const size_t to = static_cast<size_t>(origin + toV * pixelsPerUnit + r) * p.cols +
                              origin + toU * pixelsPerUnit + c;
            p.pixels[to] = erase ? 255 : p.pixels[from];
        }
    }
}

class MarkerLocation : public ::testing::Test {
  protected:
    // The results do not depend on the thread count; two keep the tests quick on a busy machine.
    vexel::test::ThreadCount threads_{2};
    StampKit kit_;
};

TEST_F(MarkerLocation, UprightAndTurnedStampsAtEachResolution) {
    for (int pixelsPerUnit : {2, 3, 4}) {
        const RenderedStamp stamp = kit_.render(pixelsPerUnit);
        Found upright;
        for (int degrees : {0, 90, 180, 270}) {
            const Picture picture =
                degrees == 0 ? stamp.picture
                             : kit_.scan(stamp.picture, "--rotate " + std::to_string(degrees));
            const Found f = findMarkers(picture);
            const std::string what =
                std::to_string(pixelsPerUnit) + " px/unit at " + std::to_string(degrees);
            ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
            EXPECT_EQ(f.ambiguity, 0) << what;
            EXPECT_EQ(f.scale, pixelsPerUnit == 3 ? 1500 : 1000) << what;
            // The symbol comes back upright at 4 pixels per unit, whichever way it lay.
            const int nominalCols = kOutputPixelsPerUnit * (stamp.widthUnits + 2 * kQuietUnits);
            const int nominalRows = kOutputPixelsPerUnit * (stamp.heightUnits + 2 * kQuietUnits);
            EXPECT_NEAR(f.cols, nominalCols, 2) << what;
            EXPECT_NEAR(f.rows, nominalRows, 2) << what;
            expectUprightMarkers(f, stamp, 3, what);
            // The rectified image of a turned picture is that of the upright one, at most
            // shifted (the two-thirds resize rounds its sizes up).
            if (degrees == 0) {
                upright = f;
            } else {
                EXPECT_LT(meanDifference(f, upright), 0.5) << what;
            }
        }
    }
}

// At 3 pixels per unit a blur can hide the rings from the quarter-resolution search; the
// half-resolution search then finds them at 1.5 times the scale its crosses are drawn for, and
// the search goes on with the two-thirds copy, which shows the symbol at nominal scale. The
// picture is cut from a page by the tag search, as the decoding pipeline cuts it.
TEST_F(MarkerLocation, BlurredSymbolAtThreePixelsPerUnitComesBackAtNominalScale) {
    const RenderedStamp stamp = kit_.render(3, "--page 300,400");
    for (const std::string blur : {"1.1", "1.3"}) {
        const Picture page = kit_.scan(stamp.picture, "--blur " + blur);
        int sampling = 0, left = 0, top = 0, right = 0, bottom = 0;
        float angle = 0;
        ASSERT_EQ(ZJ_FindTag(page.pixels.data(), page.rows, page.cols, 1, 0, &sampling, &angle,
                             &left, &top, &right, &bottom),
                  0);
        Picture cut{bottom - top, right - left, 1, {}};
        for (int y = top; y < bottom; ++y)
            cut.pixels.insert(cut.pixels.end(), page.pixels.begin() + int64_t{y} * page.cols + left,
                              page.pixels.begin() + int64_t{y} * page.cols + right);
        const Found f = findMarkers(cut);
        const std::string what = "blur " + blur;
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        EXPECT_EQ(f.ambiguity, 0) << what;
        EXPECT_NEAR(distance(f, 0, 1), kOutputPixelsPerUnit * stamp.widthUnits, 8)
            << what << ": " << describe(f);
        EXPECT_NEAR(distance(f, 0, 3), kOutputPixelsPerUnit * stamp.heightUnits, 8)
            << what << ": " << describe(f);
    }
}

TEST_F(MarkerLocation, ScannerArtefacts) {
    for (int pixelsPerUnit : {2, 3, 4}) {
        const RenderedStamp stamp = kit_.render(pixelsPerUnit);
        for (const std::string options :
             {"--blur 0.9 --seed 3", "--noise 8 --seed 5", "--jpeg 60",
              "--blur 0.7 --levels 40,225 --noise 5 --jpeg 75 --seed 9"}) {
            const Found f = findMarkers(kit_.scan(stamp.picture, options));
            const std::string what = std::to_string(pixelsPerUnit) + " px/unit, " + options;
            ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
            EXPECT_EQ(f.ambiguity, 0) << what;
            expectUprightMarkers(f, stamp, 3, what);
        }
    }
}

// The crosses near the top corners are found also when the symbol is tilted either way, and
// the spacing between them gives the nominal scale. The windows that look for them follow the
// tilt: from 0.07 rad on, windows moved the other way miss the crosses and the scale reads 0.
TEST_F(MarkerLocation, SmallTiltsKeepTheScale) {
    const RenderedStamp stamp = kit_.render(2);
    const double width = kOutputPixelsPerUnit * stamp.widthUnits;
    const double height = kOutputPixelsPerUnit * stamp.heightUnits;
    for (double radians : {-0.09, -0.07, -0.05, -0.02, 0.02, 0.05, 0.07, 0.09}) {
        const double degrees = radians * 180 / M_PI;
        const Found f = findMarkers(
            kit_.scan(stamp.picture, "--rotate " + std::to_string(degrees) + " --blur 0.5"));
        const std::string what = std::to_string(radians) + " rad";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        EXPECT_EQ(f.ambiguity, 0) << what;
        EXPECT_NEAR(f.scale, 1000, 12) << what << ": " << describe(f);
        EXPECT_NEAR(distance(f, 0, 1), width, 8) << what << ": " << describe(f);
        EXPECT_NEAR(distance(f, 3, 2), width, 8) << what << ": " << describe(f);
        EXPECT_NEAR(distance(f, 0, 3), height, 8) << what << ": " << describe(f);
        // scan-sim turns clockwise: the right end of the top edge goes down for positive angles.
        EXPECT_NEAR(std::atan2(f.y[1] - f.y[0], f.x[1] - f.x[0]), radians, 0.006) << what;
    }
}

TEST_F(MarkerLocation, ScalesWithoutScaleCrosses) {
    const RenderedStamp stamp = kit_.render(2, "--no-scale-crosses");
    for (int percent : {93, 97, 100, 103, 105}) {
        const Found f = findMarkers(kit_.scan(stamp.picture, "--scale " + std::to_string(percent)));
        const std::string what = std::to_string(percent) + " %";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        // No spacing can be measured: the scale reads 0 and the image keeps its size.
        EXPECT_EQ(f.scale, 0) << what;
        EXPECT_NEAR(distance(f, 0, 1), kOutputPixelsPerUnit * stamp.widthUnits * percent / 100.0, 6)
            << what << ": " << describe(f);
    }
}

TEST_F(MarkerLocation, ScalesWithScaleCrosses) {
    const RenderedStamp stamp = kit_.render(2);
    const double width = kOutputPixelsPerUnit * stamp.widthUnits;
    struct Case {
        int percent;
        bool shrunk;  // above 1030 per mille the symbol is brought back to its nominal size
    };
    for (const Case c : {Case{95, false}, Case{100, false}, Case{103, false}, Case{110, true},
                         Case{125, true}, Case{140, true}}) {
        const Found f =
            findMarkers(kit_.scan(stamp.picture, "--scale " + std::to_string(c.percent)));
        const std::string what = std::to_string(c.percent) + " %";
        ASSERT_EQ(f.result, 0) << what << ": " << describe(f);
        EXPECT_NEAR(f.scale, 10 * c.percent, 12) << what;
        EXPECT_NEAR(distance(f, 0, 1), c.shrunk ? width : width * c.percent / 100.0, 8)
            << what << ": " << describe(f);
    }
    // Printed too small: refused.
    const Found small = findMarkers(kit_.scan(stamp.picture, "--scale 90"));
    EXPECT_EQ(small.result, 8) << describe(small);
}

// Crosses beside other edges than the top and the left one, painted into a rendered stamp.
TEST_F(MarkerLocation, AmbiguityCodes) {
    const RenderedStamp stamp = kit_.render(2);
    const int w = stamp.widthUnits, h = stamp.heightUnits;
    const int topU = (w - 1) / 2 - 3, leftV = (h - 1) / 2 - 3;
    struct Paint {
        int toU, toV;
    };
    const Paint right{w - 7, leftV}, bottom{topU, h - 7};
    struct Case {
        const char* what;
        bool keepTop, keepLeft;
        std::vector<Paint> added;
        int result;
        uint8_t ambiguity;
    };
    const Case cases[] = {
        {"top and left", true, true, {}, 0, 0},
        {"three areas", true, true, {right}, 0, 1},
        {"four areas", true, true, {right, bottom}, 0, 1},
        {"top and bottom", true, false, {bottom}, 0, 2},
        {"left and right", false, true, {right}, 0, 2},
        {"no cross", false, false, {}, 0, 3},
    };
    for (const Case& c : cases) {
        Picture p = stamp.picture;
        for (const Paint& paint : c.added)
            moveCrossBlock(p, 2, topU, 0, paint.toU, paint.toV, false);
        if (!c.keepTop) moveCrossBlock(p, 2, 0, 0, topU, 0, true);
        if (!c.keepLeft) moveCrossBlock(p, 2, 0, 0, 0, leftV, true);
        const Found f = findMarkers(p);
        EXPECT_EQ(f.result, c.result) << c.what << ": " << describe(f);
        EXPECT_EQ(f.ambiguity, c.ambiguity) << c.what << ": " << describe(f);
        if (f.result == 0) expectUprightMarkers(f, stamp, 3, c.what);
    }
    // Crosses beside the bottom and the right edge only: the symbol is taken as upside down,
    // which turns an upright one over.
    Picture p = stamp.picture;
    moveCrossBlock(p, 2, topU, 0, bottom.toU, bottom.toV, false);
    moveCrossBlock(p, 2, topU, 0, right.toU, right.toV, false);
    moveCrossBlock(p, 2, 0, 0, topU, 0, true);
    moveCrossBlock(p, 2, 0, 0, 0, leftV, true);
    const Found turned = findMarkers(p);
    EXPECT_EQ(turned.ambiguity, 0) << describe(turned);
}

// A symbol found at quarter resolution whose scale crosses stand too close: below 465 per
// mille the call ends with 8 at once, leaving the scale output alone; from 465 on the picture
// is resized with 2 x max(scale, 500) per mille and searched again (here at 1000: the same
// crosses give 8 again), and the scale is reported.
TEST_F(MarkerLocation, TooSmallAfterAQuarterResolutionHit) {
    const RenderedStamp stamp = kit_.render(4);
    const int w = stamp.widthUnits;
    for (const int spacingUnits : {46, 47}) {
        Picture p = stamp.picture;
        moveCrossBlock(p, 4, 0, 0, 112, 0, true);
        moveCrossBlock(p, 4, 0, 0, w - 119, 0, true);
        moveCrossBlock(p, 4, 12, 0, 12 + spacingUnits, 0, false);
        moveCrossBlock(p, 4, w - 19, 0, w - 19 - spacingUnits, 0, false);
        const Found f = findMarkers(p);
        const std::string what = std::to_string(spacingUnits) + " units";
        if (spacingUnits == 46) {
            EXPECT_EQ(f.result, 8) << what << ": " << describe(f);
            EXPECT_EQ(f.scale, -1) << what;
        } else {
            EXPECT_EQ(f.result, 8) << what << ": " << describe(f);
            EXPECT_EQ(f.scale, 470) << what;
        }
    }
}

// A symbol whose quiet zone was cut off: the border retry frames it with 12 pixels of paper,
// and the markers come back in the geometry of the framed picture.
TEST_F(MarkerLocation, SymbolTouchingTheEdge) {
    const RenderedStamp stamp = kit_.render(2, "--quiet 1");
    // Cut the one-unit margin off: the rings touch the picture's edges.
    const Picture& full = stamp.picture;
    Picture cut{full.rows - 4, full.cols - 4, 1, {}};
    for (int r = 2; r < full.rows - 2; ++r) {
        const uint8_t* row = full.pixels.data() + static_cast<size_t>(r) * full.cols;
        cut.pixels.insert(cut.pixels.end(), row + 2, row + full.cols - 2);
    }
    const Found f = findMarkers(cut);
    ASSERT_EQ(f.result, 0) << describe(f);
    EXPECT_EQ(f.cols, 2 * (cut.cols + 24));
    EXPECT_EQ(f.rows, 2 * (cut.rows + 24));
    const int left = 2 * 12 - 1, right = 2 * 12 + kOutputPixelsPerUnit * stamp.widthUnits - 1,
              bottom = 2 * 12 + kOutputPixelsPerUnit * stamp.heightUnits - 1;
    EXPECT_NEAR(f.x[0], left, 3) << describe(f);
    EXPECT_NEAR(f.y[0], left, 3) << describe(f);
    EXPECT_NEAR(f.x[2], right, 3) << describe(f);
    EXPECT_NEAR(f.y[2], bottom, 3) << describe(f);
}

TEST_F(MarkerLocation, ArgumentChecks) {
    const Picture small{21, 21, 1, std::vector<uint8_t>(21 * 21, 200)};
    Found f;
    f.image.assign(100000, 0);
    int rows, cols, c[8], scale = -1;
    uint8_t ambiguity;
    auto call = [&](int height, int width, int mode, int markerType, const uint8_t* img,
                    uint8_t* out, uint8_t* colour) {
        return ZJ_ImageProcessFindMarkers(height, width, mode, markerType, 0, img, out, colour,
                                          &rows, &cols, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                          &c[6], &c[7], &ambiguity, &scale);
    };
    const uint8_t* img = small.pixels.data();
    uint8_t* out = f.image.data();
    EXPECT_EQ(call(21, 21, 12, 2, img, out, nullptr), -8);
    EXPECT_EQ(call(21, 21, 2, 2, nullptr, nullptr, nullptr), -8);
    EXPECT_EQ(call(21, 21, 1, 2, img, nullptr, nullptr), -1);
    EXPECT_EQ(call(21, 21, 1, 2, nullptr, out, nullptr), -2);
    EXPECT_EQ(call(20, 21, 1, 2, img, out, nullptr), -4);
    EXPECT_EQ(call(21, 20, 1, 2, img, out, nullptr), -4);
    EXPECT_EQ(call(21, 21, 3, 2, img, out, nullptr), -4);
    EXPECT_EQ(call(21, 21, 1, 3, img, out, nullptr), -4);
    // A blank picture: nothing found at any resolution, also with the frame of the retry.
    EXPECT_EQ(call(21, 21, 1, 2, img, out, nullptr), 2);
    EXPECT_EQ(scale, vexel::libraryState().symbolScalePerMille);
}

// In colour the planes are resampled to exactly the grey output size, so nothing lands past it,
// and the patches above the bottom markers fill the reference table.
TEST_F(MarkerLocation, ColourStampsCalibrateTheReferenceColours) {
    struct Case {
        int pixelsPerUnit, degrees;
    };
    for (const Case c : {Case{2, 0}, Case{3, 0}, Case{2, 90}, Case{4, 270}}) {
        const RenderedStamp stamp = kit_.render(c.pixelsPerUnit, "--code-type 7", true);
        ASSERT_EQ(stamp.picture.channels, 3);
        const Picture picture =
            c.degrees == 0 ? stamp.picture
                           : kit_.scan(stamp.picture, "--rotate " + std::to_string(c.degrees));
        ASSERT_EQ(picture.channels, 3);
        Picture grey{picture.rows, picture.cols, 1, {}};
        for (size_t i = 1; i < picture.pixels.size(); i += 3)
            grey.pixels.push_back(picture.pixels[i]);
        const Found g = findMarkers(grey);
        ASSERT_EQ(g.result, 0) << describe(g);

        const Found f = findMarkers(picture, 2);
        ASSERT_EQ(f.result, 0) << c.pixelsPerUnit << " at " << c.degrees << ": " << describe(f);
        EXPECT_EQ(f.rows, g.rows);
        EXPECT_EQ(f.cols, g.cols);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.x[k], g.x[k]);
            EXPECT_EQ(f.y[k], g.y[k]);
        }
        const size_t written = static_cast<size_t>(f.rows) * f.cols * 3;
        for (size_t i = written; i < f.image.size(); i += 97) {
            ASSERT_EQ(f.image[i], kSentinel) << "written past the image at " << i;
            ASSERT_EQ(f.colour[i], kSentinel) << "written past the colour copy at " << i;
        }

        // The nine patches of the stamp, in table order: red, green, blue, cyan, magenta,
        // yellow, black, grey and white; the symbol colours are cyan to black.
        const auto& table = vexel::libraryState().colourReference;
        EXPECT_NEAR(table[3].hue, 180, 20);
        EXPECT_NEAR(table[4].hue, 300, 20);
        EXPECT_NEAR(table[5].hue, 60, 20);
        EXPECT_LT(table[6].lightness, 0.45);
        EXPECT_GT(table[8].lightness, 0.85);
        EXPECT_LT(table[8].saturation, 0.2);

        // Each reference patch of the saturated copy classifies as its own colour.
        const int distances[9] = {260, 220, 180, 60, 100, 140, 300, 340, 380};
        // Grey lies within the lightness tolerance of the lifted black entry and counts as black.
        const uint8_t expected[9] = {8, 8, 8, 3, 4, 5, 6, 6, 8};
        for (int k = 0; k < 9; ++k) {
            const int cx = f.x[2] - distances[k], cy = f.y[2] - 16;
            std::vector<uint8_t> patch;
            for (int r = cy - 3; r <= cy + 3; ++r) {
                const uint8_t* row =
                    f.colour.data() + (static_cast<size_t>(r) * f.cols + cx - 3) * 3;
                patch.insert(patch.end(), row, row + 7 * 3);
            }
            uint8_t colourClass = 255;
            ASSERT_EQ(GetImageColorCMYK(patch.data(), 7, 7, &colourClass), 0);
            EXPECT_EQ(colourClass, expected[k])
                << "entry " << k << ", " << c.pixelsPerUnit << " at " << c.degrees;
        }
    }
}

// Restriction flag 1 measures no scale: the library's symbol scale keeps its earlier value.
TEST_F(MarkerLocation, RelaxedSearchKeepsTheSymbolScale) {
    const RenderedStamp stamp = kit_.render(2);
    int& symbolScale = vexel::libraryState().symbolScalePerMille;
    const int saved = symbolScale;
    symbolScale = 777;
    const Found relaxed = findMarkers(stamp.picture, 11);
    EXPECT_EQ(relaxed.result, 0) << describe(relaxed);
    EXPECT_EQ(relaxed.scale, 777);
    const Found measured = findMarkers(stamp.picture, 21);
    EXPECT_EQ(measured.result, 0) << describe(measured);
    EXPECT_EQ(measured.scale, 1000);
    symbolScale = saved;
}

// With debug on the steps leave their images in the current folder, counted from 0 again on
// every run; with debug off nothing is written.
TEST_F(MarkerLocation, DebugDumps) {
    namespace fs = std::filesystem;
    const RenderedStamp stamp = kit_.render(2);
    const fs::path previous = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("marker-dumps-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    const Picture& p = stamp.picture;
    std::vector<uint8_t> out(static_cast<size_t>(2 * p.rows + 48) * (2 * p.cols + 48));
    int rows, cols, m[8], scale;
    uint8_t ambiguity;
    auto run = [&](int debug) {
        return ZJ_ImageProcessFindMarkers(p.rows, p.cols, 1, 2, debug, p.pixels.data(), out.data(),
                                          nullptr, &rows, &cols, &m[0], &m[1], &m[2], &m[3], &m[4],
                                          &m[5], &m[6], &m[7], &ambiguity, &scale);
    };
    EXPECT_EQ(run(0), 0);
    EXPECT_TRUE(fs::is_empty(dir));
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename());
        return found;
    };
    EXPECT_EQ(run(1), 0);
    const std::set<std::string> first = names();
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(names(), first);
    const std::string asPassed = "FindMarker_AsPassed-" + std::to_string(p.cols) + "(" +
                                 std::to_string(p.cols) + ")x" + std::to_string(p.rows) + ".raw";
    for (const std::string& name :
         {asPassed, std::string("gamma-optimized.raw"), std::string("orientsymbol.raw"),
          std::string("findmarkersnew_quadrant0_symbol10x10.raw"),
          std::string("ftmarkers_quadrant3_symbol40x40.raw"),
          "sharpened-" + std::to_string(cols) + "x" + std::to_string(rows) + ".raw"}) {
        EXPECT_TRUE(first.count(name)) << name;
    }
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const std::string& n) { return n.starts_with("doubled_"); }),
              1);
    EXPECT_EQ(fs::file_size(dir / asPassed), static_cast<uintmax_t>(p.rows) * p.cols);
    fs::current_path(previous);
    fs::remove_all(dir);
}

}  // namespace

#endif

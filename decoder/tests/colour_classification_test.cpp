/*
 * Checks the path from RGB pixels to an ink class: conversion to HSL, the test that sets paper
 * aside, the match against reference colours, the vote over a patch and the symbol colour index.
 * Classes are positions in the reference table: 3 cyan, 4 magenta, 5 yellow, 6 black; 8 is paper
 * and also the answer when nothing matches. The table is state of the whole library, so a test
 * that changes it has to put the old one back, through the fixture or by hand. The last tests
 * cover refusals in patch means, calibration and crops.
 */
#include "colour_classification.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "colour_calibration.h"
#include "geometry.h"
#include "library_state.h"
#include "vexeldec.h"

namespace {

using vexel::HslColour;
using vexel::RgbTriplet;

// Sets the reference table for a test and puts the previous one back afterwards.
class ReferenceTable : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = table();
        // Entries not set below stay zero, whatever an earlier calibration left in them.
        table() = {};
        table()[3] = vexel::rgbToHsl(0, 255, 255);  // cyan
        table()[4] = vexel::rgbToHsl(255, 0, 255);  // magenta
        table()[5] = vexel::rgbToHsl(255, 255, 0);  // yellow
        table()[6] = vexel::rgbToHsl(0, 0, 0);      // black
        // Moves the black entry from lightness 0 to 0.2. The pixel (5, 5, 5) used below has a
        // lightness of about 0.02 and must still class as black.
        table()[6].lightness += 0.2;
        table()[8] = vexel::rgbToHsl(255, 255, 255);  // paper
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so tests on this fixture
    // may use ASSERT without leaking their table.
    void TearDown() override { table() = saved_; }
    // Returns the live table by reference; GetImageColorCMYK takes no table argument and depends
    // on what is written here.
    static std::array<HslColour, 9>& table() { return vexel::libraryState().colourReference; }

    // Packs the pixels as r, g, b bytes without row padding, so a caller's width times height must
    // equal the number of pixels listed.
    static std::vector<uint8_t> patch(std::initializer_list<RgbTriplet> pixels) {
        std::vector<uint8_t> bytes;
        for (const RgbTriplet& p : pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b});
        return bytes;
    }

  private:
    std::array<HslColour, 9> saved_;
};

TEST(RgbToHsl, PrimaryAndMixedColours) {
    struct Case {
        RgbTriplet rgb;
        double h, s, l;
    };
    // Hue is in degrees, saturation and lightness run from 0 to 1, and greys have hue 0. For (64,
    // 32, 96) the extremes are 96 and 32: lightness (96 + 32) / 2 / 255 = 64 / 255, saturation 64
    // / 128 = 0.5, and hue 240 + 60 * (64 - 32) / 64 = 270.
    const Case cases[] = {
        {{255, 0, 0}, 0, 1, 0.5},
        {{0, 255, 0}, 120, 1, 0.5},
        {{0, 0, 255}, 240, 1, 0.5},
        {{0, 255, 255}, 180, 1, 0.5},
        {{255, 0, 255}, 300, 1, 0.5},
        {{255, 255, 0}, 60, 1, 0.5},
        {{255, 255, 255}, 0, 0, 1},
        {{0, 0, 0}, 0, 0, 0},
        {{128, 128, 128}, 0, 0, 128 / 255.0},
        {{255, 128, 0}, 30.1176, 1, 0.5},
        {{64, 32, 96}, 270, 0.5, 64 / 255.0},
    };
    for (const Case& c : cases) {
        const HslColour hsl = vexel::rgbToHsl(c.rgb.r, c.rgb.g, c.rgb.b);
        EXPECT_NEAR(hsl.hue, c.h, 1e-3)
            << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_NEAR(hsl.saturation, c.s, 1e-3);
        EXPECT_NEAR(hsl.lightness, c.l, 1e-3);
    }
    const uint8_t pixel[3] = {1, 2, 3};
    HslColour out[1];
    // A pixel count of 0 is refused with 1, just as a null input is.
    EXPECT_EQ(vexel::rgbBufferToHsl(0, pixel, out), 1);
    EXPECT_EQ(vexel::rgbBufferToHsl(1, nullptr, out), 1);
    EXPECT_EQ(vexel::rgbBufferToHsl(1, pixel, out), 0);
}

TEST_F(ReferenceTable, PixelClasses) {
    struct Case {
        const char* what;
        RgbTriplet rgb;
        uint8_t expected;
    };
    // Red has hue 0, and its nearest references, yellow at 60 and magenta at 300, are both 60
    // degrees away; that must be too far to match, hence class 8.
    const Case cases[] = {
        {"cyan", {10, 240, 240}, 3},
        {"magenta", {240, 10, 240}, 4},
        {"yellow", {240, 240, 10}, 5},
        {"black", {5, 5, 5}, 6},
        {"red matches no hue", {240, 10, 10}, 8},
        {"light magenta", {240, 100, 240}, 4},
    };
    for (const Case& c : cases) {
        const HslColour hsl = vexel::rgbToHsl(c.rgb.r, c.rgb.g, c.rgb.b);
        // Black has saturation 0 and must pass here too: the call separates ink from paper, not
        // coloured from grey.
        EXPECT_TRUE(vexel::isChromatic(hsl, table()[8])) << c.what;
        EXPECT_EQ(vexel::classifyHueMode7(hsl, table()), c.expected) << c.what;
        EXPECT_EQ(vexel::classifyHueMode8(hsl, table()), c.expected) << c.what;
    }
    // Paper is skipped before classification; a light pixel of 60 % saturation is not.
    EXPECT_FALSE(vexel::isChromatic(vexel::rgbToHsl(255, 255, 255), table()[8]));
    EXPECT_TRUE(vexel::isChromatic(HslColour{300, 0.6, 0.9}, table()[8]));
    EXPECT_FALSE(vexel::isChromatic(HslColour{300, 0.59, 0.9}, table()[8]));
    // At lightness 0.7 a saturation of 0.1 is enough, while at 0.9 it has to reach 0.6.
    EXPECT_TRUE(vexel::isChromatic(HslColour{300, 0.1, 0.7}, table()[8]));
    // Within the tolerances of the black entry, black wins even over an exact hue.
    table()[6] = table()[4];
    EXPECT_EQ(vexel::classifyHueMode7(vexel::rgbToHsl(255, 0, 255), table()), 6);
}

TEST_F(ReferenceTable, MajorityOfAPatch) {
    const RgbTriplet cyan{0, 255, 255}, yellow{255, 255, 0}, paper{255, 255, 255}, red{255, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> rgb;
        int width, height;
        uint8_t expected;
    };
    // The first patch holds three cyan and three paper pixels, and cyan must win. In the second,
    // two yellow (5) and two cyan (3) pixels tie, which gives 3.
    const Case cases[] = {
        {"cyan on paper", patch({paper, cyan, paper, cyan, cyan, paper}), 3, 2, 3},
        {"a tie goes to the lower class", patch({yellow, cyan, yellow, cyan}), 2, 2, 3},
        {"paper only", patch({paper, paper, paper, paper}), 2, 2, 8},
        {"no reference hue", patch({red, red, red, red}), 2, 2, 8},
    };
    for (const Case& c : cases) {
        // No case expects 255, so a call that returns 0 without writing a class is caught.
        uint8_t colourClass = 255;
        ASSERT_EQ(GetImageColorCMYK(c.rgb.data(), c.width, c.height, &colourClass), 0) << c.what;
        EXPECT_EQ(colourClass, c.expected) << c.what;
        colourClass = 255;
        // This function takes the height first and the width after the pixels, the reverse of
        // GetImageColorCMYK.
        ASSERT_EQ(vexel::getImageColorIndex8(c.height, c.rgb.data(), c.width, &colourClass), 0);
        EXPECT_EQ(colourClass, c.expected) << c.what;
    }
    uint8_t colourClass = 0;
    const auto one = patch({cyan});
    EXPECT_EQ(GetImageColorCMYK(nullptr, 1, 1, &colourClass), 1);
    EXPECT_EQ(GetImageColorCMYK(one.data(), 0, 1, &colourClass), 1);
    EXPECT_EQ(GetImageColorCMYK(one.data(), 1, -1, &colourClass), 1);
}

TEST_F(ReferenceTable, SymbolColourIndex) {
    const RgbTriplet cyan{0, 255, 255}, magenta{255, 0, 255}, yellow{255, 255, 0}, black{0, 0, 0},
        paper{255, 255, 255};
    struct Case {
        RgbTriplet colour;
        uint8_t codeType;
        int result;
        uint8_t index;  // 99: unchanged
    };
    // Code type 7 counts the inks from 0, so the index is the class minus 3 (yellow: 5 - 3 = 2);
    // code type 8 uses the class itself. Paper gives result 3 and code type 6 gives result 1, both
    // leaving the index untouched.
    const Case cases[] = {
        {cyan, 7, 0, 0},   {magenta, 7, 0, 1}, {yellow, 7, 0, 2}, {black, 7, 0, 3},
        {cyan, 8, 0, 3},   {magenta, 8, 0, 4}, {yellow, 8, 0, 5}, {black, 8, 0, 6},
        {paper, 7, 3, 99}, {paper, 8, 3, 99},  {cyan, 6, 1, 99},
    };
    for (const Case& c : cases) {
        const auto cell = patch({c.colour, c.colour, c.colour, c.colour});
        uint8_t index = 99;
        EXPECT_EQ(ZJ_GetSymbolColorIndex(cell.data(), 2, 2, c.codeType, &index), c.result);
        EXPECT_EQ(index, c.index);
    }
    const std::vector<uint8_t> thin(12 * 3, 0);
    uint8_t index = 99;
    // A cell only one pixel across is refused, although the 36 bytes do cover its 12 pixels.
    EXPECT_EQ(ZJ_GetSymbolColorIndex(thin.data(), 1, 12, 7, &index), 1);
    // Null pointers give -1 here, whereas GetImageColorCMYK returns 1 for a null image.
    EXPECT_EQ(ZJ_GetSymbolColorIndex(nullptr, 2, 2, 7, &index), -1);
    EXPECT_EQ(ZJ_GetSymbolColorIndex(thin.data(), 2, 2, 7, nullptr), -1);
}

// The zero table at load classifies nothing.
TEST(ColourClasses, ZeroTableGivesNoColour) {
    // Without the fixture the table is restored by hand on the last line. Keep to EXPECT in
    // between: a failed ASSERT would return early and leave the zero table to later tests.
    const auto saved = vexel::libraryState().colourReference;
    vexel::libraryState().colourReference = {};
    const std::vector<uint8_t> cyan = {0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255};
    uint8_t colourClass = 0;
    EXPECT_EQ(GetImageColorCMYK(cyan.data(), 2, 2, &colourClass), 0);
    EXPECT_EQ(colourClass, 8);
    vexel::libraryState().colourReference = saved;
}

TEST(PatchMean, StaysInsideTheImage) {
    constexpr int kWidth = 20, kRows = 15;
    std::vector<uint8_t> rgb(kWidth * kRows * 3);
    // Each red byte is 90 while green and blue stay below 7, so a mean red other than 90 reveals
    // swapped channels or a misaligned read.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i % 3 == 0 ? 90 : i % 7);
    struct Case {
        int x, y, result;
    };
    // The accepted centres keep 4 pixels clear on each side: x from 4 to 15 in 20 columns (15 + 4
    // = 19, the last one), y from 4 to 10 in 15 rows. One step further gives 2.
    for (const Case c : {Case{4, 4, 0}, Case{3, 4, 2}, Case{4, 3, 2}, Case{15, 10, 0},
                         Case{16, 10, 2}, Case{15, 11, 2}}) {
        RgbTriplet mean;
        EXPECT_EQ(vexel::patchMeanRGB(rgb.data(), kWidth, kRows, c.x, c.y, &mean), c.result)
            << c.x << "," << c.y;
        if (c.result == 0) {
            EXPECT_EQ(mean.r, 90);
        }
    }
    RgbTriplet mean;
    EXPECT_EQ(vexel::patchMeanRGB(nullptr, kWidth, kRows, 4, 4, &mean), 1);
}

// Markers whose calibration patches would lie below the image: the calibration is refused and
// the table keeps its values.
TEST(Calibration, PatchesOutsideTheImageAreRefused) {
    constexpr int kWidth = 500, kRows = 60;
    std::vector<uint8_t> rgb(kWidth * kRows * 3, 200);
    const auto saved = vexel::libraryState().colourReference;
    // A marker value: if the refused calibration wrote to this entry, the check for 123 below
    // would fail.
    vexel::libraryState().colourReference[5].hue = 123;
    const vexel::MarkerSet inside = {{{10, 10}, {490, 10}, {490, 40}, {10, 40}}};
    // 16 rows above y = 75 the 9 x 9 patches reach row 63.
    const vexel::MarkerSet tooLow = {{{10, 10}, {490, 10}, {490, 75}, {10, 75}}};
    std::array<RgbTriplet, 9> patches;
    EXPECT_EQ(vexel::sampleCalibrationPatches(rgb.data(), &inside, kWidth, kRows, &patches), 0);
    EXPECT_EQ(vexel::sampleCalibrationPatches(rgb.data(), &tooLow, kWidth, kRows, &patches), 5);
    // The sampling failure, 5 in the call above, comes out of the calibration as 2.
    EXPECT_EQ(vexel::calibrateColours(rgb.data(), kWidth * 3, kRows, &tooLow, nullptr), 2);
    EXPECT_EQ(vexel::libraryState().colourReference[5].hue, 123);
    // The second argument is the row length in bytes, not pixels; 1501 is not a multiple of 3 and
    // is refused.
    EXPECT_EQ(vexel::calibrateColours(rgb.data(), kWidth * 3 + 1, kRows, &inside, nullptr), 3);
    EXPECT_EQ(vexel::calibrateColours(nullptr, kWidth * 3, kRows, &inside, nullptr), 1);
    vexel::libraryState().colourReference = saved;
}

TEST(Crops, NegativeStartsAreRefused) {
    std::vector<uint8_t> image(30 * 30 * 3, 1), out(30 * 30 * 3);
    EXPECT_EQ(vexel::cropGray(image.data(), 30, 30, -1, 0, 10, 10, out.data()), 3);
    EXPECT_EQ(vexel::cropGray(image.data(), 30, 30, 0, -1, 10, 10, out.data()), 3);
    EXPECT_EQ(vexel::cropRGB(image.data(), 30, 30, -1, 0, 10, 10, out.data()), 3);
    EXPECT_EQ(vexel::cropRGB(image.data(), 30, 30, 0, -2, 10, 10, out.data()), 3);
    // The same size from 0, 0 succeeds, so the cropGray refusals above are due to the start alone.
    EXPECT_EQ(vexel::cropGray(image.data(), 30, 30, 0, 0, 10, 10, out.data()), 0);
}

}  // namespace

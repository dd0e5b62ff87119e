/*
 * Checks how colour pictures become grey bytes, from a single pixel up to a whole image with a
 * white margin. Hand-computed values pin the one-pixel function first. That function then serves
 * as the reference for whole images, and converting an already padded picture serves as the
 * reference for the combined pad-and-convert call. Modes 0 to 8 convert; for higher numbers the
 * one-pixel function throws, while the image functions return the caller's fill value.
 */
#include <gtest/gtest.h>

#include <random>

#include "vexel/bitmap/Bitmap.h"

namespace {

using vexel::platform::Bitmap;
using vexel::platform::GreyChannelMode;
using vexel::platform::GreyImage;
using vexel::platform::GreyValue;
using vexel::platform::PaddedGreyImage;
using vexel::platform::PixelFormat;
using vexel::platform::Rgb;

// Lets the tests loop over modes by number and also pass numbers above 8, which name no
// conversion.
GreyChannelMode Mode(int m) { return static_cast<GreyChannelMode>(m); }

// Modes 0 to 2 take green, blue and red alone. Mode 3 is the mean, 350 / 3 cut to 116. Mode 4
// weighs 0.11 R + 0.59 G + 0.30 B = 22 + 59 + 15 = 96, and mode 5 weighs 0.1 R + 0.7 G + 0.2 B =
// 20 + 70 + 10 = 100. Modes 6 to 8 average two channels: B with G, B with R, and G with R.
TEST(GreyConversion, EveryModeOnOnePixel) {
    // R = 200, G = 100, B = 50.
    const uint8_t expected[9] = {100, 50, 200, 116, 96, 100, 75, 125, 150};
    for (int mode = 0; mode <= 8; ++mode) {
        EXPECT_EQ(GreyValue(Mode(mode), {200, 100, 50}), expected[mode]) << "mode " << mode;
    }
}

TEST(GreyConversion, WeightedSumsRoundHalvesToEvenAndDivisionsTruncate) {
    struct Case {
        int mode;
        Rgb colour;
        uint8_t grey;
    };
    // The trailing numbers are the exact results before rounding. In modes 4 and 5 a half goes to
    // the even neighbour: 4.5 gives 4 but 7.5 gives 8. The integer divisions of modes 3 and 6 to 8
    // drop the fraction instead, so 764 / 3 gives 254 and 255 / 2 gives 127. Swapping the two
    // rules would change these greys.
    const Case cases[] = {
        {4, {0, 0, 5}, 2},                                 // 1.5
        {4, {0, 0, 15}, 4},                                // 4.5
        {4, {0, 0, 25}, 8},                                // 7.5
        {4, {50, 0, 0}, 6},                                // 5.5
        {4, {0, 0, 1}, 0},                                 // 0.3
        {4, {0, 1, 0}, 1},                                 // 0.59
        {4, {255, 255, 255}, 255}, {5, {5, 0, 0}, 0},      // 0.5
        {5, {15, 0, 0}, 2},                                // 1.5
        {5, {0, 0, 5}, 1},                                 // 1.0
        {5, {0, 1, 0}, 1},                                 // 0.7
        {5, {255, 255, 255}, 255}, {3, {1, 1, 0}, 0},      // 2 / 3
        {3, {255, 255, 254}, 254}, {6, {0, 255, 0}, 127},  // (B + G) / 2
        {7, {1, 0, 0}, 0},                                 // (B + R) / 2
        {8, {0, 3, 0}, 1},                                 // (G + R) / 2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GreyValue(Mode(c.mode), c.colour), c.grey)
            << "mode " << c.mode << " " << int(c.colour.r) << "," << int(c.colour.g) << ","
            << int(c.colour.b);
    }
    // The one-pixel function has no fill value to fall back on, so an unknown mode is an error
    // here, unlike for whole images in the next test.
    EXPECT_THROW(GreyValue(Mode(9), {}), std::invalid_argument);
}

TEST(GreyConversion, ModesAbove8LeaveTheFillValue) {
    const Bitmap picture(5, 3, PixelFormat::Bgra32, {10, 20, 30});
    // Two different fills are tried, so the result must come from the argument and not from a
    // constant or the picture's colour.
    for (const int mode : {9, 10, 200, 255}) {
        EXPECT_EQ(GreyImage(picture, Mode(mode), 0), std::vector<uint8_t>(15, 0));
        EXPECT_EQ(GreyImage(picture, Mode(mode), 255), std::vector<uint8_t>(15, 255));
    }
}

TEST(GreyConversion, ImageIsRowMajorWithStrideEqualToTheWidth) {
    for (const PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Bgra32}) {
        // No colour is given, so the background is white, which is where the 255s in the expected
        // rows come from.
        Bitmap picture(3, 2, format);
        picture.SetPixel(2, 0, {1, 2, 3});
        picture.SetPixel(0, 1, {4, 5, 6});
        // Output index is y * width + x: pixel (2, 0) lands at 2 and pixel (0, 1) at 3. The source
        // rows are 9 or 12 bytes long, so a source stride carried over to the output would
        // misplace the second row.
        EXPECT_EQ(GreyImage(picture, GreyChannelMode::Red, 0),
                  (std::vector<uint8_t>{255, 255, 1, 4, 255, 255}));
        EXPECT_EQ(GreyImage(picture, GreyChannelMode::Blue, 0),
                  (std::vector<uint8_t>{255, 255, 3, 6, 255, 255}));
    }
}

TEST(GreyConversion, GreyPicturesKeepTheirLevelsInEveryMode) {
    // One pixel for each possible level. With R = G = B = g, the weights of modes 4 and 5 sum to 1
    // and the averages divide out, so g must come back unchanged.
    Bitmap picture(256, 1, PixelFormat::Grey8);
    std::vector<uint8_t> levels(256);
    for (int x = 0; x < 256; ++x) {
        const auto g = static_cast<uint8_t>(x);
        picture.SetPixel(x, 0, {g, g, g});
        levels[x] = g;
    }
    for (int mode = 0; mode <= 8; ++mode) {
        EXPECT_EQ(GreyImage(picture, Mode(mode), 0), levels) << "mode " << mode;
    }
}

// Odd sizes and every kind of colour, against the one-pixel conversion.
Bitmap RandomPicture(int width, int height, PixelFormat format, unsigned seed) {
    Bitmap picture(width, height, format);
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    // The casts keep the low eight bits of each draw. Braced initialisers are evaluated left to
    // right, so the order in which red, green and blue are drawn is fixed too.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y,
                             {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                              static_cast<uint8_t>(rng())});
    return picture;
}

// The slow reference: it reads through PixelAt, so it does not depend on the stored format. Modes
// above 8 must bypass GreyValue, which would throw.
std::vector<uint8_t> PixelByPixelGrey(const Bitmap& picture, int mode, uint8_t unconverted) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            grey.push_back(mode > 8 ? unconverted : GreyValue(Mode(mode), picture.PixelAt(x, y)));
    return grey;
}

TEST(GreyConversion, WholeImagesMatchThePixelByPixelConversionInEveryFormatAndMode) {
    const PixelFormat formats[] = {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgra32};
    for (const PixelFormat format : formats) {
        for (const auto& [width, height] : {std::pair{37, 11}, std::pair{1, 9}, std::pair{13, 1}}) {
            const Bitmap picture = RandomPicture(width, height, format, 17u * width + height);
            // Modes 9 and 10 are included so that the fill path is compared as well as the
            // conversions.
            for (int mode = 0; mode <= 10; ++mode) {
                SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", "
                                                << width << " x " << height << ", mode " << mode);
                EXPECT_EQ(GreyImage(picture, Mode(mode), 7), PixelByPixelGrey(picture, mode, 7));
                for (const int margin : {0, 1, 10}) {
                    // Padding first and converting afterwards defines the right answer. In modes
                    // above 8 this means that the margin holds the fill value 7 too, not white.
                    // Margin 0 must give the plain image.
                    const std::vector<uint8_t> expected =
                        GreyImage(picture.Padded(margin), Mode(mode), 7);
                    EXPECT_EQ(PaddedGreyImage(picture, margin, Mode(mode), 7), expected)
                        << "margin " << margin;
                    // A buffer that held a larger image before keeps none of its bytes.
                    std::vector<uint8_t> reused(4000, 99);
                    // The largest padded image here is 57 x 31 = 1767 bytes, so the 4000-byte
                    // buffer has to shrink each time. Comparing whole vectors checks the length as
                    // well as the bytes.
                    PaddedGreyImage(picture, margin, Mode(mode), 7, reused);
                    EXPECT_EQ(reused, expected) << "margin " << margin;
                }
            }
        }
    }
}

TEST(GreyConversion, PaddedImagesOfEmptyAndOversizedPictures) {
    // A picture without pixels still gets its margin: 0 x 3 with margin 2 becomes 4 x 7 white
    // bytes, not the fill value 0, because the mode is a valid one.
    EXPECT_EQ(PaddedGreyImage(Bitmap(0, 3, PixelFormat::Grey8), 2, GreyChannelMode::Green, 0),
              std::vector<uint8_t>(4 * 7, 255));
    EXPECT_EQ(PaddedGreyImage(Bitmap(), 1, GreyChannelMode::Red, 0), std::vector<uint8_t>(4, 255));
    // One below the longest side allowed: a margin of 1 adds two columns and makes the width one
    // too large. Both ways of padding must refuse it alike.
    const Bitmap wide(vexel::platform::kMaxBitmapSide - 1, 1, PixelFormat::Grey8);
    EXPECT_THROW(PaddedGreyImage(wide, 1, GreyChannelMode::Green, 0), vexel::platform::BitmapError);
    EXPECT_THROW(wide.Padded(1), vexel::platform::BitmapError);
    EXPECT_THROW(PaddedGreyImage(wide, -1, GreyChannelMode::Green, 0),
                 vexel::platform::BitmapError);
}

}  // namespace

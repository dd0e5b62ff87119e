/*
 * Checks the in-memory picture type on its own, with no files involved. The tests cover the sizes
 * it accepts, the byte layout of its three formats, bounds checks, conversion, padding, cropping
 * and turning. Most geometry tests build a numbered picture, apply one operation, and compare
 * pixels with the source through coordinates worked out by hand. Each test makes its own pictures,
 * so they share no state and can run in any order.
 */
#include "vexel/bitmap/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vexel::platform::Bitmap;
using vexel::platform::BitmapError;
using vexel::platform::PixelFormat;
using vexel::platform::Rgb;

constexpr PixelFormat kFormats[] = {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Bgra32};

// Each pixel a different grey, so any misplaced pixel shows in every format.
Bitmap Numbered(int width, int height, PixelFormat format) {
    // The value is cut to eight bits, so numbers repeat after 256 pixels. In a 400 x 30 picture
    // the last pixel is 12000, stored as 224. A slip of one column still changes the value by 1
    // and a slip of one row by 144 (400 - 256), so small misplacements show. Starting at 1 keeps
    // the small pictures free of 0, and they stay well below the 255 of white.
    Bitmap picture(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<uint8_t>(y * width + x + 1);
            picture.SetPixel(x, y, {v, v, v});
        }
    }
    return picture;
}

TEST(Bitmap, SizesAreCheckedBeforeAnythingIsAllocated) {
    struct Case {
        int width, height;
        bool accepted;
    };
    // Zero sides are legal and give an empty picture, while negative sides are refused. 65535 is
    // the longest side accepted here. The pair 16385 x 16384 has two legal sides but 268,451,840
    // pixels, just over 2^28, so it is the pixel count that refuses it.
    const Case cases[] = {{0, 0, true},         {0, 10, true},     {65535, 1, true},
                          {1, 65535, true},     {-1, 5, false},    {5, -1, false},
                          {65536, 1, false},    {1, 65536, false}, {16385, 16384, false},
                          {65535, 65535, false}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (c.accepted) {
            const Bitmap picture(c.width, c.height, PixelFormat::Grey8);
            EXPECT_EQ(picture.Width(), c.width) << what;
            EXPECT_EQ(picture.Empty(), c.width == 0 || c.height == 0) << what;
        } else {
            // The exception type matters: a std::bad_alloc from trying to reserve about 4 GB for
            // 65535 x 65535 would fail this check.
            EXPECT_THROW(Bitmap(c.width, c.height, PixelFormat::Grey8), BitmapError) << what;
        }
    }
}

TEST(Bitmap, PixelLayoutOfEachFormat) {
    const Rgb colour{200, 100, 50};
    Bitmap rgb(2, 1, PixelFormat::Rgb24, colour);
    EXPECT_EQ(rgb.Stride(), 6u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<uint8_t>(rgb.ScanLine(0).begin(), rgb.ScanLine(0).end())),
              (std::vector<uint8_t>{200, 100, 50, 200, 100, 50}));

    Bitmap bgra(1, 1, PixelFormat::Bgra32, colour);
    uint32_t p = 0;
    // Copying into an integer avoids an aliasing or alignment problem. On a little-endian machine
    // the bytes 50, 100, 200, 255 read as 0xFFC86432, which is what the shifts below take apart.
    std::memcpy(&p, bgra.ScanLine(0).data(), 4);
    EXPECT_EQ(p & 0xFF, 50u) << "blue in bits 0-7";
    EXPECT_EQ((p >> 8) & 0xFF, 100u) << "green in bits 8-15";
    EXPECT_EQ((p >> 16) & 0xFF, 200u) << "red in bits 16-23";
    // The fill colour has no alpha of its own, so the constructor must make the pixel opaque.
    EXPECT_EQ(p >> 24, 255u);

    Bitmap grey(3, 2, PixelFormat::Grey8, {7, 7, 7});
    // Three one-byte pixels give a stride of 3: rows are not rounded up to a multiple of four.
    EXPECT_EQ(grey.Stride(), 3u);
    EXPECT_EQ(grey.PixelAt(2, 1), (Rgb{7, 7, 7}));
}

TEST(Bitmap, AccessOutsideThePictureThrows) {
    // Valid rows are 0 to 2 and valid columns 0 to 3, so the calls below step just past an edge. A
    // default picture has no rows, which makes even row 0 invalid.
    Bitmap picture(4, 3, PixelFormat::Rgb24);
    EXPECT_THROW(picture.ScanLine(3), std::out_of_range);
    EXPECT_THROW(picture.ScanLine(-1), std::out_of_range);
    EXPECT_THROW(picture.PixelAt(4, 0), std::out_of_range);
    EXPECT_THROW(picture.PixelAt(0, -1), std::out_of_range);
    EXPECT_THROW(picture.SetPixel(-1, 0, {}), std::out_of_range);
    EXPECT_THROW(Bitmap().ScanLine(0), std::out_of_range);
}

TEST(Bitmap, ConversionsBetweenFormats) {
    struct Case {
        PixelFormat from, to;
        Rgb in, out;
    };
    const Case cases[] = {
        {PixelFormat::Rgb24, PixelFormat::Bgra32, {200, 100, 50}, {200, 100, 50}},
        {PixelFormat::Bgra32, PixelFormat::Rgb24, {1, 2, 3}, {1, 2, 3}},
        // (299 x 200 + 587 x 100 + 114 x 50) / 1000 = 124.2
        {PixelFormat::Rgb24, PixelFormat::Grey8, {200, 100, 50}, {124, 124, 124}},
        {PixelFormat::Bgra32, PixelFormat::Grey8, {255, 255, 255}, {255, 255, 255}},
        {PixelFormat::Bgra32, PixelFormat::Grey8, {0, 0, 0}, {0, 0, 0}},
        {PixelFormat::Grey8, PixelFormat::Bgra32, {77, 77, 77}, {77, 77, 77}},
        {PixelFormat::Grey8, PixelFormat::Rgb24, {77, 77, 77}, {77, 77, 77}},
    };
    for (const auto& c : cases) {
        Bitmap picture(3, 2, c.from, c.in);
        picture.Convert(c.to);
        EXPECT_EQ(picture.Format(), c.to);
        EXPECT_EQ(picture.Width(), 3);
        EXPECT_EQ(picture.Height(), 2);
        // The last pixel of the second row is read, so a conversion that stops early or steps by
        // the wrong stride shows up.
        EXPECT_EQ(picture.PixelAt(2, 1), c.out) << int(c.in.r) << " " << int(c.in.g);
    }
    // Converted returns a new picture, where Convert above changes the picture in place. Byte 3 of
    // a Bgra32 pixel is its alpha, which an Rgb24 source cannot supply.
    const Bitmap made = Bitmap(1, 1, PixelFormat::Rgb24).Converted(PixelFormat::Bgra32);
    EXPECT_EQ(made.ScanLine(0)[3], 255) << "alpha of a converted picture";
}

TEST(Bitmap, PaddingThenCropCutsTheTagRectangle) {
    // A 400 x 30 picture is searched padded to 420 x 50; a box (15, 12)-(395, 40) of the padded
    // picture cuts 380 x 28 pixels, starting at (5, 2) of the original.
    for (const PixelFormat format : kFormats) {
        const Bitmap original = Numbered(400, 30, format);
        const Bitmap padded = original.Padded(10);
        // These are fatal checks because the reads below use fixed coordinates that only exist if
        // the size is right.
        ASSERT_EQ(padded.Width(), 420);
        ASSERT_EQ(padded.Height(), 50);
        EXPECT_EQ(padded.PixelAt(0, 0), vexel::platform::kWhite);
        EXPECT_EQ(padded.PixelAt(419, 49), vexel::platform::kWhite);
        EXPECT_EQ(padded.PixelAt(10, 10), original.PixelAt(0, 0));
        // A margin of 10 moves each pixel by 10 both ways, so the last one, (399, 29), lands on
        // (409, 39).
        EXPECT_EQ(padded.PixelAt(409, 39), original.PixelAt(399, 29));

        const Bitmap cut = padded.Crop(15, 12, 395 - 15, 40 - 12);
        ASSERT_EQ(cut.Width(), 380);
        ASSERT_EQ(cut.Height(), 28);
        EXPECT_EQ(cut.Format(), format);
        // Steps of 9 and 37 sample 44 pixels, including the first and last rows, instead of
        // comparing all 10,640 in each format.
        for (int y = 0; y < 28; y += 9) {
            for (int x = 0; x < 380; x += 37) {
                EXPECT_EQ(cut.PixelAt(x, y), original.PixelAt(x + 5, y + 2)) << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, CropBeyondThePictureLeavesWhite) {
    const Bitmap picture = Numbered(4, 3, PixelFormat::Rgb24);
    struct Case {
        int left, top, width, height;
    };
    // The boxes in turn surround the picture, overlap its lower right corner, miss it to the lower
    // right, miss it on the left, have no width, and start close to the largest int. For {3, 2, 4,
    // 4} only the cut's pixel (0, 0) comes from the picture, at (3, 2); the other 15 are white.
    const Case cases[] = {{-2, -1, 8, 5}, {3, 2, 4, 4}, {10, 10, 2, 2},
                          {-5, 0, 3, 3},  {0, 0, 0, 3}, {2147483600, 2147483600, 3, 3}};
    for (const auto& c : cases) {
        const Bitmap cut = picture.Crop(c.left, c.top, c.width, c.height);
        ASSERT_EQ(cut.Width(), c.width);
        ASSERT_EQ(cut.Height(), c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The sum is made in 64 bits so that a huge offset cannot overflow, and is
                // narrowed to int only once it is known to lie inside the picture.
                const int64_t sx = int64_t{x} + c.left, sy = int64_t{y} + c.top;
                const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                EXPECT_EQ(cut.PixelAt(x, y),
                          inside ? picture.PixelAt(int(sx), int(sy)) : vexel::platform::kWhite);
            }
        }
    }
    EXPECT_THROW(picture.Crop(0, 0, -1, 2), BitmapError);
    EXPECT_THROW(picture.Padded(-1), BitmapError);
}

TEST(Bitmap, TurnBy180Degrees) {
    for (const PixelFormat format : kFormats) {
        // Odd heights have a middle row that must be reversed within itself, and 5 x 5 also has a
        // centre pixel that stays put. In the 3 x 2 picture, pixel (0, 0) moves to (2, 1). The 0 x
        // 3 picture only shows that an empty one can be turned.
        for (const auto& [width, height] : {std::pair{3, 2}, {5, 5}, {1, 4}, {6, 1}, {0, 3}}) {
            const Bitmap original = Numbered(width, height, format);
            Bitmap turned = original;
            turned.Turn180();
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    EXPECT_EQ(turned.PixelAt(width - 1 - x, height - 1 - y),
                              original.PixelAt(x, y));
                }
            }
            // Two turns must give back the original. A plain mirror would pass this too, so the
            // pixel loop above is what proves the turn.
            turned.Turn180();
            EXPECT_EQ(turned, original);
        }
    }
}

}  // namespace

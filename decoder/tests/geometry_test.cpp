/*
 * Checks the operations that move pixels or regroup them: turns, mirroring, cropping, pasting and
 * the splitting and merging of colour planes. Small arrays carry results worked out by hand, while
 * seeded random images are tested through properties, such as a turn and its opposite cancelling
 * out. Further tests compare one thread with many, and the results with those of ImageMagick's
 * convert, where that program is installed.
 */
#include "geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "colour_planes.h"
#include "grey_levels.h"
#include "histogram.h"
#include "image_test_support.h"
#include "imagemagick_peer.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::GreyImage;
using vexel::test::onOneThreadAndMany;
using vexel::test::randomBytes;

TEST(RotateImage, QuarterAndHalfTurns) {
    struct Case {
        Bytes image;
        int rows, columns, angle;
        Bytes expected;
    };
    const Bytes twoByThree{1, 2, 3, 4, 5, 6};
    const Bytes threeByThree{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // An angle of 90 turns counter-clockwise: rows 1 2 3 and 4 5 6 become 3 6, 2 5 and 1 4, the
    // last column ending up as the first row. The buffer is rewritten in place and the sizes go in
    // by value, so after a quarter turn the caller has to exchange rows and columns itself.
    const Case cases[] = {
        {twoByThree, 2, 3, 90, {3, 6, 2, 5, 1, 4}},
        {twoByThree, 2, 3, 270, {4, 1, 5, 2, 6, 3}},
        {twoByThree, 2, 3, 180, {6, 5, 4, 3, 2, 1}},
        {threeByThree, 3, 3, 180, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {twoByThree, 2, 3, 0, twoByThree},
        {twoByThree, 2, 3, 360, twoByThree},
        {twoByThree, 2, 3, -360, twoByThree},
        {{7}, 1, 1, 90, {7}},
    };
    for (const auto& c : cases) {
        Bytes image = c.image;
        ASSERT_EQ(vexel::rotateImage(image.data(), c.rows, c.columns, c.angle), 0) << c.angle;
        EXPECT_EQ(image, c.expected) << c.rows << "x" << c.columns << " by " << c.angle;
    }
}

TEST(RotateImage, OtherAnglesChangeNothing) {
    // Angles are not reduced to one turn: -90 is not taken for 270, nor 450 for 90, although -360
    // is accepted above.
    for (int angle : {-90, -180, -270, 45, 450, 1}) {
        Bytes image{1, 2, 3, 4, 5, 6};
        EXPECT_EQ(vexel::rotateImage(image.data(), 2, 3, angle), 2) << angle;
        EXPECT_EQ(image, (Bytes{1, 2, 3, 4, 5, 6}));
    }
    EXPECT_EQ(vexel::rotateImage(nullptr, 2, 3, 90), 1);
}

TEST(RotateImage, TurnsUndoThemselves) {
    // Covers a single row, a single column, an even pixel count, and an odd one where a half turn
    // leaves the middle pixel in place.
    for (auto [rows, columns] : {std::pair{1, 9}, {7, 1}, {5, 8}, {31, 17}}) {
        const Bytes original = randomBytes(rows * columns, rows * 100 + columns);
        Bytes image = original;
        // 90 then 270 (the sizes exchanged between them), 270 then 90, 180 twice, 90 four times.
        ASSERT_EQ(vexel::rotateImage(image.data(), rows, columns, 90), 0);
        ASSERT_EQ(vexel::rotateImage(image.data(), columns, rows, 270), 0);
        EXPECT_EQ(image, original);
        ASSERT_EQ(vexel::rotateImage(image.data(), rows, columns, 270), 0);
        ASSERT_EQ(vexel::rotateImage(image.data(), columns, rows, 90), 0);
        EXPECT_EQ(image, original);
        ASSERT_EQ(vexel::rotateImage(image.data(), rows, columns, 180), 0);
        // Without this check a half turn that did nothing would pass the undo test below.
        EXPECT_NE(image, original);
        ASSERT_EQ(vexel::rotateImage(image.data(), rows, columns, 180), 0);
        EXPECT_EQ(image, original);
        Bytes twice = original;
        ASSERT_EQ(vexel::rotateImage(twice.data(), rows, columns, 90), 0);
        // The first turn left an image of columns by rows, so the sizes go in exchanged.
        ASSERT_EQ(vexel::rotateImage(twice.data(), columns, rows, 90), 0);
        Bytes half = original;
        ASSERT_EQ(vexel::rotateImage(half.data(), rows, columns, 180), 0);
        // Two quarter turns make a half turn. As the half turn was shown to undo itself, this also
        // covers four quarter turns.
        EXPECT_EQ(twice, half);
    }
}

TEST(ImageMirror, ReversesAndWritesNothingOutside) {
    const Bytes in{1, 2, 3};
    // The output begins one byte into the buffer, so the 0xEE at either end would reveal a write
    // outside the three bytes.
    Bytes out{0xEE, 0, 0, 0, 0xEE};
    ASSERT_EQ(ZJ_imageMirror(in.data(), out.data() + 1, 3), 0);
    EXPECT_EQ(out, (Bytes{0xEE, 3, 2, 1, 0xEE}));

    // The mirror of a whole image is its half turn, and a mirror undoes itself, in place too.
    const Bytes image = randomBytes(13 * 7, 2);
    Bytes mirrored(image.size()), turned = image;
    ASSERT_EQ(ZJ_imageMirror(image.data(), mirrored.data(), int(image.size())), 0);
    ASSERT_EQ(vexel::rotateImage(turned.data(), 13, 7, 180), 0);
    EXPECT_EQ(mirrored, turned);
    // Odd lengths have a middle byte that stays where it is, even ones have none. The full image
    // has 13 * 7 = 91 bytes.
    for (int length : {1, 2, 90, 91}) {
        Bytes inPlace(mirrored.begin(), mirrored.begin() + length);
        Bytes reversed(inPlace.rbegin(), inPlace.rend());
        ASSERT_EQ(ZJ_imageMirror(inPlace.data(), inPlace.data(), length), 0);
        EXPECT_EQ(inPlace, reversed) << length;
    }

    // The ZJ_ function answers a null pointer with -1, where the vexel functions here answer 1.
    EXPECT_EQ(ZJ_imageMirror(nullptr, out.data(), 3), -1);
    EXPECT_EQ(ZJ_imageMirror(in.data(), nullptr, 3), -1);
    EXPECT_EQ(ZJ_imageMirror(in.data(), out.data(), 0), 2);
    EXPECT_EQ(ZJ_imageRotate(), 0);
}

TEST(Crop, HalfOpenRectanglesInsideTheImage) {
    Bytes image(100);
    // Each pixel holds its own index, row * 10 + column, so an expected 32 means row 3, column 2.
    for (int i = 0; i < 100; ++i) image[i] = static_cast<uint8_t>(i);
    struct Case {
        int x0, y0, x1, y1, result;
        Bytes expected;
    };
    // The second corner is exclusive: x from 2 to 9 and y from 3 to 5 give columns 2 to 8 of rows
    // 3 and 4, packed into 14 bytes. The corners may come in either order. An end equal to the
    // width or height, here 10, is refused with 3.
    const Case cases[] = {
        {2, 3, 9, 5, 0, {32, 33, 34, 35, 36, 37, 38, 42, 43, 44, 45, 46, 47, 48}},
        {9, 5, 2, 3, 0, {32, 33, 34, 35, 36, 37, 38, 42, 43, 44, 45, 46, 47, 48}},
        {2, 3, 10, 5, 3, {}},
        {2, 3, 9, 10, 3, {}},
        {-1, 3, 9, 5, 3, {}},
        {2, -3, 9, 5, 3, {}},
        {4, 4, 4, 8, 0, {}},  // empty: nothing copied
    };
    for (const auto& c : cases) {
        Bytes out(100, 0xEE);
        ASSERT_EQ(vexel::cropGray(image.data(), 10, 10, c.x0, c.y0, c.x1, c.y1, out.data()),
                  c.result)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        if (c.result != 0) continue;
        Bytes expected = c.expected;
        // Filling up to 100 bytes with 0xEE also checks that nothing is written behind the crop,
        // or anywhere at all for the empty one.
        expected.resize(100, 0xEE);
        EXPECT_EQ(out, expected);
    }
    Bytes out(100);
    EXPECT_EQ(vexel::cropGray(nullptr, 10, 10, 0, 0, 1, 1, out.data()), 1);
    EXPECT_EQ(vexel::cropGray(image.data(), 10, 10, 0, 0, 1, 1, nullptr), 1);
    // The largest crop leaves out the last row and column.
    ASSERT_EQ(vexel::cropGray(image.data(), 10, 10, 0, 0, 9, 9, out.data()), 0);
    // The crop is 9 by 9, so index 80 is its last pixel, taken from row 8, column 8.
    EXPECT_EQ(out[80], 88);
}

TEST(Crop, RgbCopiesThreeBytesAPixel) {
    Bytes rgb(3 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i);
    Bytes out(6, 0);
    // Width 4, height 3: columns 1 ... 2 of row 1.
    ASSERT_EQ(vexel::cropRGB(rgb.data(), 4, 3, 1, 1, 3, 2, out.data()), 0);
    // The pixel in row 1, column 1 starts at byte (1 * 4 + 1) * 3 = 15, and two pixels take bytes
    // 15 to 20.
    EXPECT_EQ(out, (Bytes{15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(vexel::cropRGB(rgb.data(), 4, 3, 1, 1, 4, 2, out.data()), 3);
}

TEST(PasteIntoCanvas, CopiesRowsAtTheOffset) {
    const Bytes image{1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
    Bytes canvas(5 * 4, 0);
    // The arguments after the canvas are its width and the x and y offsets: the first row lands at
    // 1 * 5 + 2 = 7, the second at 12. The canvas height is not passed, so the caller must make
    // sure the rows fit.
    vexel::pasteIntoCanvas(image.data(), 3, 2, canvas.data(), 5, 2, 1);
    EXPECT_EQ(canvas, (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0}));
}

TEST(ColourPlanes, ChannelsAndPlanes) {
    const Bytes rgb{0xF0, 0x3C, 0xFF, 1, 2, 3};
    Bytes out(2);
    ASSERT_EQ(vexel::rgbAndChannels(rgb.data(), 2, out.data()), 0);
    // The three channels are combined bit by bit: 0xF0 & 0x3C & 0xFF = 0x30, and 1 & 2 & 3 = 0.
    EXPECT_EQ(out, (Bytes{0x30, 0}));
    ASSERT_EQ(vexel::rgbToGrayGreen(rgb.data(), 2, out.data()), 0);
    EXPECT_EQ(out, (Bytes{0x3C, 2}));

    Bytes r(2), g(2), b(2), merged(6);
    ASSERT_EQ(vexel::splitPlanes(rgb.data(), 2, r.data(), g.data(), b.data()), 0);
    EXPECT_EQ(r, (Bytes{0xF0, 1}));
    EXPECT_EQ(g, (Bytes{0x3C, 2}));
    EXPECT_EQ(b, (Bytes{0xFF, 3}));
    ASSERT_EQ(vexel::mergePlanes(r.data(), g.data(), b.data(), 2, merged.data()), 0);
    EXPECT_EQ(merged, rgb);

    EXPECT_EQ(vexel::rgbAndChannels(rgb.data(), 0, out.data()), 3);
    EXPECT_EQ(vexel::rgbToGrayGreen(rgb.data(), -1, out.data()), 3);
    EXPECT_EQ(vexel::rgbToGrayGreen(nullptr, 2, out.data()), 1);
    EXPECT_EQ(vexel::splitPlanes(rgb.data(), 2, r.data(), nullptr, b.data()), 1);
    EXPECT_EQ(vexel::mergePlanes(r.data(), g.data(), b.data(), 2, nullptr), 1);
}

TEST(GeometryThreads, OneThreadAndManyGiveTheSameBytes) {
    // Lengths of many runs of pixels, odd and even.
    for (int length : {1, 2, 77, 40009, 65536}) {
        const Bytes image = randomBytes(length, length);
        const Bytes reversed(image.rbegin(), image.rend());
        auto [serial, parallel] = onOneThreadAndMany(
            Bytes(length), [&](Bytes& out) { ZJ_imageMirror(image.data(), out.data(), length); });
        EXPECT_EQ(serial, parallel) << length;
        // The separate reversal catches an error that both runs would share.
        EXPECT_EQ(parallel, reversed) << length;
        // In place, a byte that gets overwritten is also the source for the opposite end, so the
        // two must be exchanged together. A wrong split between threads could stay hidden with
        // separate buffers.
        auto [serialInPlace, parallelInPlace] = onOneThreadAndMany(
            image, [&](Bytes& buffer) { ZJ_imageMirror(buffer.data(), buffer.data(), length); });
        EXPECT_EQ(serialInPlace, parallelInPlace) << length;
        EXPECT_EQ(parallelInPlace, reversed) << length;
    }
    const Bytes tile = randomBytes(13 * 9, 4);
    auto [serial, parallel] = onOneThreadAndMany(Bytes(31 * 23, 0), [&](Bytes& canvas) {
        vexel::pasteIntoCanvas(tile.data(), 13, 9, canvas.data(), 31, 5, 11);
    });
    EXPECT_EQ(serial, parallel);
}

class ImageMagickPeer : public testing::Test {
  protected:
    // A skip raised in SetUp keeps the test body from running, so the tests below can rely on
    // convert being there.
    void SetUp() override {
        if (!vexel::test::convertAvailable()) GTEST_SKIP() << "ImageMagick convert not found";
        // Width 37 and height 23 differ, so exchanged sizes would show.
        page_ = {37, 23, randomBytes(37 * 23, 37)};
    }
    GreyImage page_;
};

TEST_F(ImageMagickPeer, QuarterAndHalfTurns) {
    // convert turns clockwise for positive angles: our 270; our 90 is its -90.
    const std::pair<int, const char*> turns[] = {
        {90, "-rotate -90"}, {270, "-rotate 90"}, {180, "-rotate 180"}};
    for (auto [angle, arguments] : turns) {
        const auto peer = vexel::test::convertGrey(page_, arguments);
        ASSERT_TRUE(peer) << arguments;
        Bytes ours = page_.pixels;
        ASSERT_EQ(vexel::rotateImage(ours.data(), page_.height, page_.width, angle), 0);
        // After a quarter turn the peer's width is our height; a half turn keeps both.
        const bool quarter = angle != 180;
        EXPECT_EQ(peer->width, quarter ? page_.height : page_.width);
        EXPECT_EQ(peer->pixels, ours) << angle;
    }
}

TEST_F(ImageMagickPeer, CropInversionAndHistogram) {
    // Our crop [3, 20) x [5, 17) is convert's 17x12+3+5.
    const auto peerCrop = vexel::test::convertGrey(page_, "-crop 17x12+3+5 +repage");
    ASSERT_TRUE(peerCrop);
    Bytes crop(17 * 12);
    // The corners are passed in reverse, far one first, which must give the same rectangle.
    ASSERT_EQ(vexel::cropGray(page_.pixels.data(), 37, 23, 20, 17, 3, 5, crop.data()), 0);
    EXPECT_EQ(peerCrop->pixels, crop);

    const auto peerNegated = vexel::test::convertGrey(page_, "-negate");
    ASSERT_TRUE(peerNegated);
    Bytes inverted = page_.pixels;
    ASSERT_EQ(vexel::invertGray(0, inverted.data(), int(inverted.size())), 0);
    EXPECT_EQ(peerNegated->pixels, inverted);

    const auto peerCounts = vexel::test::convertHistogram(page_);
    ASSERT_TRUE(peerCounts);
    vexel::Histogram counts;
    ASSERT_EQ(vexel::histogram256(page_.pixels.data(), int(page_.pixels.size()), &counts), 0);
    EXPECT_EQ(*peerCounts, std::vector<uint32_t>(counts.begin(), counts.end()));
}

}  // namespace

/*
 * Checks block reduction by 2, 3 and 4, doubling, and bilinear resizing of grey and RGB images,
 * using small pictures worked out by hand and random ones recomputed pixel by pixel. Results are
 * truncated, not rounded, which many expected values depend on. Reductions and doublings take
 * height before width, while the resizing functions take width first. Reductions, doublings and
 * bilinearResample write into a buffer the caller provides; imageResize and imageResizeRGB hand
 * back a buffer that the caller releases with std::free.
 */
#include "image_resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "image_test_support.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::onOneThreadAndMany;
using vexel::test::randomBytes;

TEST(BlockReduction, TruncatedMeansOfWholeBlocksOnly) {
    // 5 rows x 7 columns: row r, column c holds 10 r + c.
    Bytes image(35);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) image[r * 7 + c] = static_cast<uint8_t>(10 * r + c);
    // 5 / 2 = 2 rows and 7 / 2 = 3 columns of whole blocks make 6 bytes; row 4 and column 6 belong
    // to no block and are dropped.
    Bytes half(6, 0xEE);
    ASSERT_EQ(vexel::halfResolution(image.data(), 5, 7, half.data()), 0);
    // Block (0, 0) = 0 1 10 11: 22 / 4 = 5 (5.5 truncated).
    EXPECT_EQ(half, (Bytes{5, 7, 9, 25, 27, 29}));

    Bytes third(2, 0xEE);
    ASSERT_EQ(vexel::thirdResolution(image.data(), 5, 7, third.data()), 0);
    // One row of two 3 x 3 blocks fits. The ramp is linear, so a block's mean is its centre pixel:
    // 11 for the first, and 14 for the one three columns on.
    EXPECT_EQ(third, (Bytes{11, 14}));

    Bytes quarter(1, 0xEE);
    ASSERT_EQ(vexel::quarterResolution(image.data(), 5, 7, quarter.data()), 0);
    // 0..3, 10..13, 20..23, 30..33: sum 264, 264 / 16 = 16 (16.5 truncated).
    EXPECT_EQ(quarter, (Bytes{16}));

    // A block of 255 and three 254: 1019 / 4 = 254.
    const Bytes bright{255, 254, 254, 254};
    // Rounding to the nearest level would turn 254.75 into 255, so this block tells the two apart
    // near the top of the range.
    Bytes one(1);
    ASSERT_EQ(vexel::halfResolution(bright.data(), 2, 2, one.data()), 0);
    EXPECT_EQ(one[0], 254);
}

TEST(BlockReduction, WideRandomPicturesAsBlockByBlock) {
    // Rows wider than the pieces the column sums are formed in, with columns and rows left over.
    struct Case {
        int height, width;
    };
    // These heights and widths leave a remainder for all three factors: 2051, for example, leaves
    // 1, 2 and 3 columns over for 2, 3 and 4. Leftover pixels leaking into a mean would show up
    // here.
    for (const Case c : {Case{7, 2051}, Case{13, 1601}, Case{5, 1543}}) {
        const Bytes image = randomBytes(static_cast<size_t>(c.height) * c.width, 3);
        const auto reduce = [&](int f, auto reduction) {
            Bytes out(static_cast<size_t>(c.height / f) * (c.width / f), 0xEE);
            EXPECT_EQ(reduction(image.data(), c.height, c.width, out.data()), 0);
            // Mismatches are counted and checked once per picture, so a broken reduction reports
            // one number instead of thousands of failures.
            int wrong = 0;
            for (int r = 0; r < c.height / f; ++r) {
                for (int x = 0; x < c.width / f; ++x) {
                    unsigned sum = 0;
                    for (int i = 0; i < f; ++i)
                        for (int j = 0; j < f; ++j) sum += image[(r * f + i) * c.width + x * f + j];
                    // Both sides are whole numbers, so the division truncates as the reductions
                    // must. The sum is at most 16 * 255 = 4080.
                    if (out[r * (c.width / f) + x] != sum / (f * f)) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << "factor " << f << " on " << c.height << "x" << c.width;
        };
        reduce(2, vexel::halfResolution);
        reduce(3, vexel::thirdResolution);
        reduce(4, vexel::quarterResolution);
    }
}

TEST(BlockReduction, RefusesNullBuffersAndThinImages) {
    using Reduction = int (*)(const uint8_t*, int, int, uint8_t*);
    const Bytes image(16, 1);
    Bytes out(16);
    // The three reductions share their codes: 1 for a null source, 2 for a null destination and 3
    // for a side of 1.
    for (Reduction reduce :
         {&vexel::halfResolution, &vexel::thirdResolution, &vexel::quarterResolution}) {
        EXPECT_EQ(reduce(nullptr, 4, 4, out.data()), 1);
        EXPECT_EQ(reduce(image.data(), 4, 4, nullptr), 2);
        EXPECT_EQ(reduce(image.data(), 1, 4, out.data()), 3);
        EXPECT_EQ(reduce(image.data(), 4, 1, out.data()), 3);
    }
}

TEST(Doubling, ReplicatesAndInterpolates) {
    const Bytes image{10, 20, 30, 40};
    Bytes replicated(16), interpolated(16);
    ASSERT_EQ(pixelDouble(image.data(), 2, 2, replicated.data()), 0);
    EXPECT_EQ(replicated, (Bytes{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));
    ASSERT_EQ(bilinearDouble(image.data(), 2, 2, interpolated.data()), 0);
    // Even positions keep the source pixel and odd ones average it with the next. The last column
    // and row have no next pixel, so they repeat: row 0 ends 20, 20 and row 3 equals row 2.
    EXPECT_EQ(interpolated,
              (Bytes{10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}));
}

TEST(Doubling, BilinearMeansAreTruncatedOnANonSquareImage) {
    // 2 rows x 3 columns.
    const Bytes image{0, 1, 4, 3, 8, 9};
    Bytes out(24);
    ASSERT_EQ(bilinearDouble(image.data(), 2, 3, out.data()), 0);
    // The four-pixel mean must be truncated once, after summing: (0 + 1 + 3 + 8) / 4 = 3, whereas
    // averaging the truncated pairs 0 and 5 would give 2. The unequal sides also expose a swap of
    // height and width.
    const Bytes expected{0, 0, 1, 2, 4, 4,  // (0+1)/2, (1+4)/2
                         1, 3, 4, 5, 6, 6,  // (0+3)/2, (0+1+3+8)/4, (1+8)/2, (1+4+8+9)/4, (4+9)/2
                         3, 5, 8, 8, 9, 9,  // (3+8)/2, (8+9)/2
                         3, 5, 8, 8, 9, 9};
    EXPECT_EQ(out, expected);
}

TEST(Doubling, SharedBufferFormAndRefusals) {
    Bytes buffer{10, 20, 30, 40};
    // The shared form keeps the source at the front of the buffer and writes the result straight
    // after it, so 2 x 2 needs 4 + 4 * 4 bytes.
    buffer.resize(4 + 16);
    ASSERT_EQ(ZJ_bilinearDouble(2, 2, buffer.data()), 0);
    EXPECT_EQ(Bytes(buffer.begin() + 4, buffer.end()),
              (Bytes{10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}));
    // A null shared buffer gives -1, unlike the 1 and 2 of the two-pointer form below; a side of 1
    // gives 3 in both.
    EXPECT_EQ(ZJ_bilinearDouble(2, 2, nullptr), -1);
    EXPECT_EQ(ZJ_bilinearDouble(1, 5, buffer.data()), 3);

    const Bytes row(5, 7);
    Bytes out(40, 0xEE);
    for (auto doubling : {&pixelDouble, &bilinearDouble}) {
        EXPECT_EQ(doubling(row.data(), 1, 5, out.data()), 3);
        EXPECT_EQ(doubling(row.data(), 5, 1, out.data()), 3);
        EXPECT_EQ(doubling(nullptr, 2, 2, out.data()), 1);
        EXPECT_EQ(doubling(row.data(), 2, 2, nullptr), 2);
    }
    // Refused calls must not write, even when the destination is valid.
    EXPECT_EQ(out, Bytes(40, 0xEE));
}

// perMille is the source size in thousandths of the output size, so larger values shrink: 500
// doubles a side and 2000 halves it.
struct ResizeCase {
    int width, height, perMille, outWidth, outHeight;
};

TEST(ImageResize, SizesRoundUp) {
    // A side becomes side * 1000 / perMille, rounded up. 5 at 2000 gives 2.5, so 3; 7 x 4 at 1500
    // gives 4.67 and 2.67, so 5 x 3; 2 at 3000 gives 0.67, so 1.
    const ResizeCase cases[] = {
        {3, 3, 1000, 3, 3}, {3, 3, 500, 6, 6},  {5, 5, 2000, 3, 3},
        {7, 4, 1500, 5, 3}, {1, 1, 1000, 1, 1}, {9, 2, 3000, 3, 1},
    };
    for (const auto& c : cases) {
        const Bytes image = randomBytes(c.width * c.height, c.perMille);
        uint8_t* out = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(imageResize(image.data(), c.width, c.height, c.perMille, &out, &w, &h), 0);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " at " << c.perMille;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " at " << c.perMille;
        std::free(out);
    }
}

// Every output pixel is the truncated bilinear mix of its four neighbours at (j, i) times the
// step, worked out here pixel by pixel.
TEST(ImageResize, EveryPixelIsTheBilinearMixOfItsNeighbours) {
    // Widths on both sides of the vector loops' blocks of four and eight columns.
    for (const auto& c : {ResizeCase{257, 131, 1500, 172, 88}, ResizeCase{97, 61, 700, 139, 88},
                          ResizeCase{13, 7, 1500, 9, 5}, ResizeCase{3, 4, 500, 6, 8}}) {
        const Bytes image = randomBytes(c.width * c.height, 11);
        uint8_t* out = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(imageResize(image.data(), c.width, c.height, c.perMille, &out, &w, &h), 0);
        ASSERT_EQ(w, c.outWidth);
        ASSERT_EQ(h, c.outHeight);
        // Dividing by w rather than w - 1 keeps the last sample short of the last pixel. From 257
        // to 172 columns the step is 256 / 172, and column 171 samples at about 254.5, between
        // pixels 254 and 255.
        const double xStep = double(c.width - 1) / w, yStep = double(c.height - 1) / h;
        int wrong = 0;
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) {
                const double fx = j * xStep, fy = i * yStep;
                const int x0 = int(fx), y0 = int(fy);
                // For a side of one pixel the neighbour would lie outside, so it is held at the
                // last index.
                const int x1 = std::min(x0 + 1, c.width - 1), y1 = std::min(y0 + 1, c.height - 1);
                const double dx = fx - x0, dy = fy - y0;
                const auto at = [&](int x, int y) { return image[size_t(y) * c.width + x]; };
                // Truncation makes the result sensitive to tiny rounding differences: a mix just
                // below a whole number loses a full level. Regrouping this expression, which mixes
                // vertically and then horizontally, can therefore change expected bytes.
                const double v = (1 - dx) * (at(x0, y0) * (1 - dy) + at(x0, y1) * dy) +
                                 dx * (at(x1, y0) * (1 - dy) + at(x1, y1) * dy);
                if (out[size_t(i) * w + j] != uint8_t(std::clamp(int(v), 0, 255))) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " at " << c.perMille;
        std::free(out);
    }
}

TEST(ImageResize, OneToOneSamplesShortOfTheLastPixel) {
    // The step is (5 - 1) / 5 = 0.8, so a ramp of 40 per pixel comes out as a ramp of 32.
    const Bytes ramp{0, 40, 80, 120, 160};
    uint8_t* out = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(imageResize(ramp.data(), 5, 1, 1000, &out, &w, &h), 0);
    // At 1000 per mille the size stays but the pixels are not copied. The last sample is at 4 *
    // 0.8 = 3.2, which gives 120 + 0.2 * 40 = 128, so the final 160 is not reached.
    EXPECT_EQ(Bytes(out, out + w * h), (Bytes{0, 32, 64, 96, 128}));
    std::free(out);
}

TEST(ImageResize, RefusesBadArgumentsAndOversizedResults) {
    const Bytes image(4, 9);
    // These start values are checked again at the end, since a refused call must change neither
    // the pointer nor the sizes.
    uint8_t* out = nullptr;
    int w = -1, h = -1;
    EXPECT_EQ(imageResize(nullptr, 2, 2, 1000, &out, &w, &h), 1);
    EXPECT_EQ(imageResize(image.data(), 2, 2, 1000, nullptr, &w, &h), 1);
    EXPECT_EQ(imageResize(image.data(), 0, 2, 1000, &out, &w, &h), 3);
    EXPECT_EQ(imageResize(image.data(), 2, -1, 1000, &out, &w, &h), 3);
    EXPECT_EQ(imageResize(image.data(), 2, 2, 0, &out, &w, &h), 3);
    // 2,000,000,000 x 1000 does not fit an int side.
    EXPECT_EQ(imageResize(image.data(), 2000000000, 1, 1, &out, &w, &h), 4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST(BilinearResample, InterpolatesWithStepsShortOfTheLastPixel) {
    // One row 0 100 200, to 4 pixels: step 2/4 = 0.5 gives 0, 50, 100, 150.
    const Bytes row{0, 100, 200};
    Bytes out(4);
    // Here the caller gives the target size directly instead of a ratio, and the step follows from
    // it as (source - 1) / target.
    ASSERT_EQ(vexel::bilinearResample(row.data(), 3, 1, out.data(), 4, 1), 0);
    EXPECT_EQ(out, (Bytes{0, 50, 100, 150}));

    // One column 0 255 to 3 pixels: step 1/3, values truncated: 0, 85, 170.
    const Bytes column{0, 255};
    Bytes down(3);
    ASSERT_EQ(vexel::bilinearResample(column.data(), 1, 2, down.data(), 1, 3), 0);
    EXPECT_EQ(down, (Bytes{0, 85, 170}));

    // 2 x 2 to 2 x 2: steps 0.5 both ways: (0.5, 0.5) is the mean of the four.
    const Bytes square{0, 10, 20, 31};
    Bytes out2(4);
    ASSERT_EQ(vexel::bilinearResample(square.data(), 2, 2, out2.data(), 2, 2), 0);
    // The other three samples are 0, the mean of 0 and 10, and the mean of 0 and 20. 31 enters
    // just the last one, as (0 + 10 + 20 + 31) / 4.
    EXPECT_EQ(out2, (Bytes{0, 5, 10, 15}));  // 15.25 truncated

    EXPECT_EQ(vexel::bilinearResample(nullptr, 2, 2, out2.data(), 2, 2), 1);
    EXPECT_EQ(vexel::bilinearResample(square.data(), 2, 2, out2.data(), 0, 2), 3);
}

TEST(ImageResizeRGB, ResizesPlaneByPlane) {
    // 3 x 2 pixels; each channel resized alone must give the planes of the RGB result.
    const Bytes rgb = randomBytes(3 * 3 * 2, 11);
    uint8_t* out = nullptr;
    int bytesPerRow = 0, height = 0;
    // The width is given and returned in bytes per row, not pixels: 9 bytes are 3 pixels, which
    // 500 per mille doubles to 6 pixels, or 18 bytes.
    ASSERT_EQ(vexel::imageResizeRGB(rgb.data(), 9, 2, 500, &out, &bytesPerRow, &height), 0);
    ASSERT_EQ(bytesPerRow, 18);
    ASSERT_EQ(height, 4);
    for (int k = 0; k < 3; ++k) {
        Bytes plane(6);
        // Channels are interleaved, so channel k of pixel i is at 3 * i + k. The plane is then
        // resized with a width of 3 pixels, not 9 bytes.
        for (int i = 0; i < 6; ++i) plane[i] = rgb[3 * i + k];
        uint8_t* resized = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(imageResize(plane.data(), 3, 2, 500, &resized, &w, &h), 0);
        for (int i = 0; i < w * h; ++i) EXPECT_EQ(out[3 * i + k], resized[i]) << k << " " << i;
        std::free(resized);
    }
    std::free(out);
}

TEST(ImageResizeRGB, Refusals) {
    const Bytes rgb(30, 1);
    uint8_t* out = nullptr;
    int bytesPerRow = 0, height = 0;
    // 10 bytes per row is not a whole number of three-byte pixels, hence the separate code 2.
    EXPECT_EQ(vexel::imageResizeRGB(rgb.data(), 10, 3, 1000, &out, &bytesPerRow, &height), 2);
    EXPECT_EQ(vexel::imageResizeRGB(nullptr, 9, 3, 1000, &out, &bytesPerRow, &height), 1);
    EXPECT_EQ(vexel::imageResizeRGB(rgb.data(), 9, 3, 0, &out, &bytesPerRow, &height), 3);
    EXPECT_EQ(out, nullptr);
}

TEST(ResamplingThreads, OneThreadAndManyGiveTheSameBytes) {
    for (auto [height, width] : {std::pair{1, 1}, {3, 2}, {37, 53}, {101, 3}}) {
        const Bytes image = randomBytes(height * width, height * 1000 + width);
        using Reduction = int (*)(const uint8_t*, int, int, uint8_t*);
        const std::pair<Reduction, int> reductions[] = {{&vexel::halfResolution, 2},
                                                        {&vexel::thirdResolution, 3},
                                                        {&vexel::quarterResolution, 4}};
        for (auto [reduce, f] : reductions) {
            // The extra byte keeps the buffer non-empty when no whole block fits, as with 1 / 2 =
            // 0, and it takes part in the comparison, so a write one past the result can show up
            // as a difference.
            const Bytes blank((height / f) * (width / f) + 1, 0xEE);
            // The return code is ignored here. A size such as 1 x 1, which is refused for its thin
            // side, passes as long as both runs leave the same bytes.
            auto [serial, parallel] = onOneThreadAndMany(
                blank, [&](Bytes& out) { reduce(image.data(), height, width, out.data()); });
            EXPECT_EQ(serial, parallel) << height << "x" << width << " / " << f;
        }
        for (auto doubling : {&vexel::pixelDouble, &vexel::bilinearDouble}) {
            auto [serial, parallel] = onOneThreadAndMany(
                Bytes(4 * height * width, 0xEE),
                [&](Bytes& out) { doubling(image.data(), height, width, out.data()); });
            EXPECT_EQ(serial, parallel) << height << "x" << width;
        }
    }
}

}  // namespace

#include "image_filters.h"

#include <gtest/gtest.h>

#include <vector>

#include "image_test_support.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::onOneThreadAndMany;
using vexel::test::randomBytes;

constexpr uint8_t kUntouched = 0xEE;

// A 6 x 6 image whose pixel (r, c) is 10 r + c.
Bytes ramp6x6() {
    Bytes image(36);
    for (int i = 0; i < 36; ++i) image[i] = static_cast<uint8_t>(10 * (i / 6) + i % 6);
    return image;
}

TEST(KernelConvolution, MeanIsWrittenBelowAndRightOfTheCentre) {
    const Bytes image = ramp6x6();
    const Bytes ones(9, 1);
    Bytes out(36, kUntouched);
    ASSERT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, ones.data(), 3, 0, 0, 1), 0);
    // Windows with top-left r, c in 0 ... 2 (h - k - 1); the mean of the window at (r, c) is the
    // pixel (r + 1, c + 1) = 10 r + c + 11, written at (r + 2, c + 2).
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            const bool written = r >= 2 && r <= 4 && c >= 2 && c <= 4;
            const int expected = written ? 10 * (r - 2) + (c - 2) + 11 : kUntouched;
            EXPECT_EQ(out[r * 6 + c], expected) << r << "," << c;
        }
    }
}

TEST(KernelConvolution, WeightsDivisorsAndLimits) {
    const Bytes image = ramp6x6();
    struct Case {
        const char* what;
        Bytes kernel;
        int divisor, offset, autoDivisor;
        int expectedAtAnchor;  // for the window at (0, 0), written at (1, 1) or (2, 2)
    };
    // The window at (0, 0) holds 0 1 2 / 10 11 12 / 20 21 22; its value goes to (2, 2).
    const Case cases[] = {
        // Offset -1 leaves weight 1 on the centre only: the sum 1 is the divisor.
        {"offset", {1, 1, 1, 1, 2, 1, 1, 1, 1}, 7, -1, 1, 11},
        {"divisor", {0, 0, 0, 0, 2, 0, 0, 0, 0}, 5, 0, 0, 4},  // 22 / 5 truncated
        {"divisor zero", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, 0, 11},
        {"limited to 255", {0, 0, 0, 0, 30, 0, 0, 0, 0}, 1, 0, 0, 255},
        // Weights -1 0 1 on each row: 3 x 2 = 6.
        {"negative weights", {0, 1, 2, 0, 1, 2, 0, 1, 2}, 4, -1, 0, 1},  // 6 / 4 truncated
        {"limited to 0", {0, 1, 2, 0, 1, 2, 0, 1, 2}, -4, -1, 0, 0},     // 6 / -4
        {"negative sum", {2, 1, 0, 2, 1, 0, 2, 1, 0}, 1, -1, 0, 0},      // -6
    };
    for (const auto& c : cases) {
        Bytes out(36, kUntouched);
        ASSERT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, c.kernel.data(), 3, c.divisor,
                                    c.offset, c.autoDivisor),
                  0);
        EXPECT_EQ(out[2 * 6 + 2], c.expectedAtAnchor) << c.what;
    }
    // Weights summing to 0 under autoDivisor divide by 1.
    const Bytes edges{0, 1, 2, 0, 1, 2, 0, 1, 2};
    Bytes out(36, kUntouched);
    ASSERT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, edges.data(), 3, 77, -1, 1), 0);
    EXPECT_EQ(out[2 * 6 + 2], 6);  // 3 rows x (c + 2 - c) = 6
}

TEST(KernelConvolution, EvenKernelAnchorAndSharedBufferForm) {
    const Bytes image = ramp6x6();
    // k = 2: windows r, c in 0 ... 3, anchor (r + 1, c + 1); kernel picks the top-left pixel.
    Bytes buffer{1, 0, 0, 0};
    buffer.insert(buffer.end(), image.begin(), image.end());
    buffer.resize(4 + 72, kUntouched);
    ASSERT_EQ(ZJ_KernelConv(2, 6, 6, 1, 0, buffer.data()), 0);
    const uint8_t* out = buffer.data() + 4 + 36;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            const bool written = r >= 1 && r <= 4 && c >= 1 && c <= 4;
            const int expected = written ? 10 * (r - 1) + (c - 1) : kUntouched;
            EXPECT_EQ(out[r * 6 + c], expected) << r << "," << c;
        }
    }
}

TEST(KernelConvolution, Refusals) {
    const Bytes image(36, 1), kernel(9, 1);
    Bytes out(36, kUntouched);
    EXPECT_EQ(kernelConvolution(nullptr, out.data(), 6, 6, kernel.data(), 3, 1, 0, 0), 1);
    EXPECT_EQ(kernelConvolution(image.data(), nullptr, 6, 6, kernel.data(), 3, 1, 0, 0), 1);
    EXPECT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, nullptr, 3, 1, 0, 0), 1);
    EXPECT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, kernel.data(), 0, 1, 0, 0), 3);
    EXPECT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, kernel.data(), -3, 1, 0, 0), 3);
    EXPECT_EQ(ZJ_KernelConv(0, 6, 6, 1, 0, out.data()), 3);
    EXPECT_EQ(ZJ_KernelConv(3, 6, 6, 1, 0, nullptr), 1);
    // A kernel larger than the image computes nothing.
    const Bytes big(64, 1);
    EXPECT_EQ(kernelConvolution(image.data(), out.data(), 6, 6, big.data(), 8, 1, 0, 0), 0);
    EXPECT_EQ(out, Bytes(36, kUntouched));
}

TEST(FixedFilters, UniformImagesAndTheInteriorBand) {
    struct Case {
        const char* name;
        int (*filter)(const uint8_t*, uint8_t*, int, int);
        int border;
        uint8_t value, expected;
    };
    const Case cases[] = {
        {"sharpen", &vexel::sharpen5x5, 2, 100, 100},
        {"average of 100", &vexel::smoothAverage, 1, 100, 180},
        {"average of 200", &vexel::smoothAverage, 1, 200, 255},
        {"average of 2", &vexel::smoothAverage, 1, 2, 3},     // 18 / 5
        {"blur of 100", &vexel::blurSeparable, 2, 100, 112},  // 28900 / 256
        {"blur of 240", &vexel::blurSeparable, 2, 240, 255},  // 69360 / 256
    };
    const int width = 9, height = 7;
    for (const auto& c : cases) {
        const Bytes image(width * height, c.value);
        Bytes out(width * height, kUntouched);
        ASSERT_EQ(c.filter(image.data(), out.data(), width, height), 0) << c.name;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside =
                    y >= c.border && y < height - c.border && x >= c.border && x < width - c.border;
                EXPECT_EQ(out[y * width + x], inside ? c.expected : kUntouched)
                    << c.name << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(c.filter(nullptr, out.data(), width, height), 1) << c.name;
        EXPECT_EQ(c.filter(image.data(), nullptr, width, height), 1) << c.name;
    }
}

TEST(FixedFilters, SharpenWeightsOnASinglePeak) {
    // A peak of 7 in a 5 x 5 field of 0: 33 x 7 at the centre, -14 on the 8 neighbours (limited
    // to 0), -7 on the ring; and a dip of 0 in a field of 10 brings the centre to
    // 0 - 2 x 80 - 160 (0) with neighbours 33 x 10 - 2 x 70 - 160 = 30.
    Bytes peak(25, 0);
    peak[12] = 7;
    Bytes out(25, kUntouched);
    ASSERT_EQ(vexel::sharpen5x5(peak.data(), out.data(), 5, 5), 0);
    EXPECT_EQ(out[12], 231);
    Bytes field(81, 10);
    field[4 * 9 + 4] = 0;
    Bytes out9(81, kUntouched);
    ASSERT_EQ(vexel::sharpen5x5(field.data(), out9.data(), 9, 9), 0);
    EXPECT_EQ(out9[4 * 9 + 4], 0);
    EXPECT_EQ(out9[3 * 9 + 4], 30);  // 33 x 10 - 2 x (7 x 10 + 0) - 16 x 10
    EXPECT_EQ(out9[2 * 9 + 4], 20);  // the dip on its ring: 330 - 160 - (15 x 10)
}

TEST(FixedFilters, BlurTapsOnASingleBrightPixel) {
    // One 255 in a field of 0: the output at offset (dy, dx) is 255 x tap(dy) x tap(dx) / 256.
    const int taps[5] = {1, 4, 7, 4, 1};
    Bytes image(81, 0);
    image[4 * 9 + 4] = 255;
    Bytes out(81, kUntouched);
    ASSERT_EQ(vexel::blurSeparable(image.data(), out.data(), 9, 9), 0);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int expected = 255 * taps[dy + 2] * taps[dx + 2] / 256;
            EXPECT_EQ(out[(4 + dy) * 9 + 4 + dx], expected) << dy << "," << dx;
        }
    }
}

TEST(FixedFilters, ImagesTooSmallForTheBandAreLeftAlone) {
    for (auto filter : {&vexel::sharpen5x5, &vexel::smoothAverage, &vexel::blurSeparable}) {
        const Bytes image(8, 50);
        Bytes out(8, kUntouched);
        EXPECT_EQ(filter(image.data(), out.data(), 4, 2), 0);
        EXPECT_EQ(filter(image.data(), out.data(), 2, 4), 0);
        EXPECT_EQ(out, Bytes(8, kUntouched));
    }
}

TEST(FixedFilters, OneThreadAndManyGiveTheSameBytes) {
    for (auto [width, height] : {std::pair{5, 5}, {6, 1}, {41, 29}, {3, 99}}) {
        const Bytes image = randomBytes(width * height, width * 100 + height);
        for (auto filter : {&vexel::sharpen5x5, &vexel::smoothAverage, &vexel::blurSeparable}) {
            auto [serial, parallel] = onOneThreadAndMany(
                Bytes(image.size(), kUntouched),
                [&](Bytes& out) { filter(image.data(), out.data(), width, height); });
            EXPECT_EQ(serial, parallel) << width << "x" << height;
        }
    }
}

}  // namespace

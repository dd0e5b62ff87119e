/*
 * Checks correlation with wide sums from two sides. At small sizes its score image must equal the
 * narrow routine's byte for byte; at sizes too large for 32-bit sums, a symbol search must return
 * the exact spot a template was cut from. Sizes below two must be refused.
 */
#include "correlation_wide.h"

#include <gtest/gtest.h>

#include <vector>

#include "correlation.h"
#include "image_test_support.h"
#include "vexeldec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::test::randomBytes;

TEST(WideCorrelation, SameBytesAsTheNarrowSumsWhereTheyHold) {
    for (const int n : {2, 7, 10, 11, 16}) {
        const int rows = 45, cols = 52;
        const Bytes image = randomBytes(rows * cols, 100 + n);
        Bytes tmpl = randomBytes(n * n, 200 + n);
        for (size_t i = 0; i < tmpl.size(); i += 3) tmpl[i] = 0;  // runs of equal weight too
        // The different fill values make any byte that one routine leaves unwritten show up as a
        // mismatch.
        Bytes narrow(rows * cols, 7), wide(rows * cols, 9);
        ASSERT_EQ(vexel::crossCorrelateN(tmpl.data(), image.data(), narrow.data(), rows, cols, n),
                  0);
        ASSERT_EQ(vexel::crossCorrelateWide(tmpl.data(), image.data(), wide.data(), rows, cols, n),
                  0);
        EXPECT_EQ(wide, narrow) << n;
    }
}

TEST(WideCorrelation, LargeTemplatesAreFound) {
    // Black and white pixels: above 181 the sums of squares pass 2^31, and at 370 the
    // deviations themselves do. The template cut from the image is still found exactly where
    // it was cut.
    for (const int n : {182, 370}) {
        // The margins leave room for the cut at column 17, row 9. Both sizes are even, since an
        // odd template scores its own copy below 255.
        const int rows = n + 12, cols = n + 20;
        Bytes image = randomBytes(static_cast<size_t>(rows) * cols, n);
        // With half the pixels white, each deviation is 127.5, so 370 * 370 * 127.5 * 127.5 is
        // about 2.23e9, above 2^31.
        for (uint8_t& p : image) p = p < 128 ? 0 : 255;
        const int x0 = 17, y0 = 9;
        Bytes tmpl(static_cast<size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) tmpl[r * n + c] = image[(y0 + r) * cols + x0 + c];
        int x = -1, y = -1;
        uint8_t peak = 0;
        ASSERT_EQ(ZJ_findSymbol(image.data(), rows, cols, tmpl.data(), n, &x, &y, &peak, 0), 0)
            << n;
        EXPECT_EQ(peak, 255) << n;
        EXPECT_EQ(x, x0) << n;
        EXPECT_EQ(y, y0) << n;
    }
}

TEST(WideCorrelation, TemplatesBelowTwoAreRefused) {
    const Bytes image(64 * 64, 128);
    const Bytes tmpl(4, 255);
    for (const int n : {1, 0, -3}) {
        int x = -1, y = -1;
        // Starting at 9 proves that the refused call itself writes the zero.
        uint8_t peak = 9;
        EXPECT_EQ(ZJ_findSymbol(image.data(), 64, 64, tmpl.data(), n, &x, &y, &peak, 0), -2) << n;
        EXPECT_EQ(peak, 0) << n;
        EXPECT_EQ(x, -1) << n;
    }
}

}  // namespace

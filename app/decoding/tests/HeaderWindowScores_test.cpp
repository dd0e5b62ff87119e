#include "HeaderWindowScores.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vexel::decoding {
namespace {

// Windows cut from a wide random image at every column offset of a vector, with templates of
// random, all-black and all-white rows: the vector loop, the plain one and the sums written out
// directly agree.
TEST(HeaderWindowScores, VectorAndPlainLoopsGiveTheExactSums) {
    std::mt19937 rng(5);
    constexpr int kWidth = 64;
    std::vector<uint8_t> image(static_cast<size_t>(kWidth) * kHeaderWindowSide);
    for (auto& p : image) p = static_cast<uint8_t>(rng());
    // The largest differences: a black window under white templates.
    for (int r = 0; r < kHeaderWindowSide; ++r)
        for (int c = 40; c < 56; ++c) image[static_cast<size_t>(r * kWidth + c)] = 0;
    HeaderTemplates16 templates{};
    for (int t = 0; t < kHeaderTemplates; ++t)
        for (int r = 0; r < kHeaderWindowSide; ++r)
            for (int c = 0; c < kHeaderWindowSide; ++c)
                templates[t][r][c] = static_cast<int16_t>(t == 1 ? 255 : t == 2 ? 0 : rng() % 256);

    for (int x = 0; x + kHeaderWindowSide <= kWidth; ++x) {
        SCOPED_TRACE(x);
        const uint8_t* rows[kHeaderWindowSide];
        for (int r = 0; r < kHeaderWindowSide; ++r) rows[r] = image.data() + r * kWidth + x;
        std::array<int32_t, kHeaderTemplates> expected{};
        for (int t = 0; t < kHeaderTemplates; ++t)
            for (int r = 0; r < kHeaderWindowSide; ++r)
                for (int c = 0; c < kHeaderWindowSide; ++c) {
                    const int d = templates[t][r][c] - rows[r][c];
                    expected[static_cast<size_t>(t)] += d * d;
                }
        std::array<int32_t, kHeaderTemplates> vector{}, plain{};
        HeaderWindowScores(rows, templates, vector);
        UseVectorHeaderScores(false);
        HeaderWindowScores(rows, templates, plain);
        UseVectorHeaderScores(true);
        EXPECT_EQ(vector, expected);
        EXPECT_EQ(plain, expected);
    }
}

}  // namespace
}  // namespace vexel::decoding

/*
 * Checks the module matching search, in its vector and its plain form, against a slow search
 * written out in the test. The slow search scores every template at every window that fits and
 * yields the best candidate or none. The main test feeds the same random image, bank, flags and
 * centre to it and to matchModule, then compares the result code, template and position. A scoped
 * switch selects the form under test and returns to the vector form afterwards. A second test
 * covers the case where all candidates tie.
 */
#include "module_match_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "image_test_support.h"
#include "module_sampling.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vexel::GreyView;
using vexel::ModuleMatch;
using vexel::TemplateBank;
using vexel::test::randomBytes;

// When no window fits the image, found stays false; the test expects matchModule to return 2 then.
struct Reference {
    bool found = false;
    ModuleMatch match;
};

// The search written out directly: every window's score turned into INT_MAX - score, and a
// candidate kept only when its value is strictly greater.
Reference directSearch(const GreyView& image, const TemplateBank& bank, int flags, int radius,
                       int x, int y) {
    // Raising the centre to the radius keeps x + dx and y + dy at 0 or above, so only the right
    // and bottom edges need a test below.
    x = std::max(x, radius);
    y = std::max(y, radius);
    // The centre points reach row 7. With flag 1 a window therefore needs 8 rows even if the bank
    // compares fewer: a bank of 5 rows still needs 8.
    const int rowsRead = std::max(bank.rows, (flags & 1) != 0 ? 8 : 0);
    Reference best;
    int64_t bestValue = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int left = x + dx, top = y + dy;
            if (top + rowsRead > image.height || left + 12 > image.stride) continue;
            for (int t = 0; t <= bank.lastTemplate; ++t) {
                int64_t score = 0;
                for (int r = 0; r < bank.rows; ++r) {
                    for (int c = 0; c < 12; ++c) {
                        // A template takes 144 bytes, 12 rows of 12. For r of 12 and more the
                        // index runs on into the next template, so with 16 rows the last four come
                        // from there.
                        const int d = bank.templates[144 * t + 12 * r + c] -
                                      image.pixels[(top + r) * image.stride + left + c];
                        score += d * d;
                    }
                }
                if ((flags & 1) != 0) {
                    // Flag 1 adds 16 points from the centres table to the score. A point whose
                    // expected value is 0 counts only if flag 2 is set as well.
                    for (const int r : {2, 3, 6, 7}) {
                        for (const int c : {2, 3, 6, 7}) {
                            const int expected = bank.centres[144 * t + 12 * r + c];
                            if ((flags & 2) == 0 && expected == 0) continue;
                            const int d =
                                expected - image.pixels[(top + r) * image.stride + left + c];
                            score += d * d;
                        }
                    }
                }
                // The sum stays far below INT_MAX: 17 rows and the 16 centre points give at most
                // (204 + 16) * 65025 = 14305500.
                const int64_t value = INT_MAX - score;
                // The strict comparison leaves a tie with the earlier candidate, so the loop order
                // dy, dx, template is part of the expected result.
                if (!best.found || value > bestValue) {
                    best = {true, {t, left, top}};
                    bestValue = value;
                }
            }
        }
    }
    return best;
}

// The switch outlives a single call, so the destructor turns the vector form on again, also when
// an ASSERT leaves the test early. It sets true rather than an earlier state.
class VectorSwitch {
  public:
    explicit VectorSwitch(bool enabled) { vexel::kernels::useVectorModuleMatching(enabled); }
    ~VectorSwitch() { vexel::kernels::useVectorModuleMatching(true); }
};

struct Case {
    int stride, height, templates, rows, radius;
    bool fewLevels;  // two grey levels only, so equal scores are common
};

TEST(ModuleMatchKernels, VectorAndPlainSearchesAgreeWithTheDirectSearch) {
    const Case cases[] = {
        {13, 13, 1, 12, 1, false}, {31, 29, 4, 12, 1, false}, {33, 27, 8, 16, 2, false},
        {17, 21, 8, 16, 2, true},  {25, 19, 3, 5, 3, true},   {40, 35, 9, 12, 1, false},
        {23, 40, 8, 17, 1, true},  {29, 30, 2, 0, 2, true},   {19, 18, 7, 13, 0, false},
    };
    uint32_t seed = 1;
    for (const Case& k : cases) {
        Bytes pixels = randomBytes(static_cast<size_t>(k.stride) * k.height, seed++);
        // Exactly what a bank of this size must hold, so a read past it is caught.
        const size_t bankBytes = 144 * static_cast<size_t>(k.templates - 1) + 12 * k.rows;
        // For 8 templates of 16 rows the bank takes 144 * 7 + 12 * 16 = 1200 bytes, 48 more than
        // eight whole templates, because the last one is read past its twelfth row.
        Bytes templates = randomBytes(std::max<size_t>(bankBytes, 144), seed++);
        Bytes centres = randomBytes(144 * static_cast<size_t>(k.templates), seed++);
        templates.resize(bankBytes);
        if (k.fewLevels) {
            for (uint8_t& p : pixels) p = p < 128 ? 0 : 255;
            for (uint8_t& p : templates) p = p < 128 ? 0 : 255;
            // Zeros matter in the centres, as flag 2 decides whether they count; the higher
            // threshold turns more values into 0.
            for (uint8_t& p : centres) p = p < 160 ? 0 : 255;
            // Repeated templates tie on every window.
            if (k.templates > 2) std::copy_n(templates.begin(), 144, templates.begin() + 144);
        }
        const GreyView image{pixels.data(), k.stride, k.height};
        const TemplateBank bank{templates.data(), centres.data(), k.rows, k.templates - 1};
        for (int flags = 0; flags < 4; ++flags) {
            // Centres run from 0 up to the far edges, so the sweep meets both those raised to the
            // radius and those where no window fits.
            for (int y = 0; y < k.height; y += 3) {
                for (int x = 0; x < k.stride; x += 2) {
                    const Reference expected = directSearch(image, bank, flags, k.radius, x, y);
                    for (const bool vector : {true, false}) {
                        const VectorSwitch use(vector);
                        ModuleMatch got{-1, -1, -1};
                        const int result =
                            vexel::matchModule(image, bank, flags, k.radius, x, y, &got);
                        SCOPED_TRACE(testing::Message()
                                     << "stride " << k.stride << " rows " << k.rows << " flags "
                                     << flags << " at " << x << "," << y << " vector " << vector);
                        // The output is compared only after a hit, so this test leaves open what
                        // it holds when the result is 2.
                        ASSERT_EQ(result, expected.found ? 0 : 2);
                        if (!expected.found) continue;
                        EXPECT_EQ(got.templateIndex, expected.match.templateIndex);
                        EXPECT_EQ(got.x, expected.match.x);
                        EXPECT_EQ(got.y, expected.match.y);
                    }
                }
            }
        }
    }
}

TEST(ModuleMatchKernels, AllTiedScoresKeepTheFirstWindowAndTemplate) {
    // A flat image against equal templates: every candidate scores the same, and the first in
    // scan order (smallest dy, then dx, then template) is kept.
    Bytes pixels(20 * 20, 90);
    // Seven whole templates and 16 rows of the eighth: 1200 bytes for template indexes 0 to 7.
    Bytes templates(144 * 7 + 12 * 16, 37);
    Bytes centres(templates.size(), 200);
    const GreyView image{pixels.data(), 20, 20};
    const TemplateBank bank{templates.data(), centres.data(), 16, 7};
    for (const bool vector : {true, false}) {
        const VectorSwitch use(vector);
        ModuleMatch got;
        ASSERT_EQ(vexel::matchModule(image, bank, 3, 2, 1, 1, &got), 0);
        EXPECT_EQ(got.templateIndex, 0);
        // (1, 1) is raised to the radius first, so the first window is the image corner.
        EXPECT_EQ(got.x, 0);
        EXPECT_EQ(got.y, 0);
    }
}

}  // namespace

#include "GenSymb.h"

#include <gtest/gtest.h>

#include <memory>

namespace vexel::decoding {
namespace {

// Banks are 35,937 bytes each; keep them off the stack.
struct Banks {
    std::unique_ptr<TemplateBank> templates = std::make_unique<TemplateBank>();
    std::unique_ptr<TemplateBank> centres = std::make_unique<TemplateBank>();
};

TEST(Convolution, ResultLandsBelowAndRightOfTheWindowCentre) {
    matrix_byte m = MakeMatrix(22, 22, 100);
    Convolve5x5(m, 22, 22, SmoothingKernel(), 5, 5, 24, 0);
    // 100 * 28 / 24 = 116.67: the softening filter also brightens.
    for (int r = 0; r < 22; ++r)
        for (int c = 0; c < 22; ++c) {
            const bool written = r >= 3 && r <= 20 && c >= 3 && c <= 20;
            EXPECT_EQ(m.at(r).at(c), written ? 117 : 100) << r << "," << c;
        }

    // A single tap halves the value: 2.5 rounds to 2 and 3.5 to 4; the offset is added after.
    const KernelType tap{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    matrix_byte halves = MakeMatrix(4, 4, 0);
    halves.at(1).at(1) = 5;
    halves.at(1).at(2) = 7;
    ConvolveKernel(halves, 4, 4, tap, 3, 3, 2, 0);
    EXPECT_EQ(halves.at(2).at(2), 2);  // window (0,0) centre value 5
    EXPECT_EQ(halves.at(2).at(3), 4);  // window (0,1) centre value 7
    EXPECT_EQ(halves.at(1).at(1), 5);  // not reached by any window

    // Sharpening below 0 clips to 0, above 255 to 255.
    matrix_byte dot = MakeMatrix(5, 5, 0);
    dot.at(1).at(1) = 255;
    Convolve3x3(dot, 5, 5, SharpeningKernel(), 3, 3, 1, 0);
    EXPECT_EQ(dot.at(2).at(2), 255);  // window (0,0): 255 * 13 at its centre
    EXPECT_EQ(dot.at(3).at(3), 0);    // window (1,1): 255 * -1 at its top-left
}

TEST(HeaderTemplates, HandCheckedCellsThresholdAndSharedMargin) {
    Banks b;
    int worst = 0, threshold = 0;
    BuildHeaderSymbols(*b.templates, worst, threshold);
    EXPECT_EQ(worst, -65280);
    // Slot 0 cell (0,0): pattern bits (0,1), (1,0) and (1,1) meet Gaussian weights 4, 4 and 1:
    // 255 * 9 / 264 = 8.69.
    EXPECT_EQ(b.templates->at(0).at(0).at(0), 9);
    EXPECT_LT(threshold, 0);
    int64_t sum = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) sum += b.templates->at(0).at(r).at(c);
    EXPECT_EQ(threshold, -RoundHalfEven(0.9 * double(sum)));

    // Symbol 1 is filtered over the margin symbol 0 left behind; a fresh filtering differs.
    matrix_byte fresh = MakeMatrix(26, 26, 0);
    const uint8_t rows[8] = {0x06, 0x0F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF0, 0x60};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) fresh.at(5 + r).at(5 + c) = (rows[r] >> (7 - c)) & 1 ? 255 : 0;
    Convolve5x5(fresh, 26, 26, GaussianKernel(), 5, 5, 264, 0);
    bool differs = false;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            differs |= fresh.at(5 + r).at(5 + c) != b.templates->at(1).at(r).at(c);
    EXPECT_TRUE(differs);
}

TEST(BodyTemplates, SetZeroIsTheQuadrantTableShiftedByOnePixel) {
    Banks b;
    decoderState().CentreCheck = decoderState().CentreAllPoints = true;
    Build_Symbols_Matrix_39C(0, *b.templates, *b.centres);
    EXPECT_FALSE(decoderState().CentreCheck);
    EXPECT_FALSE(decoderState().CentreAllPoints);
    // Symbol 0 of table 3 is F0 F0 F0 F0 0F 0F 0F 0F.
    const auto& s0 = b.templates->at(0);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const int pr = r - 1, pc = c - 1;
            bool white = false;
            if (pr >= 0 && pr < 8 && pc >= 0 && pc < 8) white = (pr < 4) == (pc < 4);
            EXPECT_EQ(s0.at(r).at(c), white ? 255 : 0) << r << "," << c;
        }
}

TEST(BodyTemplates, CentreTemplatesOfSetTwoSitOnRowsAndColumnsTwoThreeSixSeven) {
    Banks b;
    Build_Symbols_Matrix_39C(2, *b.templates, *b.centres);
    EXPECT_TRUE(decoderState().CentreCheck);
    EXPECT_TRUE(decoderState().CentreAllPoints);
    // Centre pattern 0 (00 60 60 00 00 06 06 00) moved one pixel down and right.
    const auto& c0 = b.centres->at(0);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const bool white = ((r == 2 || r == 3) && (c == 2 || c == 3)) ||
                               ((r == 6 || r == 7) && (c == 6 || c == 7));
            EXPECT_EQ(c0.at(r).at(c), white ? 255 : 0) << r << "," << c;
        }
}

TEST(BodyTemplates, FilteredSetsLeaveCentresUnfilteredAndSetFifteenRepeatsNine) {
    Banks b;
    Build_Symbols_Matrix_39C(3, *b.templates, *b.centres);  // table 2, filter 3, variant 1
    EXPECT_TRUE(decoderState().CentreCheck);
    EXPECT_FALSE(decoderState().CentreAllPoints);
    EXPECT_EQ(b.centres->at(0).at(1).at(1), 255);  // pattern cell (1,1), not shifted
    EXPECT_EQ(b.centres->at(0).at(2).at(2), 255);

    Banks nine, fifteen;
    Build_Symbols_Matrix_39C(9, *nine.templates, *nine.centres);
    Build_Symbols_Matrix_39C(15, *fifteen.templates, *fifteen.centres);
    EXPECT_EQ(*nine.templates, *fifteen.templates);
    EXPECT_THROW(Build_Symbols_Matrix_39C(16, *b.templates, *b.centres), std::out_of_range);
}

TEST(BodyTemplates, CodeTypeFiveBandIsShiftedOneRowDown) {
    Banks b;
    BuildBodySymbols3x3(*b.templates);
    // Pattern 2 (000 111 000) is white on rows 4..7. After smoothing (/24) and sharpening read
    // back at 6, column 5 reads: rows 3 and 4 -> 0 (-96, -72 clipped), rows 5..8 -> 255,
    // row 9 -> 0.
    const auto& s2 = b.templates->at(2);
    EXPECT_EQ(s2.at(3).at(5), 0);
    EXPECT_EQ(s2.at(4).at(5), 0);
    for (int r = 5; r <= 8; ++r) EXPECT_EQ(s2.at(r).at(5), 255) << r;
    EXPECT_EQ(s2.at(9).at(5), 0);
}

TEST(HeaderAttemptTemplates, AttemptsAboveZeroUseBodySetBelow) {
    Banks b, body;
    int worst = 0, threshold = 0;
    decoderState().CentreCheck = false;
    BuildSymbolTemplates(4, *b.templates, worst, threshold);  // body set 3
    EXPECT_TRUE(decoderState().CentreCheck);
    EXPECT_FALSE(decoderState().CentreAllPoints);
    Build_Symbols_Matrix_39C(3, *body.templates, *body.centres);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(b.templates->at(t), body.templates->at(t)) << t;
    for (int t = 4; t < kTemplateSlots; ++t)
        for (const auto& row : b.templates->at(t))
            for (uint8_t v : row) ASSERT_EQ(v, 0) << t;
    EXPECT_EQ(worst, -65280);
    int64_t sum = 0;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) sum += body.templates->at(0).at(r).at(c);
    EXPECT_EQ(threshold, -RoundHalfEven(0.9 * double(sum)));

    // Attempt 0 leaves the centre fields alone.
    decoderState().CentreCheck = true;
    BuildSymbolTemplates(0, *b.templates, worst, threshold);
    EXPECT_TRUE(decoderState().CentreCheck);
    EXPECT_LT(threshold, 0);
}

}  // namespace
}  // namespace vexel::decoding

/*
 * Checks that the decoder's shared state returns to its defaults and that the arithmetic helpers
 * round and overflow as the decoder needs. The state tests dirty the object behind decoderState(),
 * call a reset and read the same reference again, so a reset has to work in place. The resets
 * differ in scope: the header one clears what SetHeaderGlobals stored but keeps HeaderType and
 * ErrorRoutine.
 */
#include "GlobalDefinitions.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace vexel::decoding {
namespace {

TEST(DecoderState, PerDecodeDefaultsUndoAnEarlierDecode) {
    DecoderState& s = decoderState();
    s.AbortDecoding = true;
    s.VerticalGroupSize = 100;
    s.HeaderSymbolSetTries = 1;
    s.BodySymbolSetTries = 2;
    s.SyntheticGreyRatio = 0.5;
    s.FirstBodySet = 4;
    s.NumBlocks = 12;
    s.ColourImage = {1, 2, 3};
    s.HeaderMessagesShown = kMessageInvalidNpar;
    ResetDecoderParameters();
    EXPECT_FALSE(s.AbortDecoding);
    EXPECT_EQ(s.VerticalGroupSize, 255);
    EXPECT_EQ(s.HeaderSymbolSetTries, 5);
    EXPECT_EQ(s.BodySymbolSetTries, 11);
    EXPECT_EQ(s.SyntheticGreyRatio, 0.05);
    EXPECT_EQ(s.FirstBodySet, -1);
    EXPECT_EQ(s.NumBlocks, 0);
    EXPECT_TRUE(s.ColourImage.empty());
    EXPECT_EQ(s.HeaderMessagesShown, 0);
}

TEST(DecoderState, StartUpValuesAndHeaderResetKeepTheHeaderType) {
    DecoderState& s = decoderState();
    s.SaveDebugFiles = s.AutomaticSearch = s.CentreCheck = s.CentreAllPoints = true;
    s.KarviReceived = 3;
    ResetDecoderState();
    EXPECT_FALSE(s.SaveDebugFiles || s.AutomaticSearch || s.CentreCheck || s.CentreAllPoints);
    EXPECT_EQ(s.KarviReceived, 0);

    s.HeaderType = 6;
    s.ErrorRoutine = "DecHeaderTool_DecodeHeader";
    SetHeaderGlobals(29, 59, 10, 120, true, 5, 30, 2, 1, 715, 1200, 0xABC, 0x42);
    // Set separately after SetHeaderGlobals, to show that the header reset clears this flag along
    // with the stored values.
    s.MultiKarvo = true;
    EXPECT_EQ(s.FileSizeCoded, 1200);
    EXPECT_EQ(s.CustomerCode, 0xABC);
    ResetHeaderGlobals();
    EXPECT_EQ(s.HeaderType, 6);
    EXPECT_EQ(s.CodeType, 0);
    EXPECT_EQ(s.CustomerCode, 0);
    EXPECT_EQ(s.ApplicationCode, 0);
    EXPECT_FALSE(s.SwCom);
    EXPECT_FALSE(s.MultiKarvo);
    EXPECT_EQ(s.ErrorRoutine, "DecHeaderTool_DecodeHeader");
}

TEST(Arithmetic, HalvesRoundToEvenAndOverflowRaises) {
    // 1.5 and 2.5 both give 2, which rounding halves upwards would not do; 2.4999 and 2.5001 show
    // that only exact ties go to the even neighbour.
    const struct {
        double x;
        int64_t expected;
    } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},  {-1.5, -2},
                 {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.expected) << c.x;
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_THROW(RoundHalfEven(1e300), std::overflow_error);
    EXPECT_THROW(CheckedMul(std::numeric_limits<int64_t>::max(), 2), std::overflow_error);
    // 2^31 is one more than int32_t can hold, while -2^31 is its smallest value, so the two limits
    // are not symmetric.
    EXPECT_THROW(CheckedInt32(int64_t{1} << 31), std::overflow_error);
    EXPECT_EQ(CheckedInt32(-(int64_t{1} << 31)), std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace vexel::decoding

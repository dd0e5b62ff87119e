/*
 * Tests the body stage in two layers. PackSymbols is called directly with hand-made values and its
 * bytes are compared with sums worked out by hand. DecBody_DecodeBody runs with a fake sampler
 * that records its arguments and answers from a script, so the tests see what the decoder state
 * turns into on the way in and how the values are packed on the way out. The script and the record
 * are globals, because the sampler is a plain function pointer that can carry no state.
 */
#include "DecBody.h"

#include <gtest/gtest.h>

#include "vexeldec.h"

#include <memory>
#include <vector>

namespace vexel::decoding {
namespace {

struct Packed {
    bool accepted;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> flags;
};

Packed pack(std::vector<uint8_t> values, int64_t lastValue, int64_t maxBytes, uint8_t codeType) {
    MemoryStream stream, flags;
    const bool accepted = PackSymbols(stream, flags, values, lastValue, maxBytes, codeType);
    return {accepted, stream.Bytes, flags.Bytes};
}

TEST(PackSymbols, GroupsStartInTheLowestBits) {
    // Code type 0 packs four 2-bit values to a byte: 1 + 2 * 4 + 3 * 16 + 0 = 57 = 0x39. Code type
    // 1 packs eight 3-bit values to three bytes; the first is 1 + 2 * 8 + 3 * 64 = 209 = 0xD1, and
    // the value 6 straddles the second and third.
    EXPECT_EQ(pack({1, 2, 3, 0}, 3, 10, 0).bytes, (std::vector<uint8_t>{0x39}));
    EXPECT_EQ(pack({1, 2, 3, 4, 5, 6, 7, 0}, 7, 10, 1).bytes,
              (std::vector<uint8_t>{0xD1, 0x58, 0x1F}));
    // Code type 7: value 22 (template 5, colour 2) fills bits 0-4 of the first byte.
    EXPECT_EQ(pack({22, 0, 0, 0, 0, 0, 0, 0}, 7, 10, 7).bytes,
              (std::vector<uint8_t>{0x16, 0, 0, 0, 0}));
    // An incomplete group at the end adds no byte.
    EXPECT_EQ(pack({1, 2, 3, 0, 1, 1}, 5, 10, 0).bytes, (std::vector<uint8_t>{0x39}));
}

TEST(PackSymbols, CodeTypeSixFlagsEveryByteWhoseNinthBitBreaksParity) {
    // Three 3-bit values make nine bits: a data byte and a parity bit. Flag 0 means an even number
    // of ones over all nine, so 0x01 with ninth bit 0 is flagged, while 0x101 is not.
    Packed odd = pack({1, 0, 0}, 2, 10, 6);
    EXPECT_EQ(odd.bytes, (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(odd.flags, (std::vector<uint8_t>{1}));
    Packed sound = pack({1, 0, 4, 3, 0, 0}, 5, 10, 6);  // 1 + 4 * 64 = 0x101; then 0x03
    EXPECT_EQ(sound.bytes, (std::vector<uint8_t>{0x01, 0x03}));
    EXPECT_EQ(sound.flags, (std::vector<uint8_t>{0, 0}));
}

// Without the budget the first group would go on to a third byte, 0x1F, and the second group would
// add three bytes of 0xFF.
TEST(PackSymbols, ByteBudgetAndLastValueIndex) {
    // MaxBytes 2 stops the first group of code type 1 after two bytes; nothing after it.
    EXPECT_EQ(pack({1, 2, 3, 4, 5, 6, 7, 0, 7, 7, 7, 7, 7, 7, 7, 7}, 15, 2, 1).bytes,
              (std::vector<uint8_t>{0xD1, 0x58}));
    // Two bytes of code type 0 visit 4 * 2 + 1 values; the ninth is skipped.
    EXPECT_EQ(pack({1, 2, 3, 0, 3, 3, 3, 3, 2}, 8, 2, 0).bytes, (std::vector<uint8_t>{0x39, 0xFF}));
    // A last index past the values is refused, not read.
    Packed refused = pack({1, 2, 3, 0}, 4, 10, 0);
    // Four values end at index 3, so a last index of 4 is already one too far.
    EXPECT_FALSE(refused.accepted);
    EXPECT_TRUE(refused.bytes.empty());
    // Alphabets without packing write nothing.
    EXPECT_TRUE(pack({1, 1, 1, 1}, 3, 10, 3).bytes.empty());
}

// A module sampler standing in for the library: records what it was given and answers with
// scripted values.
struct SamplerCall {
    // The fields are filled by position in fakeSampler, and nearly all are ints, so a changed
    // order here would still compile and mix up the values.
    int width, height, lastColumn, lastLine, unitsPerModule, headerUnits, flags, templateRows,
        lastTemplate, radius, sideUnits, marginUnits, tlX, tlY, trX, trY, blX, blY, maxX, maxY,
        anchorX, anchorY, codeType;
    bool rgbGiven;
    std::vector<uint8_t> firstTemplate;
};
std::vector<SamplerCall> calls;
std::vector<uint8_t> scriptedValues;
int scriptedResult = 0;

// Takes the library's argument list as it stands. The template bytes are copied during the call,
// so the record does not depend on the caller's buffer afterwards; 144 bytes are one 12 x 12
// template.
int fakeSampler(const uint8_t*, const uint8_t* rgb, int width, int height, int lastColumn,
                int lastLine, const uint8_t* templates, const uint8_t*, int unitsPerModule,
                int headerUnits, int flags, int templateRows, int lastTemplate, int radius,
                int sideUnits, int marginUnits, int tlX, int tlY, int trX, int trY, int blX,
                int blY, int maxX, int maxY, int anchorX, int anchorY, int codeType, uint8_t* out,
                int* lastIndex, int*) {
    calls.push_back({width,
                     height,
                     lastColumn,
                     lastLine,
                     unitsPerModule,
                     headerUnits,
                     flags,
                     templateRows,
                     lastTemplate,
                     radius,
                     sideUnits,
                     marginUnits,
                     tlX,
                     tlY,
                     trX,
                     trY,
                     blX,
                     blY,
                     maxX,
                     maxY,
                     anchorX,
                     anchorY,
                     codeType,
                     rgb != nullptr,
                     std::vector<uint8_t>(templates, templates + 144)});
    // A scripted failure returns before the output and the last index are written.
    if (scriptedResult != 0) return scriptedResult;
    // Nothing checks the length here, so a script must fit the array the caller passes.
    for (size_t i = 0; i < scriptedValues.size(); ++i) out[i] = scriptedValues[i];
    *lastIndex = int(scriptedValues.size()) - 1;
    return 0;
}

class BodyAttempt : public ::testing::Test {
  protected:
    // scriptedValues is not cleared, so a test that lets the sampler succeed must set it first.
    // The state is filled in after the reset, which could otherwise overwrite it, and the
    // coordinates all differ so that swapped arguments show.
    void SetUp() override {
        calls.clear();
        scriptedResult = 0;
        SetBodySampler(&fakeSampler);
        ResetDecoderParameters();
        DecoderState& s = decoderState();
        s.CornerTL = {10, 11};
        s.CornerTR = {300, 12};
        s.CornerBL = {9, 200};
        s.MarkerBox = {5, 6, 310, 210};
        s.HeaderAnchor = {40, 47};
        Build_Symbols_Matrix_39C(3, *templates, *centres);  // centre check on set points
    }
    // The installed sampler outlives the fixture, so the library's own is put back for later
    // tests.
    void TearDown() override { SetBodySampler(&ZJ_DecodeBodyToStream); }

    // numCols and numLines are last indexes, not counts: decode(3, 1, ...) reads 4 x 2 = 8
    // modules. The 4 and 6 are the height and width of gray.
    int decode(int numCols, int numLines, int fileSizeCoded, uint8_t codeType) {
        return DecBody_DecodeBody(stream, flags, gray, 4, 6, *templates, *centres, numCols,
                                  numLines, fileSizeCoded, codeType);
    }

    std::unique_ptr<TemplateBank> templates = std::make_unique<TemplateBank>();
    std::unique_ptr<TemplateBank> centres = std::make_unique<TemplateBank>();
    T_MatByte gray = MakeMatrix(4, 6, 128);
    MemoryStream stream, flags;
};

TEST_F(BodyAttempt, HandsTheSamplerTheStateAndPacksItsValues) {
    // 2 x 4 modules of code type 0: two coded bytes.
    scriptedValues = {1, 2, 3, 0, 3, 2, 1, 0};
    ASSERT_EQ(decode(3, 1, 2, 0), 0);
    // The second byte is 3 + 2 * 4 + 1 * 16 + 0 = 27 = 0x1B.
    EXPECT_EQ(stream.Bytes, (std::vector<uint8_t>{0x39, 0x1B}));
    ASSERT_EQ(calls.size(), 1u);
    const SamplerCall& c = calls[0];
    EXPECT_EQ(c.width, 6);
    EXPECT_EQ(c.height, 4);
    EXPECT_EQ(c.lastColumn, 3);
    EXPECT_EQ(c.lastLine, 1);
    EXPECT_EQ(c.unitsPerModule, 3);
    EXPECT_EQ(c.headerUnits, 4);
    EXPECT_EQ(c.flags, 1);
    // 3 units per module at 4 pixels each give 12 rows; the last template is 3 because 2-bit
    // values need four shapes.
    EXPECT_EQ(c.templateRows, 12);
    EXPECT_EQ(c.lastTemplate, 3);
    EXPECT_EQ(c.radius, 1);
    EXPECT_EQ(c.sideUnits, 9);
    EXPECT_EQ(c.marginUnits, 9);
    EXPECT_EQ((std::vector<int>{c.tlX, c.tlY, c.trX, c.trY, c.blX, c.blY}),
              (std::vector<int>{10, 11, 300, 12, 9, 200}));
    // The right and bottom edges of MarkerBox.
    EXPECT_EQ(c.maxX, 310);
    EXPECT_EQ(c.maxY, 210);
    EXPECT_EQ(c.anchorX, 40);
    EXPECT_EQ(c.anchorY, 47);
    EXPECT_FALSE(c.rgbGiven);
    // Template 0 flattened row by row, 12 bytes a row.
    for (int r = 0; r < 12; ++r)
        for (int col = 0; col < 12; ++col)
            ASSERT_EQ(c.firstTemplate[r * 12 + col], templates->at(0).at(r).at(col));
}

TEST_F(BodyAttempt, SixteenRowsOfCodeTypeTwoAndCodeTypeSixFlags) {
    scriptedValues = {1, 0, 0, 1, 0, 4};
    // 3 x 2 modules give two groups of three: 1, 0, 0 has odd parity and is flagged, 1, 0, 4 is
    // even and is not.
    ASSERT_EQ(decode(2, 1, 2, 6), 0);
    EXPECT_EQ(stream.Bytes, (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_EQ(flags.Bytes, (std::vector<uint8_t>{1, 0}));

    scriptedValues = std::vector<uint8_t>(8, 1);
    ASSERT_EQ(decode(3, 1, 2, 2), 0);
    EXPECT_EQ(calls.back().templateRows, 16);
    EXPECT_EQ(calls.back().unitsPerModule, 4);
    EXPECT_EQ(calls.back().radius, 2);
}

// The sampler's code is passed through unchanged and AbortDecoding stays false, unlike for an
// all-zero body.
TEST_F(BodyAttempt, SamplerFailureLeavesTheStreamsAlone) {
    stream.Bytes = {9, 9};
    scriptedResult = 100;
    EXPECT_EQ(decode(3, 1, 2, 0), 100);
    EXPECT_EQ(stream.Bytes, (std::vector<uint8_t>{9, 9}));
    EXPECT_FALSE(decoderState().AbortDecoding);
}

TEST_F(BodyAttempt, AllZeroBodyAbortsTheDecode) {
    scriptedValues = std::vector<uint8_t>(8, 0);
    EXPECT_EQ(decode(3, 1, 2, 0), 1);
    EXPECT_TRUE(decoderState().AbortDecoding);
}

TEST_F(BodyAttempt, AlphabetsWithoutBodyReadingAreRefusedBeforeSampling) {
    for (uint8_t codeType : {3, 4, 8}) {
        // Cleared on each pass, so that every code type has to set it itself.
        decoderState().AbortDecoding = false;
        EXPECT_EQ(decode(3, 1, 2, codeType), 1) << int(codeType);
        EXPECT_TRUE(decoderState().AbortDecoding);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(BodyAttempt, CodedSizeBeyondTheModulesIsRefused) {
    // 8 modules, 8 extra entries: 5 bytes of code type 0 would visit 21 values.
    scriptedValues = std::vector<uint8_t>(8, 1);
    // The old byte shows whether the stream was touched: it survives the refusal, while the
    // successful decode below replaces it.
    stream.Bytes = {7};
    EXPECT_EQ(decode(3, 1, 5, 0), 3);
    EXPECT_EQ(stream.Bytes, (std::vector<uint8_t>{7}));
    // Three bytes visit 13 values, 4 of them past the modules: still inside the array.
    EXPECT_EQ(decode(3, 1, 3, 0), 0);
    // Four ones pack to 1 + 4 + 16 + 64 = 0x55; the third byte comes from the extra entries past
    // the modules, which must be zero.
    EXPECT_EQ(stream.Bytes, (std::vector<uint8_t>{0x55, 0x55, 0x00}));
}

}  // namespace
}  // namespace vexel::decoding

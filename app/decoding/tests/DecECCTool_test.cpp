#include "DecECCTool.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "block_coder.h"

namespace vexel::decoding {
namespace {

// A coded body as the test kit's stamp encoder builds it: data blocks, vertical parity blocks
// over every data column of each group, horizontal parity on every block, byte-interleaved.
struct CodedBody {
    int numBlocks, blockLength, npar, nparEccV, padding;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> interleaved;

    CodedBody(int dataBlocks, int blockLength_, int npar_, int nparEccV_, int padding_,
              unsigned seed)
        : blockLength(blockLength_), npar(npar_), nparEccV(nparEccV_) {
        const int dataBytes = blockLength - npar;
        std::mt19937 random(seed);
        payload.resize(size_t(dataBlocks * dataBytes - padding_));
        for (auto& b : payload) b = uint8_t(random());
        const auto parts = stampgen::splitIntoDataParts(payload, dataBytes, padding);
        const auto codewords = stampgen::withHorizontalParity(
            stampgen::withVerticalParity(parts, nparEccV), blockLength);
        numBlocks = int(codewords.size());
        interleaved = stampgen::interleave(codewords);
    }

    size_t interleavedOffset(int block, int byte) const {
        return size_t(block) + size_t(byte) * numBlocks;
    }
};

// Damage in the coordinates of the printed stream.
void damage(const CodedBody& body, std::vector<uint8_t>& stream, int block,
            std::initializer_list<int> bytes) {
    for (int j : bytes) stream[body.interleavedOffset(block, j)] ^= 0x5A;
}

void wipe(const CodedBody& body, std::vector<uint8_t>& stream, int block) {
    for (int j = 0; j < body.blockLength; ++j)
        stream[body.interleavedOffset(block, j)] =
            uint8_t(~stream[body.interleavedOffset(block, j)]);
}

struct AttemptResult {
    int result;
    bool progress;
    MemoryStream stream;
};

AttemptResult decodeAttempt(const CodedBody& body, const std::vector<uint8_t>& printed,
                            uint8_t codeType = 0, std::vector<uint8_t> flags = {},
                            int32_t* erasureCount = nullptr) {
    AttemptResult r{1, false, {}};
    r.stream.Bytes = printed;
    MemoryStream flagStream;
    flagStream.Bytes = std::move(flags);
    int32_t erasures = -1;
    DeInterleaveStreams(r.stream, flagStream, erasures, body.blockLength, codeType);
    if (erasureCount) *erasureCount = erasures;
    r.result =
        Global_ECCDecodeVP(3, r.stream, uint8_t(body.nparEccV), uint8_t(body.npar), body.padding,
                           body.blockLength, body.numBlocks, flagStream, r.progress);
    return r;
}

void startDecode(const CodedBody& body) {
    ResetDecoderParameters();
    EccInit(body.numBlocks, body.blockLength, uint8_t(body.npar), uint8_t(body.nparEccV));
}

TEST(EccLayout, GroupsDataAndParityBlocks) {
    const BlockLayout l = ComputeBlockLayout(300, 20, 4, 10, 255);
    EXPECT_EQ(l.groups, 2);
    EXPECT_EQ(l.dataBlocks, 280);
    EXPECT_EQ(l.groupBlocks, 150);
    EXPECT_EQ(l.lastGroupBlocks, 150);
    EXPECT_EQ(l.dataBytes, 16);
}

TEST(EccDeInterleave, GathersWholeCodewordsAndMarksEveryByteSound) {
    MemoryStream stream, flags;
    for (int i = 0; i < 1000; ++i) stream.Bytes.push_back(uint8_t(i % 251 + 1));
    int32_t erasures = -1;
    DeInterleaveStreams(stream, flags, erasures, 255, 0);
    ASSERT_EQ(stream.Size(), 1000);
    EXPECT_EQ(stream.Bytes[255], 2);  // codeword 1 starts with stream byte 1
    EXPECT_EQ(stream.Bytes[1], 4);    // codeword 0, byte 1 is stream byte 3
    for (int i = 765; i < 1000; ++i) ASSERT_EQ(stream.Bytes[i], 0) << i;
    EXPECT_EQ(erasures, 0);
    EXPECT_EQ(flags.Bytes, std::vector<uint8_t>(1000, 0));

    // A failed de-interleave says why and leaves both streams as they were.
    const std::vector<uint8_t> before = stream.Bytes;
    decoderState().LastError = "NoErr";
    DeInterleaveStreams(stream, flags, erasures, 0, 6);
    EXPECT_EQ(decoderState().LastError, "ECCDeInterleave Ret Code = 1");
    EXPECT_EQ(stream.Bytes, before);
    EXPECT_EQ(flags.Size(), 1000);
}

TEST(EccRows, ErrorsAndFlaggedErasuresCorrectedWithoutVerticalCode) {
    const CodedBody body(6, 60, 12, 0, 7, 1);
    std::vector<uint8_t> printed = body.interleaved;
    std::vector<uint8_t> flags(printed.size(), 0);
    for (int b = 0; b < 5; ++b) damage(body, printed, b, {0, 9, 17, 33, 50, 59});  // Npar / 2
    // Block 5: five flagged bytes and three more errors: 5 + 2 * 3 <= 12 with the flags. Its
    // correction changes seven data bytes, more than Npar / 2: stored, but the block stays open.
    damage(body, printed, 5, {1, 2, 3, 4, 5, 20, 30, 55});
    for (int j : {1, 2, 3, 4, 5}) flags[body.interleavedOffset(5, j)] = 1;

    startDecode(body);
    int32_t erasureCount = 0;
    AttemptResult r = decodeAttempt(body, printed, 6, flags, &erasureCount);
    EXPECT_EQ(erasureCount, 5);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.progress);
    EXPECT_EQ(r.stream.Bytes, body.payload);
    EXPECT_EQ(CurrentEccState().BlockStatus, (std::vector<uint8_t>{1, 1, 1, 1, 1, 0}));
}

TEST(EccRows, FlagsAtHalfTheParityAreIgnoredAndTheBlockStaysOpen) {
    const CodedBody body(3, 60, 12, 0, 0, 2);
    std::vector<uint8_t> printed = body.interleaved;
    std::vector<uint8_t> flags(printed.size(), 0);
    // Six flagged errors and one more: decodable with the flags, not without them.
    damage(body, printed, 1, {1, 2, 3, 4, 5, 6, 40});
    for (int j : {1, 2, 3, 4, 5, 6}) flags[body.interleavedOffset(1, j)] = 1;

    startDecode(body);
    AttemptResult r = decodeAttempt(body, printed, 6, flags);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.progress);
    EXPECT_EQ(CurrentEccState().BlockStatus, (std::vector<uint8_t>{1, 0, 1}));
    // Stream unchanged by a failed call: still the de-interleaved coded bytes.
    EXPECT_EQ(r.stream.Size(), 180);

    // The same stream again adds nothing.
    r = decodeAttempt(body, printed, 6, flags);
    EXPECT_EQ(r.result, 1);
    EXPECT_FALSE(r.progress);
}

TEST(EccColumns, WipedBlocksInBothGroupsComeBackFromTheVerticalCode) {
    const CodedBody body(280, 20, 4, 10, 3, 3);
    ASSERT_EQ(body.numBlocks, 300);
    std::vector<uint8_t> printed = body.interleaved;
    for (int b : {3, 50, 77, 285, 140, 200, 295}) wipe(body, printed, b);
    // Row errors within the horizontal code's reach do not count against the columns.
    for (int b = 100; b < 112; ++b) damage(body, printed, b, {b % 20, (b + 7) % 20});

    startDecode(body);
    AttemptResult r = decodeAttempt(body, printed);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.progress);
    EXPECT_EQ(r.stream.Bytes, body.payload);
    const EccDecodeState& s = CurrentEccState();
    EXPECT_EQ(s.BlockStatus[3], 0);  // never passed horizontally
    EXPECT_EQ(s.BlockStatus[100], 1);
    for (const auto& group : s.VerticalStatus) EXPECT_EQ(group, std::vector<uint8_t>(16, 1));
}

TEST(EccColumns, TooManyWipedBlocksInOneGroupFailWithoutWritingTheStream) {
    const CodedBody body(36, 30, 6, 4, 0, 4);
    ASSERT_EQ(body.numBlocks, 40);
    std::vector<uint8_t> printed = body.interleaved;
    for (int b : {1, 5, 9, 13, 17}) wipe(body, printed, b);  // five erasures, four parity

    startDecode(body);
    AttemptResult r = decodeAttempt(body, printed);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.stream.Size(), 40 * 30);
}

TEST(EccAttempts, CorrectionsOfOneTemplateSetCarryIntoTheNext) {
    const CodedBody body(20, 40, 8, 0, 5, 5);
    std::vector<uint8_t> firstSet = body.interleaved, secondSet = body.interleaved;
    for (int b = 10; b < 20; ++b) wipe(body, firstSet, b);
    for (int b = 0; b < 10; ++b) wipe(body, secondSet, b);

    startDecode(body);
    AttemptResult first = decodeAttempt(body, firstSet);
    EXPECT_EQ(first.result, 1);
    EXPECT_TRUE(first.progress);
    AttemptResult second = decodeAttempt(body, secondSet);
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(second.progress);
    EXPECT_EQ(second.stream.Bytes, body.payload);

    // A new decode forgets them.
    startDecode(body);
    EXPECT_EQ(decodeAttempt(body, secondSet).result, 1);
}

TEST(EccAttempts, VerticalCorrectionsCarryIntoTheNextSet) {
    const CodedBody body(24, 25, 4, 6, 2, 6);
    ASSERT_EQ(body.numBlocks, 30);
    // First set: eight wiped data blocks, more than the six vertical parity blocks can restore.
    std::vector<uint8_t> firstSet = body.interleaved, secondSet = body.interleaved;
    for (int b : {0, 2, 4, 6, 8, 10, 12, 14}) wipe(body, firstSet, b);
    // Second set: three of those still wiped, plus two others.
    for (int b : {0, 2, 4, 20, 22}) wipe(body, secondSet, b);

    startDecode(body);
    EXPECT_EQ(decodeAttempt(body, firstSet).result, 1);
    AttemptResult second = decodeAttempt(body, secondSet);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(second.stream.Bytes, body.payload);
}

TEST(EccShortStream, MissingBytesAreZeroAndCountAsErasures) {
    const CodedBody body(4, 50, 20, 0, 0, 7);
    MemoryStream stream, flags;
    stream.Bytes = body.interleaved;
    int32_t erasures = 0;
    startDecode(body);
    DeInterleaveStreams(stream, flags, erasures, body.blockLength, 0);
    // The body delivered nine bytes too few (the end of block 3's parity) and five of its data
    // bytes are wrong: 9 + 2 * 5 <= 20 only when the missing bytes count as erasures.
    stream.Bytes.resize(stream.Bytes.size() - 9);
    flags.Bytes.resize(stream.Bytes.size());
    for (int j : {0, 7, 14, 21, 28}) stream.Bytes[3 * 50 + j] ^= 0xC3;
    bool progress = false;
    EXPECT_EQ(Global_ECCDecodeVP(0, stream, 0, 20, 0, 50, 4, flags, progress), 0);
    EXPECT_EQ(stream.Bytes, body.payload);
}

}  // namespace
}  // namespace vexel::decoding

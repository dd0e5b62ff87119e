// Body blocks: every codeword and every vertical column must check out under libfec,
// the interleaved stream must de-interleave into the codewords, and the data parts must
// give back the payload.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "block_coder.h"
#include "stamp_checksums.h"
#include "stamp_encoder.h"

namespace stampgen {
namespace {

// Lets unique_ptr own libfec's untyped codec handle, which must be released through free_rs_char
// and not through delete.
struct RsDeleter {
    void operator()(void* rs) const { free_rs_char(rs); }
};
using Rs = std::unique_ptr<void, RsDeleter>;

// Syndrome check through libfec's own decoder: 0 corrections means a valid codeword.
int corrections(std::vector<uint8_t> codeword, int parity) {
    // Codecs are built on first use, one per pair of codeword length and parity count, and reused,
    // because the tests check thousands of rows and columns of few distinct shapes.
    static std::map<std::pair<size_t, int>, Rs> codecs;
    auto& rs = codecs[{codeword.size(), parity}];
    // The last argument shortens the 255-byte code: a 160-byte codeword is treated as if 95 zero
    // bytes stood before it. A codeword may therefore not be longer than 255 bytes.
    if (!rs) rs.reset(init_rs_char(8, 0x11D, 1, 1, parity, 255 - int(codeword.size())));
    // The decoder repairs its buffer in place, which is why the codeword is taken by value. It
    // returns -1 when the damage is beyond repair, so callers compare with exactly 0.
    return decode_rs_char(rs.get(), codeword.data(), nullptr, 0);
}

// Repeatable pseudo-random bytes: the seed is fixed, so a failure recurs with the same data, and a
// shorter sample is a prefix of a longer one.
std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of a generator of this kind repeat after short
        // periods.
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// 300 blocks exceed the 255 one column codeword can hold, so they split into two groups of 150,
// each with 140 data and 10 parity blocks. All data blocks come before all parity blocks, so the
// second group's parity starts at 280 + 10 = 290.
TEST(BodyBlocks, GroupsOfAThreeHundredBlockBody) {
    const VerticalGroups v = verticalGroupsFor(300, 10);
    EXPECT_EQ(v.groups, 2);
    EXPECT_EQ(v.dataBlocks, 280);
    EXPECT_EQ(v.perGroup, 150);
    EXPECT_EQ(v.lastGroup, 150);
    EXPECT_EQ(v.firstDataBlock(1), 140);
    EXPECT_EQ(v.firstParityBlock(1), 290);
    EXPECT_EQ(numBlocksFor(280, 10), 300);
}

TEST(BodyBlocks, EveryRowAndColumnIsACodeword) {
    // Two vertical groups (more than 255 blocks) and a single one.
    struct Case {
        size_t payload;
        int blockIndex, parityIndex, vertical;
    };
    // The indexes select 100 - 10 = 90, 160 - 40 = 120 and 255 - 50 = 205 data bytes per block. No
    // payload is a multiple of its block's data size, so filler removal is exercised in each case.
    for (const Case c : {Case{20000, 0, 0, 10}, Case{5000, 3, 5, 4}, Case{700, 7, 7, 0}}) {
        StampOptions o;
        o.headerType = 6;
        o.codeType = 1;
        o.blockLengthIndex = c.blockIndex;
        o.parityIndex = c.parityIndex;
        o.verticalParity = c.vertical;
        o.compression = Compression::None;
        const auto payload = sample(c.payload);
        const EncodedStamp s = encodeDocument(payload, o).front();
        SCOPED_TRACE(testing::Message() << "payload " << c.payload);
        const int k = s.blockLength - s.parityBytes;

        ASSERT_EQ(static_cast<int>(s.codewords.size()), s.numBlocks);
        for (const auto& cw : s.codewords) {
            ASSERT_EQ(static_cast<int>(cw.size()), s.blockLength);
            EXPECT_EQ(corrections(cw, s.parityBytes), 0);
        }

        const VerticalGroups v = verticalGroupsFor(s.numBlocks, c.vertical);
        EXPECT_EQ(v.dataBlocks, s.dataBlocks);
        if (c.vertical > 0) {
            for (int g = 0; g < v.groups; ++g) {
                const int f = v.dataBlocksInGroup(g);
                // Only the data columns are walked here; the row parity of the vertical parity
                // blocks was already covered by the loop over all codewords.
                for (int col = 0; col < k; ++col) {
                    // A column is gathered from two separate places, the group's data blocks and
                    // then its parity blocks, because the decoder expects parity at the end.
                    std::vector<uint8_t> column;
                    for (int b = 0; b < f; ++b)
                        column.push_back(s.codewords[v.firstDataBlock(g) + b][col]);
                    for (int b = 0; b < c.vertical; ++b)
                        column.push_back(s.codewords[v.firstParityBlock(g) + b][col]);
                    ASSERT_EQ(corrections(column, c.vertical), 0)
                        << "group " << g << " column " << col;
                }
            }
        }

        // De-interleave as the reader does: out[i * n + j] = in[i + j * count].
        const size_t n = s.blockLength;
        // The stream holds byte 0 of every block, then byte 1 of every block, and so on, so the
        // stride between neighbouring bytes of one block is the block count.
        const size_t count = s.stream.size() / n;
        ASSERT_EQ(count, s.codewords.size());
        for (size_t i = 0; i < count; ++i)
            for (size_t j = 0; j < n; ++j) ASSERT_EQ(s.stream[i + j * count], s.codewords[i][j]);

        std::vector<uint8_t> back;
        for (int b = 0; b < s.dataBlocks; ++b)
            back.insert(back.end(), s.codewords[b].begin(), s.codewords[b].begin() + k);
        // Filler sits at the end of the last data block, so cutting it from the tail leaves the
        // payload alone.
        back.resize(back.size() - s.fields.padding);
        EXPECT_EQ(back, payload);
    }
}

TEST(BodyBlocks, RequestedPaddingStaysWithinTheLastBlock) {
    // 100-byte blocks with 30 parity bytes: 70 data bytes per block.
    struct Case {
        size_t payload;
        int asked, padding, blocks;  // padding -1: refused
    };
    // 1000 bytes need 15 blocks (1050), leaving 50 filler bytes, so asking for 50 changes nothing.
    // Asking for 60 would take a 16th block and 120 filler bytes, more than the 70 one block
    // holds. 980 bytes fill 14 blocks exactly, so asking for 20 adds one whole block of filler.
    // 1045 bytes leave room for 5, and asking for 6 would mean 75.
    const std::vector<Case> cases = {
        {1000, 0, 50, 15}, {1000, 50, 50, 15}, {1000, 60, -1, 0},
        {980, 0, 0, 14},   {980, 20, 70, 15},  {1045, 6, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.payload << " bytes, padding " << c.asked);
        StampOptions o;
        o.compression = Compression::None;
        o.minPadding = c.asked;
        if (c.padding < 0) {
            EXPECT_THROW(encodeDocument(sample(c.payload), o), std::invalid_argument);
            continue;
        }
        const EncodedStamp s = encodeDocument(sample(c.payload), o).front();
        EXPECT_EQ(s.fields.padding, c.padding);
        EXPECT_EQ(s.header[10], c.padding);
        EXPECT_EQ(s.dataBlocks, c.blocks);
    }
}

TEST(BodyBlocks, CheckedBlocksOfTheLibraryLayout) {
    const std::string digits = "123456789";
    const std::vector<uint8_t> nine(digits.begin(), digits.end());
    // The digits 1 to 9 are the customary check input for CRC routines, with published results to
    // compare against.
    EXPECT_EQ(crc16(nine), 0x6F91);
    EXPECT_EQ(crc32Of(nine), 0xCBF43926u);

    // Block length 100, parity 10 per cent: 90 data bytes, the first two a CRC-16.
    StampOptions o;
    o.rules = Rules::Library;
    o.headerType = 7;
    o.parityIndex = 0;
    o.compression = Compression::None;
    const auto payload = sample(1000);
    const EncodedStamp s = encodeDocument(payload, o).front();
    EXPECT_EQ(s.parityBytes, 10);
    std::vector<uint8_t> joined;
    for (const auto& cw : s.codewords) {
        EXPECT_EQ(corrections(cw, 10), 0);
        const std::vector<uint8_t> rest(cw.begin() + 2, cw.begin() + 90);
        // The block's CRC-16 is stored low byte first and covers the 88 bytes after it, filler
        // included in the last block.
        EXPECT_EQ(cw[0] | cw[1] << 8, crc16(rest));
        joined.insert(joined.end(), rest.begin(), rest.end());
    }
    // (90 - 2) x blocks - padding = payload + its 4-byte CRC-32.
    joined.resize(joined.size() - s.fields.padding);
    // 1004 bytes take 12 blocks of 88 (1056), so 52 filler bytes have been cut. The size must hold
    // before the reads below.
    ASSERT_EQ(joined.size(), payload.size() + 4);
    // The cast keeps the top byte from being shifted into the sign bit of an int and makes the
    // comparison unsigned.
    EXPECT_EQ(joined[0] | joined[1] << 8 | joined[2] << 16 | uint32_t(joined[3]) << 24,
              crc32Of(payload));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), joined.begin() + 4));
    EXPECT_EQ(s.header[1] >> 4, 7);
}

TEST(BodyBlocks, DocumentOverSeveralStampsJoinsBack) {
    const auto document = sample(9000);
    StampOptions o;
    o.headerType = 0;
    o.codeType = 6;
    o.compression = Compression::Zlib;
    o.parts = 3;
    o.documentId = 0xCAFEF00D;
    o.documentName = "doc.xml";
    const auto stamps = encodeDocument(document, o);
    ASSERT_EQ(stamps.size(), 3u);
    std::vector<uint8_t> joined;
    size_t partSize = 0;
    for (size_t i = 0; i < stamps.size(); ++i) {
        const auto& p = stamps[i].payload;
        // Each part opens with a 63-byte header; this must hold before the fixed offsets below are
        // read.
        ASSERT_GE(p.size(), 63u);
        EXPECT_EQ(p[0], 63);
        EXPECT_EQ(p[1], i);
        EXPECT_EQ(p[2], 3);
        EXPECT_EQ(p[7] & 1, 1);  // the assembled document is compressed
        EXPECT_EQ((p[8] << 24 | p[9] << 16 | p[10] << 8 | p[11]), static_cast<int>(0xCAFEF00D));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[12])), "doc.xml");
        EXPECT_TRUE(stamps[i].fields.multiStamp);
        EXPECT_EQ(stamps[i].header[9] & 0x40, 0x40);
        // Every part but the last carries the same number of document bytes; the last takes what
        // remains and may be shorter.
        if (i + 1 < stamps.size()) {
            if (i == 0) partSize = p.size() - 63;
            EXPECT_EQ(p.size() - 63, partSize);
        } else {
            EXPECT_LE(p.size() - 63, partSize);
        }
        joined.insert(joined.end(), p.begin() + 63, p.end());
    }
    // The document is compressed once and then split, so the parts expand only after being joined
    // in order, not one by one.
    EXPECT_EQ(joined, compressPayload(document, Compression::Zlib));
}

}  // namespace
}  // namespace stampgen

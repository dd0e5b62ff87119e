// The header words must check out under an independent Reed-Solomon decoder, and the
// byte map must hold the fields where the reader looks for them.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <array>
#include <memory>
#include <vector>

#include "stamp_encoder.h"
#include "stamp_format.h"

namespace stampgen {
namespace {

struct RsDeleter {
    void operator()(void* rs) const { free_rs_char(rs); }
};

// RS(24,12) as the library decodes it: field 0x11D, roots alpha^1 .. alpha^12.
std::unique_ptr<void, RsDeleter> headerDecoder() {
    return std::unique_ptr<void, RsDeleter>(init_rs_char(8, 0x11D, 1, 1, 12, 255 - 24));
}

TEST(HeaderWord, CorrectsSixErrorsUnderLibfec) {
    HeaderFields h;
    h.headerType = 6;
    h.codeType = 1;
    h.customerCode = 0xABC;
    h.applicationCode = 0x5D;
    h.lines = 300;
    h.cols = 700;
    h.numBlocks = 5000;
    h.verticalParity = 4;
    h.padding = 17;
    const auto header = encodeHeader(h);
    const auto word = headerWord(header);
    auto rs = headerDecoder();

    std::array<uint8_t, 24> clean = word;
    EXPECT_EQ(decode_rs_char(rs.get(), clean.data(), nullptr, 0), 0);

    std::array<uint8_t, 24> damaged = word;
    for (int pos : {0, 3, 7, 11, 15, 23}) damaged[pos] ^= 0x5A;
    EXPECT_EQ(decode_rs_char(rs.get(), damaged.data(), nullptr, 0), 6);
    EXPECT_EQ(damaged, word);
}

TEST(HeaderBytes, FieldsSitWhereTheReaderTakesThem) {
    // Type 6, code type 0, compressed single stamp, block-length index 1, parity index 3,
    // 10 blocks with 2 vertical parity blocks and 5 filler bytes.
    HeaderFields h;
    h.headerType = 6;
    h.codeType = 0;
    h.numBlocks = 10;
    h.blockLengthIndex = 1;
    h.parityIndex = 3;
    h.verticalParity = 2;
    h.padding = 5;
    h.compressed = true;
    h.lines = 0x123;
    h.cols = 0x456;
    h.customerCode = 0x9A7;
    h.applicationCode = 0xC4;
    const auto b = encodeHeader(h);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0x60);
    EXPECT_EQ(b[2], 0xA7);
    EXPECT_EQ(b[3], 0x49);  // customer bits 11-8 low, application bits 3-0 high
    EXPECT_EQ(b[4], 0xAC);  // application bits 7-4 low, V bits 3-0 high (V = 10)
    EXPECT_EQ(b[5], 0x00);
    EXPECT_EQ(b[6], 0x23);
    EXPECT_EQ(b[7], 0x61);  // lines bits 11-8, cols bits 3-0
    EXPECT_EQ(b[8], 0x45);
    EXPECT_EQ(b[9], 0x0B);
    EXPECT_EQ(b[10], 5);
    EXPECT_EQ(b[11], 0x01);

    h.compressed = false;
    h.multiStamp = true;
    EXPECT_EQ(encodeHeader(h)[9], 0xCB);
    h.numBlocks = 3 * 4096 + 10;
    EXPECT_EQ(encodeHeader(h)[11], 0x31);
}

TEST(HeaderBytes, ChecksumTypesSumBytesOneToTen) {
    for (int type : {1, 2}) {
        HeaderFields h;
        h.headerType = type;
        h.codeType = 6;
        h.lines = 30;
        h.cols = 200;
        h.unusedCapacity = 77;
        h.nparBytes = 40;
        h.padding = 9;
        const auto b = encodeHeader(h);
        int sum = 0;
        for (int i = 1; i <= 10; ++i) sum += b[i];
        EXPECT_EQ(b[11], sum % 256) << "header type " << type;
    }
}

TEST(EncodedHeader, LayoutValuesFollowTheHeaderRules) {
    // Each row: header type, code type, block-length index, parity index, vertical parity;
    // the derived block length and parity bytes must be what the reader derives.
    struct Case {
        int headerType, codeType, blockIndex, parityIndex, vertical, blockLength, parity;
    };
    const std::vector<Case> cases = {
        {6, 1, 1, 3, 0, 120, 30}, {0, 6, 7, 7, 4, 255, 50}, {2, 0, 2, 1, 0, 20, 1},
        {3, 5, 6, 6, 0, 100, 50}, {5, 1, 3, 2, 2, 40, 4},   {4, 2, 7, 3, 0, 255, 51},
        {1, 1, 0, 0, 0, 255, 40},
    };
    std::vector<uint8_t> payload(3000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + i / 13);
    for (const Case& c : cases) {
        StampOptions o;
        o.headerType = c.headerType;
        o.codeType = c.codeType;
        o.blockLengthIndex = c.blockIndex;
        o.parityIndex = c.parityIndex;
        o.verticalParity = c.vertical;
        o.compression = c.headerType == 1 ? Compression::Zlib : Compression::None;
        const auto s = encodeDocument(payload, o).front();
        SCOPED_TRACE(testing::Message() << "header type " << c.headerType);
        EXPECT_EQ(s.blockLength, c.blockLength);
        EXPECT_EQ(s.parityBytes, c.parity);
        EXPECT_EQ(s.header[1], (c.headerType << 4) | c.codeType);
        const int k = c.blockLength - c.parity;
        EXPECT_EQ(s.dataBlocks * k - s.fields.padding, static_cast<int>(s.payload.size()));
        if (c.headerType >= 1 && c.headerType <= 5) {
            // The reader takes the block count from the grid's capacity less V.
            const int bits = bitsPerModule(c.codeType);
            const double modules = double(s.lines) * s.cols;
            const double capacity = c.codeType == 6 ? modules * 3 / 9 : modules * bits / 8;
            const int v = s.header[4] >> 4 | s.header[5] << 4;
            const int coded = static_cast<int>(capacity - v);
            EXPECT_EQ(coded, s.fileSizeCoded);
            EXPECT_EQ(coded / c.blockLength, s.numBlocks);
        } else {
            EXPECT_EQ((s.header[4] >> 4 | s.header[5] << 4) + 4096 * (s.header[11] >> 4),
                      s.numBlocks);
        }
    }
}

}  // namespace
}  // namespace stampgen

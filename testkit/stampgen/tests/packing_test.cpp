// Module values must unpack to the coded stream the way the body reader packs them:
// values of a group added at rising bit positions, whole groups only, at most B bytes.
#include <gtest/gtest.h>

#include <vector>

#include "module_packing.h"
#include "stamp_encoder.h"

namespace stampgen {
namespace {

// 1 when the low eight bits hold an odd number of ones; the mask keeps code type 6's ninth bit out
// of the count.
int parity(unsigned b) { return __builtin_popcount(b & 0xFF) & 1; }

// Unpacking written after the reader: bytes and, for code type 6, the parity flags.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& values, int lastValue, int maxBytes,
                            int codeType, std::vector<uint8_t>* flags = nullptr) {
    // A group is the smallest run of values that ends on a byte boundary: four 2-bit values make
    // one byte, eight 3-bit values three, and eight 5-bit values five. Code type 6 instead spends
    // nine bits on one byte and its parity bit.
    const int shift = codeType == 0 || codeType == 2 ? 2 : codeType == 7 ? 5 : 3;
    const int groupValues = codeType == 0 || codeType == 2 ? 4 : codeType == 6 ? 3 : 8;
    const int groupBytes = codeType == 0 || codeType == 2 || codeType == 6 ? 1
                           : codeType == 7                                 ? 5
                                                                           : 3;
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int p = 0;
    // The bound is inclusive, so the loop may step one value past the coded data; values beyond
    // the end of the vector count as zero.
    for (int i = 0; i <= lastValue; ++i) {
        if (static_cast<int>(out.size()) >= maxBytes) continue;
        const uint64_t v = i < static_cast<int>(values.size()) ? values[i] : 0;
        acc += v << (shift * p);
        if (p == groupValues - 1) {
            // The last group may hold more bytes than are still wanted, so the limit is tested per
            // byte as well.
            for (int k = 0; k < groupBytes && static_cast<int>(out.size()) < maxBytes; ++k)
                out.push_back(static_cast<uint8_t>(acc >> (8 * k)));
            // A flag of 0 means the ninth bit agrees with the byte's parity. It has meaning for
            // code type 6 only.
            if (flags) flags->push_back(parity(unsigned(acc)) == int((acc >> 8) & 1) ? 0 : 1);
            acc = 0;
            p = 0;
        } else {
            ++p;
        }
    }
    return out;
}

// The value count for a stream, rounded up: 4 bytes of code type 1 need two groups, 16 values,
// while code type 7 rounds to single values, so 220 bytes give 352.
int lastValueFor(int bytes, int codeType) {
    switch (codeType) {
        case 0:
        case 2:
            return 4 * bytes;
        case 1:
        case 5:
            return 8 * ((bytes + 2) / 3);
        case 6:
            return 3 * bytes;
        default:
            return (8 * bytes + 4) / 5;
    }
}

TEST(ModulePacking, KnownGroups) {
    EXPECT_EQ(packIntoModules(std::vector<uint8_t>{0x39}, 0), (std::vector<uint8_t>{1, 2, 3, 0}));
    // Read low byte first, the bytes form 0x1F58D1, whose octal digits from the lowest up are 1 to
    // 7.
    EXPECT_EQ(packIntoModules(std::vector<uint8_t>{0xD1, 0x58, 0x1F}, 1),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
    // Code type 6: 0x01 has odd parity, so the ninth bit is set (third value 4).
    EXPECT_EQ(packIntoModules(std::vector<uint8_t>{0x01}, 6), (std::vector<uint8_t>{1, 0, 4}));
    EXPECT_EQ(packIntoModules(std::vector<uint8_t>{0x03}, 6), (std::vector<uint8_t>{3, 0, 0}));
    // Code type 7: the first value is bits 0-4 of the first byte (22 = 10110).
    EXPECT_EQ(packIntoModules(std::vector<uint8_t>{22, 0, 0, 0, 0}, 7).front(), 22);
}

TEST(ModulePacking, EncodedModulesUnpackToTheCodedStream) {
    std::vector<uint8_t> payload(4321);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 31 + (i >> 5));
    struct Case {
        int headerType, codeType;
    };
    for (const Case c : {Case{6, 0}, Case{6, 1}, Case{0, 6}, Case{6, 7}, Case{3, 2}, Case{4, 5}}) {
        StampOptions o;
        o.headerType = c.headerType;
        o.codeType = c.codeType;
        // For header type 6 this index means 220-byte blocks, a multiple of five, so code type 7
        // ends on a whole group; unpack drops an unfinished one.
        o.blockLengthIndex = c.headerType >= 2 ? 6 : 2;
        o.compression = Compression::None;
        const EncodedStamp s = encodeDocument(payload, o).front();
        SCOPED_TRACE(testing::Message() << "code type " << c.codeType);
        ASSERT_EQ(s.modules.size(), size_t(s.lines) * s.cols);
        // The grid may be larger than the stream needs, as the remaining modules are filler.
        ASSERT_GE(s.modules.size(), size_t(lastValueFor(s.fileSizeCoded, c.codeType)));
        const int limit = c.codeType == 7 ? 31 : c.codeType == 0 || c.codeType == 2 ? 3 : 7;
        for (uint8_t v : s.modules) ASSERT_LE(v, limit);
        std::vector<uint8_t> flags;
        const auto bytes = unpack(s.modules, lastValueFor(s.fileSizeCoded, c.codeType),
                                  s.fileSizeCoded, c.codeType, &flags);
        EXPECT_EQ(bytes, s.stream);
        if (c.codeType == 6) {
            for (uint8_t f : flags) ASSERT_EQ(f, 0);
        }
    }
}

}  // namespace
}  // namespace stampgen

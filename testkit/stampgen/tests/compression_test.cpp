// The compressed payloads must expand with independent decoders: xz's liblzma for the
// LZMA form (behind its 9-byte stamp header) and zlib's inflate.
#include "compression.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace stampgen {
namespace {

// Repetitive markup that compresses well. The loop runs past n by up to one item, and the cut
// afterwards makes the length exact.
std::vector<uint8_t> text(size_t n) {
    std::string s;
    while (s.size() < n)
        s += "<doc><item id=\"" + std::to_string(s.size()) + "\">stamp</item></doc>\n";
    s.resize(n);
    return {s.begin(), s.end()};
}

// The stamp form holds a 4-byte unpacked size; the legacy .lzma container wants 8.
std::vector<uint8_t> expandWithLiblzma(const std::vector<uint8_t>& packed, size_t expected) {
    // The nine bytes are one property byte, four of dictionary size and four of unpacked size.
    // Sizes are little-endian, so four zero bytes after them widen the size to 64 bits without
    // changing it.
    std::vector<uint8_t> legacy(packed.begin(), packed.begin() + 9);
    legacy.insert(legacy.end(), 4, 0);
    legacy.insert(legacy.end(), packed.begin() + 9, packed.end());
    lzma_stream strm = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_decoder(&strm, UINT64_MAX), LZMA_OK);
    // The 16 spare bytes let output that is too long show up as a mismatch instead of being cut
    // off at the expected size.
    std::vector<uint8_t> out(expected + 16);
    strm.next_in = legacy.data();
    strm.avail_in = legacy.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    const lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    EXPECT_EQ(r, LZMA_STREAM_END);
    out.resize(out.size() - strm.avail_out);
    lzma_end(&strm);
    return out;
}

TEST(Compression, LzmaFormExpandsWithLiblzma) {
    for (size_t n : {1u, 1000u, 200000u}) {
        const auto data = text(n);
        const auto packed = compressPayload(data, Compression::Lzma);
        ASSERT_GT(packed.size(), 9u);
        // The property byte packs three settings as (pb * 5 + lp) * 9 + lc, whose largest value is
        // 224.
        EXPECT_LT(packed[0], 225);
        EXPECT_EQ(packed[1] | packed[2] << 8 | packed[3] << 16 | packed[4] << 24, 0x100000);
        EXPECT_EQ(packed[5] | packed[6] << 8 | packed[7] << 16 | packed[8] << 24, int(n));
        EXPECT_EQ(expandWithLiblzma(packed, n), data) << n << " bytes";
    }
}

TEST(Compression, ZlibFormInflates) {
    const auto data = text(50000);
    const auto packed = compressPayload(data, Compression::Zlib);
    std::vector<uint8_t> out(data.size());
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    uLongf size = out.size();
    ASSERT_EQ(uncompress(out.data(), &size, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(size, data.size());
    EXPECT_EQ(out, data);
    EXPECT_EQ(compressPayload(data, Compression::None), data);
}

}  // namespace
}  // namespace stampgen

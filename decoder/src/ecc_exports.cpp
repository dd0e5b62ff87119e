// The Reed-Solomon exports: de-interleaving of the coded stream and block decoding.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "export_guard.h"
#include "reed_solomon.h"
#include "vexeldec.h"

namespace vexel {

namespace {

constexpr int kMaxCodewordLength = 255;

// Shape of a codeword: n bytes, of which the first dataLength() are data and the last nParity are
// parity.
struct BlockCode {
    int n;
    int nParity;
    int dataLength() const { return n - nParity; }
};

// Erasure positions of one codeword from its map bytes, highest position first.
int collectErasures(std::span<const uint8_t> map, std::span<int, kMaxCodewordLength> positions) {
    const int n = static_cast<int>(map.size());
    int count = 0;
    for (int k = 0; k < n; ++k) {
        // Positions count from the codeword's end: with n = 20, map byte 0 gives 19 and byte 19
        // gives 0.
        if (map[k] != 0) positions[count++] = n - 1 - k;
    }
    return count;
}

// 0 when the codeword is corrected in place, 4 when it is uncorrectable.
int decodeOneCodeword(std::span<uint8_t> codeword, BlockCode code, std::span<const int> erasures) {
    // rsSyndromeWeight is not given the codeword, so it depends on the syndromes computed just
    // before it. They are computed again after a correction, so that a result which still is not a
    // codeword counts as uncorrectable.
    rsSyndromes(codeword, code.nParity);
    if (rsSyndromeWeight(code.nParity) == 0) return 0;
    if (rsDecodeCodeword(codeword, code.nParity, erasures) != 0) return 4;
    rsSyndromes(codeword, code.nParity);
    return rsSyndromeWeight(code.nParity) == 0 ? 0 : 4;
}

// Works on a scratch copy, so the input stays as it is. Stops at the first uncorrectable codeword
// with 4; the data of earlier blocks is already in out by then. Bytes after the last whole block
// are ignored.
int decodeBlocks(std::span<const uint8_t> in, const uint8_t* erasureMap, BlockCode code,
                 uint8_t* out) {
    const int64_t blocks = static_cast<int64_t>(in.size()) / code.n;
    std::array<uint8_t, kMaxCodewordLength> scratch{};
    std::array<int, kMaxCodewordLength> erasures{};
    const std::span<uint8_t> codeword(scratch.data(), code.n);
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t offset = block * code.n;
        std::copy_n(in.data() + offset, code.n, codeword.begin());
        int erasureCount = 0;
        if (erasureMap != nullptr) {
            erasureCount = collectErasures({erasureMap + offset, static_cast<size_t>(code.n)},
                                           std::span<int, kMaxCodewordLength>(erasures));
        }
        if (decodeOneCodeword(codeword, code,
                              {erasures.data(), static_cast<size_t>(erasureCount)}) != 0) {
            return 4;
        }
        std::copy_n(codeword.begin(), code.dataLength(), out + block * code.dataLength());
    }
    return 0;
}

}  // namespace

}  // namespace vexel

// Reads the input as n runs of total / n bytes and takes one byte from each run per codeword. With
// total 6 and n 3, the output takes input bytes 0, 2, 4, 1, 3, 5. The buffers must not overlap, as
// input bytes are read after output has been written. A remainder of total / n is not copied.
extern "C" VEXELDEC_API int ECCDeInterleave(const uint8_t* in, int total, int n, uint8_t* out) {
    return vexel::guardExport(1, 1, [&] {
        if (in == nullptr || out == nullptr || n == 0) return 1;
        const int64_t count = total / n;
        for (int64_t i = 0; i < count; ++i) {
            for (int64_t j = 0; j < n; ++j) out[i * n + j] = in[i + j * count];
        }
        return 0;
    });
}

extern "C" VEXELDEC_API int ECCDecode(const uint8_t* in, int inLen, int padBytes, uint8_t n,
                                      uint8_t nParity, uint8_t useErasures,
                                      const uint8_t* erasureMap, uint8_t* out, int* outLen) {
    return vexel::guardExport(4, 4, [&] {
        if (in == nullptr || out == nullptr || outLen == nullptr) return 1;
        if (useErasures != 0 && erasureMap == nullptr) return 1;
        // nParity below n leaves at least one data byte per codeword, and inLen of at least n
        // gives at least one block.
        if (n == 0 || nParity >= n || nParity > vexel::ReedSolomonState::kMaxParity) return 3;
        if (inLen < n || padBytes < 0 || padBytes >= n) return 3;

        const vexel::BlockCode code{n, nParity};
        // With n 20, nParity 4, inLen 45 and padBytes 3 there are 2 blocks and outLen is 2 * 16 -
        // 3 = 29. The decoder still writes all 32 data bytes, so out needs room for the padding
        // too. outLen is set before decoding, and so also when the result is 4.
        const int blocks = inLen / n;
        *outLen = blocks * code.dataLength() - padBytes;
        return vexel::decodeBlocks({in, static_cast<size_t>(inLen)},
                                   useErasures != 0 ? erasureMap : nullptr, code, out);
    });
}

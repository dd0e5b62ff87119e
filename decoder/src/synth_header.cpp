// The header row of a generated picture: 96 cells of 4 x 4 pixels holding the 24-byte header
// word, and the fields and body layout derived from its 12 header bytes.
#include <array>
#include <cstdio>
#include <memory>

#include "debug_dump.h"
#include "library_state.h"
#include "module_alphabet.h"
#include "reed_solomon.h"
#include "synth_decoder.h"

namespace vexel::synth {

namespace {

constexpr int kHeaderCells = 96;
constexpr int kHeaderCell = 4;
// 96 cells of 2 bits are 192 bits, or 24 bytes: 12 header bytes followed by 12 parity bytes.
constexpr int kHeaderWordBytes = 24;
constexpr int kHeaderParity = 12;
constexpr int kFormatMark = 2;
constexpr int kEccScheme = 2;

constexpr std::array<int, 8> kBlockLengths = {100, 120, 140, 160, 180, 200, 220, 255};
// Parity per cent of the block length.
constexpr std::array<int, 8> kParityPercent = {10, 20, 25, 30, 35, 40, 45, 50};

// ceil(a / b) for b > 0 and any a.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The dump is best effort: if the file cannot be opened, decoding carries on without it.
void writeHeaderBytes(std::span<const uint8_t> bytes) {
    const std::string name =
        formatDumpName("headerbytes-ch%d.txt", libraryState().currentPlaneNumber);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(debugDumpPath(name).c_str(), "w"));
    if (!file) return;
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(file.get(), "Byte array %d = %d\n", static_cast<int>(i), bytes[i]);
}

// Cells that fit between the corners and inside the picture, from the first body cell on.
int64_t bodyCellsInPicture(const WorkingPicture& p, const MarkerSet& corners, int d) {
    // Start and right limit must match those of sampleSyntheticBody, or the count would not
    // describe the cells it visits. The row width is rounded up because a cell counts once it
    // starts before the limit; rows are rounded down because a cell must fit whole.
    const int64_t firstX = corners[0].x + 8, firstY = corners[0].y + 12;
    const int64_t span = int64_t{corners[1].x} - 8 - firstX;
    const int64_t perRow = span > 0 ? ceilDiv(span, d) : 0;
    const int64_t rows = p.height - firstY >= d ? (p.height - firstY) / d : 0;
    return perRow * rows;
}

}  // namespace

// Derives the number of vertical groups and the payload length from the parsed fields. Both are
// written only on success.
int bodyGeometry(SyntheticHeader* h) {
    const int64_t L = h->blockLength, P = h->parity, V = h->verticalParity;
    const int64_t G = h->groupDataBlocks, N = h->numBlocks;
    int64_t D;
    if (h->headerType == 6)
        D = L - P;
    else if (h->headerType == 7)
        D = L - P - 2;  // each block's data part opens with its CRC-16
    else
        return 3;
    const int64_t crcPrefix = h->headerType == 7 ? 4 : 0;
    int64_t groups = 0;
    int64_t payload;
    if (V == 0) {
        payload = D * N - h->padding - crcPrefix;
    } else {
        if (N <= G) {
            groups = 1;
        } else {
            groups = 0;
            // Looks for a group count that agrees with itself: taking V parity blocks per group
            // from N must leave data for just that many groups of G. With N 500, V 10 and G 245, 3
            // leaves 470 blocks, which need 2 groups, so it fails; 2 leaves 480, which also need
            // 2, so it fits. N 256 fits neither 2 nor 1 and is refused.
            for (int64_t i = ceilDiv(N, G); i >= 1; --i) {
                if (ceilDiv(N - V * i, G) == i) {
                    groups = i;
                    break;
                }
            }
            if (groups == 0) return 5;
        }
        // Fewer blocks than vertical parity make this negative: 5 blocks of 100 with V 10 give
        // -500 / 100 = -5 data blocks, and the payload test below refuses them.
        payload = ceilDiv(h->codedSize - L * V * groups, L) * D - h->padding - crcPrefix;
    }
    if (groups >= 256 || payload < 1) return 5;
    h->verticalGroups = static_cast<int>(groups);
    h->payloadLength = payload;
    return 0;
}

int parseHeader(std::span<const uint8_t, kHeaderBytes> b, SyntheticHeader* h) {
    if (b[0] != kFormatMark) return 1;
    h->headerType = b[1] >> 4;
    h->codeType = b[1] & 0x0F;
    // This must come before the code type is used as an index into kModuleAlphabets.
    if (h->codeType > kLastCodeType) return 2;
    h->eccScheme = kEccScheme;
    // The 12-bit and 8-bit fields share bytes by nibble, low part first. Bytes 2 to 4 of 0x34,
    // 0x12, 0x05 give customer code 0x234 and application code 0x51.
    h->customerCode = b[2] | ((b[3] & 0x0F) << 8);
    h->applicationCode = (b[3] >> 4) | ((b[4] & 0x0F) << 4);
    const int v = (b[4] >> 4) | (b[5] << 4);
    h->lines = b[6] | ((b[7] & 0x0F) << 8);
    h->columns = (b[7] >> 4) | (b[8] << 4);
    h->numBlocks = v + 4096 * (b[11] >> 4);
    h->padding = b[10];
    // The flag is inverted: a clear top bit means compressed. The rest of byte 9 picks two table
    // entries: 0x8A is uncompressed, block length 120 (index 1) and 25 per cent parity (index 2),
    // so 30 bytes.
    h->compressed = (b[9] & 0x80) == 0;
    h->blockLength = kBlockLengths[(b[9] >> 3) & 7];
    h->parity = std::max(1, h->blockLength * kParityPercent[b[9] & 7] / 100);
    h->verticalParity = 2 * (b[11] & 0x0F);
    // A group's data and vertical parity blocks together come to 255, or to 100 for header types
    // above 6.
    h->groupDataBlocks = (h->headerType <= 6 ? 255 : 100) - h->verticalParity;
    h->codedSize = int64_t{h->numBlocks} * h->blockLength;
    const int bits = kModuleAlphabets[h->codeType].bitsPerModule;
    h->moduleCount = h->codeType == 6 ? h->codedSize * 3 : ceilDiv(h->codedSize * 8, bits);
    return bodyGeometry(h);
}

int readSyntheticHeader(const WorkingPicture& p, const MarkerSet& corners, int debug,
                        SyntheticHeader* header) {
    // At least 97 whole cells must fit across, so the picture needs 388 pixels or more, stricter
    // than the 380 the corner search asks for.
    if (kHeaderCells >= p.width / kHeaderCell) return 5;
    std::array<int, kHeaderCells> values{};
    const int y = corners[0].y + 8;
    for (int m = 0; m < kHeaderCells; ++m) {
        const int x = corners[0].x + 8 + kHeaderCell * m;
        if (x < 0 || y < 0 || x + kHeaderCell > p.width || y + kHeaderCell > p.height) return 5;
        values[m] = matchCellPattern(p, x, y, kHeaderCell, 4);
    }
    std::array<uint8_t, kHeaderWordBytes> word{};
    // Four cells make a byte, the first in the lowest two bits: values 2, 1, 0, 3 give 2 + 4 + 0 +
    // 192 = 198.
    for (int i = 0; i < kHeaderWordBytes; ++i)
        word[i] = static_cast<uint8_t>(values[4 * i] + 4 * values[4 * i + 1] +
                                       16 * values[4 * i + 2] + 64 * values[4 * i + 3]);
    rsSyndromes(word, kHeaderParity);
    if (rsSyndromeWeight(kHeaderParity) != 0) {
        if (rsDecodeCodeword(word, kHeaderParity, {}) != 0) return 5;
        // The corrected word must prove itself a codeword before its fields are believed, as in
        // decodeBlock.
        rsSyndromes(word, kHeaderParity);
        if (rsSyndromeWeight(kHeaderParity) != 0) return 5;
    }
    const std::span<const uint8_t, kHeaderBytes> bytes(word.data(), kHeaderBytes);
    if (debug != 0) writeHeaderBytes(bytes);
    if (parseHeader(bytes, header) != 0) return 5;
    // The module count must fit in the picture before anything is allocated for the body.
    const int d = kModuleAlphabets[header->codeType].unitsPerModule;
    if (header->moduleCount > bodyCellsInPicture(p, corners, d)) return 5;
    return 0;
}

}  // namespace vexel::synth

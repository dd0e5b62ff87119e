// The body of a generated picture: cell values, their packing into the coded stream, block
// correction with the CRC checks of header type 7, and decompression.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "checksums.h"
#include "colour_classification.h"
#include "debug_dump.h"
#include "library_state.h"
#include "malloc_buffer.h"
#include "module_alphabet.h"
#include "reed_solomon.h"
#include "synth_decoder.h"
#include "vexeldec.h"

namespace vexel::synth {

namespace {

// The header row is 4 pixels high and sits right below the 8-pixel corner finder, so body cells
// start 8 + 4 = 12 pixels under the finder's top edge.
constexpr int kBodyTopOffset = 12;
constexpr int kBodyLeftOffset = 8;
// Corner 1 is stored as the rightmost pixel of its finder, so taking off 8 lands one pixel left of
// it: a finder spanning 392 to 399 gives the limit 391.
constexpr int kCornerMargin = 8;
constexpr int kBlockCrcBytes = 2;
constexpr int kPayloadCrcBytes = 4;
constexpr int64_t kFirstInflation = 50;
constexpr int64_t kSecondInflation = 500;

// Corrects one block in place and returns 0 only when its syndromes end up zero. rsSyndromes
// leaves its result where rsSyndromeWeight reads it, so the two calls must stay paired in this
// order.
int decodeBlock(std::span<uint8_t> block, int parity) {
    rsSyndromes(block, parity);
    if (rsSyndromeWeight(parity) == 0) return 0;
    if (rsDecodeCodeword(block, parity, {}) != 0) return 1;
    // The corrected bytes are checked afresh, so a correction that did not end on a codeword
    // counts as a failure even when the decoder reported success.
    rsSyndromes(block, parity);
    return rsSyndromeWeight(parity) == 0 ? 0 : 1;
}

int colourIndexOfCell(const WorkingPicture& p, int x, int y, int d, uint8_t codeType) {
    // There is room for 16 RGB pixels, so d must not exceed 4. The caller has already checked that
    // the cell lies inside the picture.
    std::array<uint8_t, 16 * 3> cell{};
    for (int r = 0; r < d; ++r)
        std::memcpy(cell.data() + r * d * 3,
                    p.rgb.data() + ((static_cast<int64_t>(y) + r) * p.width + x) * 3,
                    static_cast<size_t>(d) * 3);
    uint8_t index = 0;
    // A cell whose colour cannot be told counts as index 0; the block code corrects it.
    if (getSymbolColorIndex(cell.data(), d, d, codeType, &index) != 0) return 0;
    return index;
}

}  // namespace

int sampleSyntheticBody(const WorkingPicture& p, const MarkerSet& corners,
                        const SyntheticHeader& header, int debug, std::vector<uint8_t>* values) {
    if (header.codeType == 3 || header.codeType == 4) return 3;
    const ModuleAlphabet& alphabet = kModuleAlphabets[header.codeType];
    const int d = alphabet.unitsPerModule;
    const int left = corners[0].x + kBodyLeftOffset;
    const int rightLimit = corners[1].x - kCornerMargin;
    const int top = corners[0].y + kBodyTopOffset;
    if (left <= 7 || top <= 7 || rightLimit > p.width - 8 || top > p.height - 8) return 5;
    if (alphabet.coloured() && p.rgb.empty()) return 5;

    values->assign(static_cast<size_t>(header.moduleCount), 0);
    int x = left, y = top;
    for (int64_t k = 0; k < header.moduleCount; ++k) {
        // The wrap looks at the cell's start alone, so a row holds ceil((rightLimit - left) / d)
        // cells, the same count bodyCellsInPicture works with. With left 8, limit 391 and d 4 that
        // is 96 cells, the last starting at 388.
        if (x >= rightLimit) {
            x = left;
            y += d;
        }
        // The copies in matchCellPattern and colourIndexOfCell have no bounds check of their own
        // and rely on this one.
        if (x + d > p.width || y + d > p.height) return 5;
        int value = matchCellPattern(p, x, y, d, alphabet.templates);
        if (alphabet.coloured()) {
            const int colour = colourIndexOfCell(p, x, y, d, static_cast<uint8_t>(header.codeType));
            // The pattern value goes above the colour index: with a shift of 3, pattern 2 and
            // colour 5 would give 16 + 5 = 21.
            value = ((value << alphabet.colourShift()) + colour) & alphabet.valueMask();
        }
        (*values)[k] = static_cast<uint8_t>(value);
        x += d;
    }
    if (debug > 0) {
        dumpGray(debug, formatDumpName("symbols-ch%d.dat", libraryState().currentPlaneNumber),
                 values->data(), static_cast<int>(values->size()));
    }
    return 0;
}

int packModuleBits(std::span<const uint8_t> values, const SyntheticHeader& header, int debug,
                   std::vector<uint8_t>* coded) {
    const int codeType = header.codeType;
    if (codeType == 3 || codeType == 4 || codeType == 5) return 3;
    coded->assign(static_cast<size_t>(header.codedSize), 0);
    if (codeType == 6) {
        for (int64_t j = 0; j < header.codedSize; ++j) {
            // Three 3-bit modules make nine bits: the byte, then its parity bit. Values 5, 2, 1
            // give 5 + 16 + 64 = 85, which has four bits set and bit 8 clear, so it passes; 5, 2,
            // 5 give 341, the same byte with bit 8 set, and fail.
            const unsigned word = (values[3 * j] & 7u) + 8u * (values[3 * j + 1] & 7u) +
                                  64u * (values[3 * j + 2] & 7u);
            const uint8_t byte = static_cast<uint8_t>(word);
            if (((word >> 8) & 1u) != (static_cast<unsigned>(std::popcount(byte)) & 1u)) return 5;
            (*coded)[j] = byte;
        }
    } else {
        // One little-endian bit stream, b bits a module, the first module in the lowest bits.
        const int64_t b = kModuleAlphabets[codeType].bitsPerModule;
        const int64_t totalBits = header.codedSize * 8;
        for (int64_t k = 0; k < static_cast<int64_t>(values.size()); ++k) {
            for (int64_t i = 0; i < b; ++i) {
                const int64_t bit = b * k + i;
                // The module count is rounded up, so the last module can carry surplus bits. 100
                // coded bytes at 3 bits need 267 modules, or 801 bits, and bit 800 would fall
                // outside the buffer.
                if (bit >= totalBits) break;
                if ((values[k] >> i) & 1)
                    (*coded)[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
            }
        }
    }
    if (debug > 0) {
        dumpGray(debug, formatDumpName("rawdata-ch%d.dat", libraryState().currentPlaneNumber),
                 coded->data(), static_cast<int>(coded->size()));
    }
    return 0;
}

int eccDecodeChecked(std::span<const uint8_t> coded, const SyntheticHeader& h, int64_t capacity,
                     std::vector<uint8_t>* out) {
    const int64_t L = h.blockLength, P = h.parity;
    if (static_cast<int64_t>(coded.size()) < L || h.padding >= L) return 2;
    const int64_t blocks = static_cast<int64_t>(coded.size()) / L;
    std::vector<uint8_t> codewords(static_cast<size_t>(blocks * L));
    if (ECCDeInterleave(coded.data(), static_cast<int>(coded.size()), static_cast<int>(L),
                        codewords.data()) != 0) {
        return 2;
    }
    const bool blockCrc = h.headerType == 7;
    // For header type 7 the two CRC bytes at the front of the data part are checked and dropped,
    // so they do not count as kept.
    const int64_t kept = blockCrc ? L - P - kBlockCrcBytes : L - P;
    const int64_t dataBlocks = blocks - int64_t{h.verticalParity} * h.verticalGroups;
    const int64_t total = kept * dataBlocks - h.padding;
    // The length found from the blocks must agree with the one bodyGeometry derived. Ten type 7
    // blocks of 100 with parity 20 and padding 5 keep 78 * 10 - 5 = 775 bytes, which is a payload
    // of 771 plus the 4 CRC bytes.
    if (total != h.correctedLength()) return 2;
    if (total > capacity) return 6;

    // The buffer is sized for all blocks, vertical parity included, because the loop below appends
    // the data of those too.
    out->assign(static_cast<size_t>(blocks * kept), 0);
    uint8_t* next = out->data();
    // Every block is corrected on its own, the vertical parity blocks too.
    for (int64_t i = 0; i < blocks; ++i) {
        const std::span<uint8_t> block(codewords.data() + i * L, static_cast<size_t>(L));
        if (decodeBlock(block, static_cast<int>(P)) != 0) return 2;
        const std::span<const uint8_t> data = block.first(static_cast<size_t>(L - P));
        if (blockCrc) {
            // The CRC covers the data after its own two bytes and is stored low byte first: 0x1234
            // appears as 0x34, 0x12.
            const uint16_t crc = crc16(data.subspan(kBlockCrcBytes));
            if (data[0] != (crc & 0xFF) || data[1] != (crc >> 8)) return 7;
            next = std::copy(data.begin() + kBlockCrcBytes, data.end(), next);
        } else {
            next = std::copy(data.begin(), data.end(), next);
        }
    }
    // Cuts off what the vertical parity blocks contributed and the padding at the end of the last
    // data block.
    out->resize(static_cast<size_t>(total));
    return 0;
}

int64_t bodyByteCapacity(const SyntheticHeader& h) {
    const int64_t cells = int64_t{h.lines} * h.columns;
    if (h.codeType == 6) return cells / 3;
    return cells * kModuleAlphabets[h.codeType].bitsPerModule / 8;
}

int decompressBody(std::span<const uint8_t> payload, const SyntheticHeader& header,
                   std::vector<uint8_t>* out) {
    const int64_t base = bodyByteCapacity(header);
    if (base < 1) return 2;
    // The second, ten times larger buffer is tried only after result 6; other failures end at
    // once. A base of 3000 bytes gives 150,000 and then 1,500,000.
    for (const int64_t inflation : {kFirstInflation, kSecondInflation}) {
        // The decompressor counts its buffer in an int.
        const int64_t capacity = std::min<int64_t>(base * inflation, INT_MAX);
        MallocBuffer buffer = mallocBuffer(capacity);
        if (!buffer) return 5;
        int length = 0;
        const int r = autoUncompress(payload.data(), static_cast<int>(payload.size()), buffer.get(),
                                     static_cast<int>(capacity), &length);
        if (r == 0) {
            out->assign(buffer.get(), buffer.get() + length);
            return 0;
        }
        if (r != 6) return 5;
    }
    return 5;
}

int decodeSyntheticBody(const WorkingPicture& p, const MarkerSet& corners,
                        const SyntheticHeader& header, int debug, std::vector<uint8_t>* payload) {
    std::vector<uint8_t> values, coded, corrected;
    if (sampleSyntheticBody(p, corners, header, debug, &values) != 0) return 2;
    if (packModuleBits({values.data(), values.size()}, header, debug, &coded) != 0) return 2;
    // The capacity passed is the very length the function insists on, so its result 6 cannot arise
    // from this call.
    if (eccDecodeChecked({coded.data(), coded.size()}, header, header.correctedLength(),
                         &corrected) != 0) {
        return 5;
    }
    std::span<const uint8_t> body(corrected.data(), corrected.size());
    if (header.headerType == 7) {
        // bodyGeometry refuses a payload below 1 byte, so at least five bytes are present here.
        // The CRC is stored low byte first.
        const uint32_t expected = uint32_t{body[0]} | uint32_t{body[1]} << 8 |
                                  uint32_t{body[2]} << 16 | uint32_t{body[3]} << 24;
        // The CRC is taken over the payload as transmitted, so it is checked before any
        // decompression.
        body = body.subspan(kPayloadCrcBytes);
        if (crc32(body) != expected) return 6;
    }
    if (!header.compressed) {
        payload->assign(body.begin(), body.end());
        return 0;
    }
    return decompressBody(body, header, payload) == 0 ? 0 : 7;
}

}  // namespace vexel::synth

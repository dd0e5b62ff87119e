/*
 * Turns a payload into the coded byte stream of a stamp body. The functions form a chain: the
 * payload is cut into equal data parts, vertical parity parts are appended, every part grows into
 * a codeword, and the codewords are interleaved. Vertical parity has to come before horizontal
 * parity, so that the parity parts get a codeword of their own. The grouping arithmetic is shared
 * by the search for the block count and the parity step.
 */
#include "block_coder.h"

#include <stdexcept>
#include <string>

#include "rs_parity.h"
#include "stamp_format.h"

namespace stampgen {

namespace {
int ceilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace

int VerticalGroups::dataBlocksInGroup(int g) const {
    return (g == groups - 1 ? lastGroup : perGroup) - verticalParity;
}

int VerticalGroups::firstDataBlock(int g) const { return g * (perGroup - verticalParity); }

int VerticalGroups::firstParityBlock(int g) const { return dataBlocks + g * verticalParity; }

// Example with 21 blocks in 2 groups and 4 parity blocks each: 13 data blocks remain, perGroup is
// 7 + 4 = 11 and lastGroup 10, so the groups hold 7 and 6 data blocks. The second group's data
// starts at block 7, its parity at 13 + 4 = 17.
VerticalGroups verticalGroupsFor(int numBlocks, int verticalParity) {
    VerticalGroups v;
    v.verticalParity = verticalParity;
    v.groups = ceilDiv(numBlocks, kVerticalGroupSize);
    v.dataBlocks = numBlocks - verticalParity * v.groups;
    // Parity would take every block. perGroup and lastGroup stay 0, so check dataBlocks before
    // using them.
    if (v.dataBlocks < 1) return v;
    v.perGroup = ceilDiv(v.dataBlocks, v.groups) + verticalParity;
    v.lastGroup = numBlocks - (v.groups - 1) * v.perGroup;
    return v;
}

// Starts at the least possible total, one group's parity on top of the data. Each further block
// adds one data block, except where a new group opens and its parity is taken off.
int numBlocksFor(int dataBlocks, int verticalParity) {
    if (verticalParity == 0) return dataBlocks;
    for (int n = dataBlocks + verticalParity;; ++n) {
        const VerticalGroups v = verticalGroupsFor(n, verticalParity);
        if (v.dataBlocks == dataBlocks) return n;
        if (v.dataBlocks > dataBlocks + kVerticalGroupSize)
            throw std::logic_error("no block count for the data blocks");
    }
}

std::vector<Block> splitIntoDataParts(std::span<const uint8_t> payload, int dataBytes,
                                      int minPadding, int& padding) {
    if (dataBytes < 1) throw std::invalid_argument("blocks without data bytes");
    const int length = static_cast<int>(payload.size()) + minPadding;
    // An empty payload still gives one block. With 10 payload bytes, 4 data bytes per block and 3
    // bytes of minimum padding, 13 bytes need 4 blocks, and padding becomes 16 - 10 = 6.
    const int count = std::max(1, ceilDiv(length, dataBytes));
    std::vector<Block> parts(count, Block(dataBytes, 0));
    for (size_t i = 0; i < payload.size(); ++i) parts[i / dataBytes][i % dataBytes] = payload[i];
    padding = count * dataBytes - static_cast<int>(payload.size());
    return parts;
}

std::vector<Block> withVerticalParity(std::vector<Block> dataParts, int verticalParity) {
    if (verticalParity == 0) return dataParts;
    const int dataBlocks = static_cast<int>(dataParts.size());
    const int numBlocks = numBlocksFor(dataBlocks, verticalParity);
    const VerticalGroups v = verticalGroupsFor(numBlocks, verticalParity);
    const size_t width = dataParts.front().size();
    std::vector<Block> parity(static_cast<size_t>(v.groups) * verticalParity, Block(width, 0));
    for (int g = 0; g < v.groups; ++g) {
        const int f = v.dataBlocksInGroup(g);
        // Full groups are rounded up, so the last one can be left with no data block at all.
        if (f < 1 || f + verticalParity > kVerticalGroupSize)
            throw std::invalid_argument("vertical group " + std::to_string(g) +
                                        " cannot carry its parity");
        const ReedSolomon& rs = codecFor(f + verticalParity, verticalParity);
        std::vector<uint8_t> column(f);
        for (size_t c = 0; c < width; ++c) {
            // Byte c of every data block in the group forms one message, so a wholly lost block
            // costs each column just one byte.
            for (int k = 0; k < f; ++k) column[k] = dataParts[v.firstDataBlock(g) + k][c];
            const auto p = rs.parityOf(column);
            for (int k = 0; k < verticalParity; ++k) parity[g * verticalParity + k][c] = p[k];
        }
    }
    for (auto& p : parity) dataParts.push_back(std::move(p));
    return dataParts;
}

std::vector<Block> withHorizontalParity(const std::vector<Block>& parts, int blockLength) {
    std::vector<Block> codewords;
    codewords.reserve(parts.size());
    for (const Block& part : parts) {
        const int parity = blockLength - static_cast<int>(part.size());
        Block cw = part;
        const auto p = codecFor(blockLength, parity).parityOf(part);
        cw.insert(cw.end(), p.begin(), p.end());
        codewords.push_back(std::move(cw));
    }
    return codewords;
}

std::vector<uint8_t> interleave(const std::vector<Block>& codewords) {
    if (codewords.empty()) return {};
    const size_t count = codewords.size();
    const size_t n = codewords.front().size();
    std::vector<uint8_t> stream(count * n);
    // With 3 codewords, byte 1 of codeword 2 lands at 2 + 1 * 3 = 5. All codewords must be as long
    // as the first.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < n; ++j) stream[i + j * count] = codewords[i][j];
    return stream;
}

}  // namespace stampgen

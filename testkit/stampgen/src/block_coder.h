#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stampgen {

using Block = std::vector<uint8_t>;

// How the vertical code groups the blocks of a body: G groups, every group but the last
// with `perGroup` blocks, the last with `lastGroup`; each group ends with its parity blocks
// in the arrangement (data blocks of all groups first, then the parity blocks group by group).
struct VerticalGroups {
    int groups = 1;
    int dataBlocks = 0;
    int perGroup = 0;
    int lastGroup = 0;
    int verticalParity = 0;

    int dataBlocksInGroup(int g) const;
    int firstDataBlock(int g) const;
    int firstParityBlock(int g) const;
};

VerticalGroups verticalGroupsFor(int numBlocks, int verticalParity);

// The smallest block count whose grouping leaves exactly `dataBlocks` data blocks.
int numBlocksFor(int dataBlocks, int verticalParity);

// The payload cut into data parts of `dataBytes` bytes, followed by at least `minPadding`
// zero filler bytes up to the end of the last part; the filler count goes to `padding`.
std::vector<Block> splitIntoDataParts(std::span<const uint8_t> payload, int dataBytes,
                                      int minPadding, int& padding);
inline std::vector<Block> splitIntoDataParts(std::span<const uint8_t> payload, int dataBytes,
                                             int& padding) {
    return splitIntoDataParts(payload, dataBytes, 0, padding);
}

// Appends the vertical parity parts of every group to the data parts.
std::vector<Block> withVerticalParity(std::vector<Block> dataParts, int verticalParity);

// Every part becomes a codeword of `blockLength` bytes with its Reed-Solomon parity.
std::vector<Block> withHorizontalParity(const std::vector<Block>& parts, int blockLength);

// Byte interleaving: the first byte of every codeword, then the second of every one, ...
std::vector<uint8_t> interleave(const std::vector<Block>& codewords);

}  // namespace stampgen

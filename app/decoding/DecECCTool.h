// Two-dimensional error correction of the coded body: every block is corrected on its own
// (horizontally), every byte column of every vertical group across its blocks (vertically), and
// the two passes feed each other. What one body attempt corrects stays corrected for the rest of
// the decode.
#pragma once

#include <cstdint>
#include <vector>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

// The block arrangement of a body: G vertical groups, D data blocks, P blocks in every group
// but the last, L in the last, K data bytes per block.
struct BlockLayout {
    int64_t groups = 0;
    int64_t dataBlocks = 0;
    int64_t groupBlocks = 0;
    int64_t lastGroupBlocks = 0;
    int64_t dataBytes = 0;
};
BlockLayout ComputeBlockLayout(int64_t NumBlocks, int64_t ECCBlkLen, int64_t Npar, int64_t NparEccV,
                               int64_t VerticalGroupSize);

// Decode-wide state, from EccInit to the next EccInit.
struct EccDecodeState {
    std::vector<uint8_t> BlockStatus;  // 1: accepted by a horizontal correction
    T_MatByte CorrectedData;           // NumBlocks rows of K bytes
    T_MatByte VerticalStatus;          // G rows of K bytes; 1: column accepted vertically
};
const EccDecodeState& CurrentEccState();

void EccInit(int32_t NumBlocks, int32_t ECCBlkLen, uint8_t Npar, uint8_t NparEccV);

// De-interleaves Stream in place and prepares Flags (CodeType 6 de-interleaves its parity
// flags, other code types get one sound flag per byte).
void DeInterleaveStreams(MemoryStream& Stream, MemoryStream& Flags, int32_t& ErasureCount,
                         int32_t ECCBlkLen, uint8_t CodeType);

// 0: the payload is complete and Stream holds it; 1: not yet (Stream unchanged). Progress
// tells whether this call accepted a block or a column.
int Global_ECCDecodeVP(uint8_t SymbolSet, MemoryStream& Stream, uint8_t NparEccV, uint8_t Npar,
                       int32_t Padding, int32_t ECCBlkLen, int32_t NumBlocks,
                       const MemoryStream& Flags, bool& Progress);

}  // namespace vexel::decoding

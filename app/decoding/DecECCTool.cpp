/*
 * Corrects the coded body in two directions: each block as a codeword of its own, and each byte
 * column across the blocks of a vertical group. EccInit sizes and clears the static state that
 * carries corrections from one attempt to the next, so it must run before Global_ECCDecodeVP and
 * with the same dimensions. DeInterleaveStreams brings bytes and flags into block order
 * beforehand. Global_ECCDecodeVP then cuts the stream into an Attempt, lays earlier corrections
 * over it and alternates the two passes, each working on what the other has repaired.
 */
#include "DecECCTool.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "vexeldec.h"

namespace vexel::decoding {

namespace {

// Holds the longest codeword, 255 bytes; toCodewordLength checks the length before anything is
// copied in, and the unused tail stays 0.
constexpr int kCodewordBuffer = 257;
using Codeword = std::array<uint8_t, kCodewordBuffer>;

EccDecodeState& eccState() {
    static EccDecodeState state;
    return state;
}

// Division truncates towards zero, which already is the ceiling for a negative a, so only a
// positive remainder adds 1: 10 / 4 gives 3, -10 / 4 gives -2.
int64_t ceilDiv(int64_t a, int64_t b) {
    if (b <= 0) throw std::domain_error("ceilDiv: divisor not positive");
    return a / b + (a % b != 0 && a > 0);
}

uint8_t toCodewordLength(int64_t n) {
    if (n < 1 || n > 255) throw std::out_of_range("codeword length outside 1..255");
    return static_cast<uint8_t>(n);
}

// One body attempt: the coded stream cut into blocks, updated with the corrections.
struct Attempt {
    T_MatByte received;
    T_MatByte erasures;
};

Attempt cutIntoBlocks(const MemoryStream& stream, const MemoryStream& flags, int64_t numBlocks,
                      int64_t blockLength) {
    Attempt a{MakeMatrix(numBlocks, blockLength, 0), MakeMatrix(numBlocks, blockLength, 0)};
    for (int64_t i = 0; i < numBlocks; ++i)
        for (int64_t j = 0; j < blockLength; ++j) {
            const int64_t offset = CheckedAdd(CheckedMul(i, blockLength), j);
            // Bytes the body did not deliver are zero and unreliable.
            if (offset >= stream.Size()) {
                a.erasures.at(i).at(j) = 1;
                continue;
            }
            a.received.at(i).at(j) = stream.Bytes.at(offset);
            // Offsets beyond the end of the flags keep 0, meaning sound.
            if (offset < flags.Size()) a.erasures.at(i).at(j) = flags.Bytes.at(offset);
        }
    return a;
}

// Data blocks are numbered group after group, without the parity blocks: with 9 blocks per group,
// 2 of them parity, block 3 of group 1 is 1 * 7 + 3 = 10.
int64_t dataBlockOfGroup(const BlockLayout& l, int64_t group, int64_t k, int64_t nparEccV) {
    return group * (l.groupBlocks - nparEccV) + k;
}

int64_t blocksOfGroup(const BlockLayout& l, int64_t group) {
    return group == l.groups - 1 ? l.lastGroupBlocks : l.groupBlocks;
}

// Replaces freshly sampled bytes by those already corrected in this decode, so a worse sampling
// cannot undo them. Must run before the first pass, because accepted blocks and columns are
// skipped there and would otherwise keep the new attempt's raw bytes.
void restoreEarlierCorrections(Attempt& a, const BlockLayout& l, int64_t nparEccV) {
    EccDecodeState& s = eccState();
    const size_t numBlocks = a.received.size();
    for (size_t i = 0; i < numBlocks; ++i)
        if (s.BlockStatus.at(i) == 1)
            for (int64_t k = 0; k < l.dataBytes; ++k)
                a.received.at(i).at(k) = s.CorrectedData.at(i).at(k);
    for (int64_t g = 0; g < l.groups; ++g) {
        const int64_t dataInGroup = blocksOfGroup(l, g) - nparEccV;
        for (int64_t c = 0; c < l.dataBytes; ++c) {
            if (s.VerticalStatus.at(g).at(c) != 1) continue;
            for (int64_t k = 0; k < dataInGroup; ++k) {
                const int64_t b = dataBlockOfGroup(l, g, k, nparEccV);
                // Blocks with status 1 were restored whole above; here only the accepted columns
                // of open blocks are filled in.
                if (s.BlockStatus.at(b) == 0) a.received.at(b).at(c) = s.CorrectedData.at(b).at(c);
            }
        }
    }
}

// failed means that the decoder gave up on at least one open block, accepted that at least one
// block newly reached status 1.
struct PassResult {
    bool failed = false;
    bool accepted = false;
};

PassResult horizontalPass(Attempt& a, const BlockLayout& l, int32_t blockLength, uint8_t npar) {
    EccDecodeState& s = eccState();
    PassResult pass;
    const uint8_t n = toCodewordLength(blockLength);
    for (size_t i = 0; i < a.received.size(); ++i) {
        if (s.BlockStatus.at(i) != 0) continue;
        Codeword codeword{}, erasures{}, out{};
        std::copy(a.received.at(i).begin(), a.received.at(i).end(), codeword.begin());
        std::copy(a.erasures.at(i).begin(), a.erasures.at(i).end(), erasures.begin());
        // Only flags equal to 1 inside the codeword count.
        const int64_t e = std::count(erasures.begin(), erasures.begin() + n, 1);
        // Too many flags: decode without erasures.
        const uint8_t useErasures = e < npar / 2 ? static_cast<uint8_t>(e) : 0;
        int outLen = 0;
        const int r = ECCDecode(codeword.data(), n, 0, n, npar, useErasures, erasures.data(),
                                out.data(), &outLen);
        if (r != 0) {
            pass.failed = true;
            continue;
        }
        int64_t changed = 0;
        // Only data bytes are compared; corrections to the parity bytes do not count.
        for (int64_t k = 0; k < l.dataBytes; ++k) changed += out.at(k) != a.received.at(i).at(k);
        // With npar 16, up to 8 changed bytes accept the block, 9 to 15 keep the corrected bytes
        // but leave the block open for another decoding, and 16 or more discard the result.
        if (changed >= npar) continue;
        if (changed <= npar / 2) {
            s.BlockStatus.at(i) = 1;
            pass.accepted = true;
        }
        for (int64_t k = 0; k < l.dataBytes; ++k) {
            s.CorrectedData.at(i).at(k) = out.at(k);
            // Stored in the attempt too, so that the vertical pass sees the corrected bytes.
            a.received.at(i).at(k) = out.at(k);
            a.erasures.at(i).at(k) = 0;
        }
    }
    return pass;
}

bool verticalPass(Attempt& a, const BlockLayout& l, uint8_t nparEccV) {
    EccDecodeState& s = eccState();
    bool accepted = false;
    for (int64_t g = 0; g < l.groups; ++g) {
        const int64_t blocks = blocksOfGroup(l, g);
        const int64_t dataInGroup = blocks - nparEccV;
        const uint8_t n = toCodewordLength(blocks);
        for (int64_t c = 0; c < l.dataBytes; ++c) {
            if (s.VerticalStatus.at(g).at(c) != 0) continue;
            Codeword column{}, erasures{}, out{};
            int64_t e = 0;
            for (int64_t k = 0; k < blocks; ++k) {
                // The parity blocks of all groups follow the last data block: with 20 data blocks
                // and 2 parity blocks per group, those of group 1 are blocks 22 and 23.
                const int64_t b = k < dataInGroup ? dataBlockOfGroup(l, g, k, nparEccV)
                                                  : l.dataBlocks + g * nparEccV + (k - dataInGroup);
                column.at(k) = a.received.at(b).at(c);
                // A block not accepted horizontally counts as an erasure in every column, whatever
                // its own byte flags say.
                erasures.at(k) = s.BlockStatus.at(b) == 0 ? 1 : 0;
                e += erasures.at(k);
            }
            // Erasures can be used up to the number of parity bytes; beyond that the column is
            // decoded as if none were known.
            const uint8_t useErasures = e <= nparEccV ? static_cast<uint8_t>(e) : 0;
            int outLen = 0;
            if (ECCDecode(column.data(), n, 0, n, nparEccV, useErasures, erasures.data(),
                          out.data(), &outLen) != 0)
                continue;
            int64_t changed = 0;
            for (int64_t k = 0; k < dataInGroup; ++k)
                changed += out.at(k) != a.received.at(dataBlockOfGroup(l, g, k, nparEccV)).at(c);
            if (changed >= nparEccV) continue;
            accepted = true;
            for (int64_t k = 0; k < dataInGroup; ++k) {
                const int64_t b = dataBlockOfGroup(l, g, k, nparEccV);
                a.received.at(b).at(c) = out.at(k);
                s.CorrectedData.at(b).at(c) = out.at(k);
            }
            // With nparEccV 4, up to 2 changes close the column; 3 changes are stored and count as
            // progress, but the column stays open and is decoded again in the next round.
            if (changed <= nparEccV / 2) s.VerticalStatus.at(g).at(c) = 1;
        }
    }
    return accepted;
}

bool everyColumnAccepted(const BlockLayout& l) {
    const EccDecodeState& s = eccState();
    for (int64_t g = 0; g < l.groups; ++g)
        for (int64_t c = 0; c < l.dataBytes; ++c)
            if (s.VerticalStatus.at(g).at(c) == 0) return false;
    return true;
}

}  // namespace

// Example: 26 blocks, group size 10 and NparEccV 2 give 3 groups, 26 - 6 = 20 data blocks, 7 + 2 =
// 9 blocks per group and 26 - 18 = 8 in the last. NumBlocks and VerticalGroupSize must be at least
// 1, otherwise ceilDiv throws on its divisor.
BlockLayout ComputeBlockLayout(int64_t NumBlocks, int64_t ECCBlkLen, int64_t Npar, int64_t NparEccV,
                               int64_t VerticalGroupSize) {
    BlockLayout l;
    l.groups = ceilDiv(NumBlocks, VerticalGroupSize);
    l.dataBlocks = CheckedSub(NumBlocks, CheckedMul(NparEccV, l.groups));
    l.groupBlocks = CheckedAdd(ceilDiv(l.dataBlocks, l.groups), NparEccV);
    l.lastGroupBlocks = CheckedSub(NumBlocks, CheckedMul(l.groups - 1, l.groupBlocks));
    l.dataBytes = CheckedSub(ECCBlkLen, Npar);
    return l;
}

const EccDecodeState& CurrentEccState() { return eccState(); }

void EccInit(int32_t NumBlocks, int32_t ECCBlkLen, uint8_t Npar, uint8_t NparEccV) {
    LogEntry("EccInit");
    const BlockLayout l =
        ComputeBlockLayout(NumBlocks, ECCBlkLen, Npar, NparEccV, decoderState().VerticalGroupSize);
    EccDecodeState& s = eccState();
    // Drops all corrections of the previous decode; without this its blocks would be restored into
    // the new body.
    s.BlockStatus.assign(static_cast<size_t>(NumBlocks), 0);
    s.CorrectedData = MakeMatrix(NumBlocks, l.dataBytes, 0);
    s.VerticalStatus = MakeMatrix(l.groups, l.dataBytes, 0);
}

void DeInterleaveStreams(MemoryStream& Stream, MemoryStream& Flags, int32_t& ErasureCount,
                         int32_t ECCBlkLen, uint8_t CodeType) {
    LogEntry("DeInterleaveStreams");
    DecoderState& state = decoderState();
    const int32_t total = CheckedInt32(Stream.Size());
    std::vector<uint8_t> out(Stream.Bytes.size(), 0);
    int r = ECCDeInterleave(Stream.Bytes.data(), total, ECCBlkLen, out.data());
    if (r != 0) {
        // The failure is reported only through LastError; Stream keeps its interleaved bytes.
        state.LastError = "ECCDeInterleave Ret Code = " + std::to_string(r);
        return;
    }
    Stream.Bytes = out;
    Stream.Position = Stream.Size();

    if (CodeType != 6) {
        ErasureCount = 0;
        Flags.Write(std::vector<uint8_t>(Stream.Bytes.size(), 0));
        return;
    }
    // One flag per coded byte; flags the body did not deliver read as sound.
    std::vector<uint8_t> flags(Stream.Bytes.size(), 0);
    std::copy_n(Flags.Bytes.begin(), std::min(Flags.Bytes.size(), flags.size()), flags.begin());
    std::fill(out.begin(), out.end(), 0);
    // The flags take the same reordering as the bytes, so flag i still describes byte i.
    r = ECCDeInterleave(flags.data(), total, ECCBlkLen, out.data());
    if (r != 0) {
        state.LastError = "ECCDeInterleave Ret Code = " + std::to_string(r);
        return;
    }
    // Rewinds so that the reordered flags replace the packed ones instead of following them.
    Flags.Position = 0;
    Flags.Write(out);
    ErasureCount = CheckedInt32(std::count(out.begin(), out.end(), 1));
}

int Global_ECCDecodeVP(uint8_t SymbolSet, MemoryStream& Stream, uint8_t NparEccV, uint8_t Npar,
                       int32_t Padding, int32_t ECCBlkLen, int32_t NumBlocks,
                       const MemoryStream& Flags, bool& Progress) {
    LogEntry("Global_ECCDecodeVP");
    EccDecodeState& s = eccState();
    Attempt a = cutIntoBlocks(Stream, Flags, NumBlocks, ECCBlkLen);
    const BlockLayout l =
        ComputeBlockLayout(NumBlocks, ECCBlkLen, Npar, NparEccV, decoderState().VerticalGroupSize);
    restoreEarlierCorrections(a, l, NparEccV);

    Progress = false;
    bool open = false;
    for (;;) {
        const PassResult horizontal = horizontalPass(a, l, ECCBlkLen, Npar);
        open = false;
        // Parity blocks are left out: one that cannot be corrected does not keep the payload open.
        if (horizontal.failed)
            for (int64_t i = 0; i < l.dataBlocks && !open; ++i) open = s.BlockStatus.at(i) == 0;
        bool vertical = false;
        if (open && NparEccV > 0) vertical = verticalPass(a, l, NparEccV);
        if (horizontal.accepted || vertical) Progress = true;
        // Another round pays only while data blocks are open and the vertical pass changed or
        // confirmed a column, since that may make a failed block decodable.
        if (!(open && vertical)) break;
    }
    // A block that never decoded on its own is still complete once all of its columns are
    // accepted.
    if (open && everyColumnAccepted(l)) open = false;
    if (open) return 1;

    LogDetail("Decodifica ECC diretta, SymbolSet = " + std::to_string(SymbolSet));
    Stream.Clear();
    for (int64_t b = 0; b < l.dataBlocks; ++b) {
        const auto& data = s.CorrectedData.at(b);
        // Padding sits at the end of the last data block: 239 data bytes with padding 30 leave
        // 209.
        const int64_t count =
            b == l.dataBlocks - 1 ? CheckedSub(l.dataBytes, Padding) : l.dataBytes;
        if (count < 0) throw std::out_of_range("Global_ECCDecodeVP: padding beyond the block");
        Stream.Write({data.data(), static_cast<size_t>(count)});
    }
    return 0;
}

}  // namespace vexel::decoding

/*
 * Packs what one stamp says about itself into the bytes and symbols a reader sees first.
 * encodeHeader checks the field ranges and lays them out in 12 bytes, headerWord appends 12
 * Reed-Solomon parity bytes to that result, and symbolsOfBytes cuts bytes into 2-bit symbols for
 * drawing. The small lookup functions hold the rules that depend on code type or header type.
 * Nothing here keeps state, so results depend on the arguments alone.
 */
#include "stamp_format.h"

#include <stdexcept>
#include <string>

#include "rs_parity.h"

namespace stampgen {

// The 0 returned for an unlisted type doubles as the "unsupported" answer that codeTypeSupported
// tests for.
int bitsPerModule(int codeType) {
    switch (codeType) {
        case 0:
        case 2:
            return 2;
        case 1:
        case 5:
        case 6:
            return 3;
        case 7:
            return 5;
        default:
            return 0;
    }
}

int moduleUnits(int codeType) { return codeType == 2 ? 4 : 3; }

bool codeTypeSupported(int codeType) { return bitsPerModule(codeType) != 0; }

bool hasVerticalParity(int headerType) {
    return headerType == 0 || headerType == 5 || headerType == 6;
}

bool hasMultiStampFlag(int headerType) { return headerType == 0 || headerType == 6; }

std::array<uint8_t, kHeaderBytes> encodeHeader(const HeaderFields& h) {
    if (h.headerType < 0 || h.headerType > 7)
        throw std::invalid_argument("header type " + std::to_string(h.headerType));
    if (h.lines < 1 || h.lines > 4095 || h.cols < 1 || h.cols > 4095)
        throw std::invalid_argument("body grid does not fit the 12-bit header fields");
    // Types 0, 6 and 7 split the block count: its low 12 bits go into V, the upper four into byte
    // 11. A count of 12298 (3 x 4096 + 10) gives V = 10 and an upper part of 3.
    const bool blockCountInHeader = h.headerType == 0 || h.headerType >= 6;
    const int v = blockCountInHeader ? (h.numBlocks & 0xFFF) : h.unusedCapacity;
    if (v < 0 || v > 0xFFF) throw std::invalid_argument("12-bit header field V out of range");
    if (blockCountInHeader && (h.numBlocks < 1 || h.numBlocks > 0xFFFF))
        throw std::invalid_argument("block count does not fit the header");
    if (h.verticalParity % 2 != 0 || h.verticalParity < 0 || h.verticalParity > 30)
        throw std::invalid_argument("vertical parity must be an even count from 0 to 30");

    std::array<uint8_t, kHeaderBytes> b{};
    b[0] = kFormatMark;
    b[1] = static_cast<uint8_t>((h.headerType << 4) | (h.codeType & 0xF));
    b[2] = static_cast<uint8_t>(h.customerCode & 0xFF);
    b[3] = static_cast<uint8_t>(((h.customerCode >> 8) & 0xF) | ((h.applicationCode & 0xF) << 4));
    b[4] = static_cast<uint8_t>(((h.applicationCode >> 4) & 0xF) | ((v & 0xF) << 4));
    b[5] = static_cast<uint8_t>(v >> 4);
    b[6] = static_cast<uint8_t>(h.lines & 0xFF);
    b[7] = static_cast<uint8_t>(((h.lines >> 8) & 0xF) | ((h.cols & 0xF) << 4));
    b[8] = static_cast<uint8_t>(h.cols >> 4);
    if (h.headerType == 1) {
        b[9] = static_cast<uint8_t>(h.nparBytes);
    } else {
        // Bit 7 is set for an uncompressed payload, so the flag reads inverted.
        b[9] = static_cast<uint8_t>((h.compressed ? 0 : 0x80) | (h.multiStamp ? 0x40 : 0) |
                                    ((h.blockLengthIndex & 7) << 3) | (h.parityIndex & 7));
    }
    b[10] = static_cast<uint8_t>(h.padding);
    if (blockCountInHeader) {
        // The checks above cap the count at 16 bits and the parity at 30, so each half fits its
        // four bits.
        b[11] = static_cast<uint8_t>(((h.numBlocks >> 12) << 4) | (h.verticalParity / 2));
    } else if (h.headerType == 5) {
        b[11] = static_cast<uint8_t>(h.verticalParity / 2);
    } else if (h.headerType == 1 || h.headerType == 2) {
        // The sum covers bytes 1 to 10, so it has to run after all of them are filled in.
        int sum = 0;
        for (int i = 1; i <= 10; ++i) sum += b[i];
        b[11] = static_cast<uint8_t>(sum & 0xFF);
    }
    return b;
}

std::array<uint8_t, kHeaderWordBytes> headerWord(std::span<const uint8_t, kHeaderBytes> header) {
    const auto parity = codecFor(kHeaderWordBytes, kHeaderBytes).parityOf(header);
    std::array<uint8_t, kHeaderWordBytes> word{};
    for (int i = 0; i < kHeaderBytes; ++i) {
        word[i] = header[i];
        word[kHeaderBytes + i] = parity[i];
    }
    return word;
}

std::vector<uint8_t> symbolsOfBytes(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> symbols;
    symbols.reserve(bytes.size() * 4);
    for (uint8_t b : bytes)
        for (int k = 0; k < 4; ++k) symbols.push_back(static_cast<uint8_t>((b >> (2 * k)) & 3));
    return symbols;
}

}  // namespace stampgen

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace stampgen {

// Fixed values of the stamp format.
inline constexpr uint8_t kFormatMark = 2;
inline constexpr int kHeaderBytes = 12;
inline constexpr int kHeaderWordBytes = 24;
inline constexpr int kVerticalGroupSize = 255;

// Block-length and parity tables, indexed by the 3-bit fields of header byte 9.
inline constexpr std::array<int, 8> kBlockLengthByIndex = {0, 12, 20, 40, 60, 80, 100, 255};
inline constexpr std::array<int, 8> kParityPercentByIndex = {0, 1, 10, 20, 30, 40, 50, 0};
inline constexpr std::array<int, 8> kBlockLengthByIndex6 = {100, 120, 140, 160, 180, 200, 220, 255};
inline constexpr std::array<int, 8> kParityBytesByIndex6 = {10, 20, 25, 30, 35, 40, 45, 50};

// Bits carried by one body module, by code type (0 where the type has no alphabet here).
int bitsPerModule(int codeType);
// Units per module side: 4 for code type 2, else 3.
int moduleUnits(int codeType);
bool codeTypeSupported(int codeType);

bool hasVerticalParity(int headerType);
bool hasMultiStampFlag(int headerType);

// Everything the 12 header bytes say about one stamp.
struct HeaderFields {
    int headerType = 6;
    int codeType = 1;
    int customerCode = 0;
    int applicationCode = 0;
    int lines = 0;  // body rows
    int cols = 0;   // body columns
    int numBlocks = 0;
    int unusedCapacity = 0;  // header types 1 to 5
    int blockLengthIndex = 0;
    int parityIndex = 0;
    int nparBytes = 0;  // header type 1 only
    int verticalParity = 0;
    int padding = 0;
    bool compressed = false;
    bool multiStamp = false;
};

std::array<uint8_t, kHeaderBytes> encodeHeader(const HeaderFields& h);

// The 12 header bytes followed by their 12 Reed-Solomon parity bytes.
std::array<uint8_t, kHeaderWordBytes> headerWord(std::span<const uint8_t, kHeaderBytes> header);

// The 2-bit header symbols of one edge, four per byte, the first in the low bits.
std::vector<uint8_t> symbolsOfBytes(std::span<const uint8_t> bytes);

}  // namespace stampgen

// The stamp header: its byte map, the module alphabets, the parameter tables and the rules that
// turn the 12 header bytes into the body layout of the decoder state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

inline constexpr int kStampHeaderBytes = 12;

// Indexed by the 3-bit fields of byte 9.
inline constexpr std::array<int32_t, 8> ECCBlkLenTable{0, 12, 20, 40, 60, 80, 100, 255};
inline constexpr std::array<int32_t, 8> NparPercentTable{0, 1, 10, 20, 30, 40, 50, 0};
inline constexpr std::array<int32_t, 8> ECCBlkLenTable6{100, 120, 140, 160, 180, 200, 220, 255};
inline constexpr std::array<uint8_t, 8> NparTable6{10, 20, 25, 30, 35, 40, 45, 50};
// Bits per module of code types 0..6.
inline constexpr std::array<int32_t, 7> BitsPerSymbol{2, 3, 2, 1, 1, 3, 3};

// Results of the parse: 0 nothing refused; HeaderType * 256 + 1 the header is refused;
// CodeType * 256 + 2 the code type is refused.
inline constexpr uint16_t kHeaderAccepted = 0;
inline constexpr uint8_t kHeaderTypeRefused = 1;
inline constexpr uint8_t kCodeTypeRefused = 2;

// Parses the header at Offset of Bytes into Values; HeaderType goes straight to the decoder
// state. A refused header sets AbortDecoding.
uint16_t Decode_Header_Decode_Header(std::span<const uint8_t> Bytes, int Offset,
                                     HeaderValues& Values);

void LogHeaderBytes(std::span<const uint8_t, kStampHeaderBytes> Bytes);
std::string HeaderBytesText(std::span<const uint8_t, kStampHeaderBytes> Bytes);

}  // namespace vexel::decoding

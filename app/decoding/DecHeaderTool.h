// The stamp header: its byte map, the module alphabets, the parameter tables and the rules that
// turn the 12 header bytes into the body layout of the decoder state; and the reading of the
// header and trailer rows off the rectified symbol image, with their repair.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "GenSymb.h"
#include "GlobalDefinitions.h"

namespace vexel::decoding {

inline constexpr int kStampHeaderBytes = 12;

// Indexed by the 3-bit fields of byte 9.
inline constexpr std::array<int32_t, 8> ECCBlkLenTable{0, 12, 20, 40, 60, 80, 100, 255};
inline constexpr std::array<int32_t, 8> NparPercentTable{0, 1, 10, 20, 30, 40, 50, 0};
inline constexpr std::array<int32_t, 8> ECCBlkLenTable6{100, 120, 140, 160, 180, 200, 220, 255};
inline constexpr std::array<uint8_t, 8> NparTable6{10, 20, 25, 30, 35, 40, 45, 50};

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

// Bytes read off both edges: the top edge's bytes, then the bottom edge's, in 24-byte words
// of 12 header bytes and 12 parity bytes.
inline constexpr int kHeaderReadBytes = 2048;
using HeaderReadBytes = std::array<uint8_t, kHeaderReadBytes>;
// Header symbols read per edge at most.
inline constexpr int kMaxHeaderSymbols = 4096;

// Body columns and rows estimated from the working corners of the decoder state.
void EstimateGridSize(int32_t& Cols, int32_t& Rows);

// Reads the header row along the top edge and the trailer row along the bottom edge of Grey,
// repairs the header and parses it into Values (the caller passes the decoder state's own).
// WindowLast, Pitch, Radius and SearchWidth: last index of a symbol's window, symbol pitch,
// search radius and width of the search square, in pixels (15, 16, 3, 7).
// 0 a header was read and accepted; 1 otherwise, with the reason in LastError.
int Decode_Header_Trailer(const matrix_byte& Grey, const TemplateBank& Templates, int Threshold,
                          int Worst, int32_t EstRows, int32_t EstCols, int WindowLast, int Pitch,
                          int Radius, int SearchWidth, HeaderValues& Values);

// Finds one sound header among the Halves 12-byte halves of Bytes: a data half with any parity
// half, then the byte-wise vote of the words, then a half of header type 1 or 2 with a correct
// checksum. On success the header is at Bytes[0..11].
void Decode_Header_CorreggiHeader(int Halves, HeaderReadBytes& Bytes, bool& Ok);

}  // namespace vexel::decoding

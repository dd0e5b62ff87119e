// Decoding of clean generated stamp pictures: a black-and-white rendering of the symbol on an
// exact pixel grid. The picture is binarised, cut to its dark content, checked for its four
// finder patterns, turned upright by its orientation crosses, and its header and body symbols
// are read by counting pixels against small patterns at a fixed pitch; the coded bytes then go
// through the same two-dimensional error correction as a scanned stamp.
// Pixels outside the picture read as white, so no window ever reads outside it.
#pragma once

#include <cstdint>
#include <functional>

#include "GlobalDefinitions.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::decoding {

// 0: decoded, Stream holds the payload and SwCom and MultiKarvo of the decoder state are set;
// 1: failed, with LastError where a step sets it. Image is converted to Grey8 in place and
// stays so; a copy is written as DebugDir/TImageSyntetic.bmp (a failed write is logged and
// the decode goes on). GrayMatrix is emptied on every exit.
int DecodeVexel_SynteticImg(uint16_t& CustomerCode, uint8_t& ApplicationCode, MemoryStream& Stream,
                            platform::Bitmap& Image);

// Binarises, cuts, checks and turns the picture into GrayMatrix and sets the markers and
// corners; true when it holds a generated symbol.
bool AdjustGray_SynteticImg(platform::Bitmap& Image);

// Reads and repairs the header from both edges and parses it into Values (whose SwCom,
// MultiKarvo and codes the caller fills beforehand with the values to keep when the parse does
// not set them). 0 accepted, 1 not.
int Decode_Header_Trailer_SynteticImg(int32_t EstCols, HeaderValues& Values);

// The value (0 to 3) of the 4 x 4 header symbol, and the value (0 to Count - 1) of the 3 x 3
// body symbol, whose window starts at column x, row y of GrayMatrix. Both set HeaderAnchor.
uint8_t ReadSynHeaderSymbol(int64_t x, int64_t y);
uint8_t ReadSynBodySymbol(int64_t x, int64_t y, uint8_t Count);

// Fills Stream with the coded bytes (and Flags, for code type 6, with one erasure flag per
// byte). A code type it cannot read shows a message and leaves Stream empty.
void Decode_Body_SynteticImg(MemoryStream& Stream, MemoryStream& Flags, uint8_t CodeType,
                             int32_t FileSizeCoded, int32_t NumLines, int32_t NumCols);

// The tag search the picture test runs first: the code of the search (0 a tag was found),
// with the sampling code it found; it may cut the copy it is given down to the tag.
using TagSearch = std::function<int(platform::Bitmap& Copy, int& Sampling, float& Angle)>;

// Whether a picture is taken for a clean generated stamp: no tag found at a reduced
// resolution, and few pixels of middle grey.
bool CheckSynteticImg(const platform::Bitmap& Image, const TagSearch& FindTag);

// The grey test of CheckSynteticImg on its own: true unless more than Width x Height x
// SyntheticGreyRatio (rounded, halves to even) pixels have a grey level of 21 to 209.
bool FewMiddleGreys(const platform::Bitmap& Picture);

}  // namespace vexel::decoding

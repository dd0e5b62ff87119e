// One body attempt: samples every module of the body with one template set through the
// library's module sampler and packs the module values into the coded byte stream.
#pragma once

#include <cstdint>
#include <span>

#include "GenSymb.h"
#include "GlobalDefinitions.h"

namespace vexel::decoding {

// The library's module sampler, argument for argument.
using BodySampler = int (*)(const uint8_t* grey, const uint8_t* rgb, int width, int height,
                            int lastColumn, int lastLine, const uint8_t* templates,
                            const uint8_t* centres, int unitsPerModule, int headerUnits, int flags,
                            int templateRows, int lastTemplate, int radius, int sideUnits,
                            int marginUnits, int tlX, int tlY, int trX, int trY, int blX, int blY,
                            int maxX, int maxY, int anchorX, int anchorY, int codeType,
                            uint8_t* out, int* lastIndex, int* positions);

// Replaces the sampler DecBody_DecodeBody calls (the library's unless a test installs another).
void SetBodySampler(BodySampler sampler);

inline constexpr int kBodyAllZero = 1;
// The header announces more coded bytes than the sampled body holds.
inline constexpr int kBodyTooShort = 3;

// 0 sampled and packed; 1 every value is 0 or the code type has no body reading (AbortDecoding
// is then set); 3 the coded size does not fit the sampled modules; otherwise the sampler's
// result, with the streams untouched.
int DecBody_DecodeBody(MemoryStream& Stream, MemoryStream& Flags, const T_MatByte& Gray,
                       int32_t GrayHeight, int32_t GrayWidth, const TemplateBank& Templates,
                       const TemplateBank& Centres, int32_t NumCols, int32_t NumLines,
                       int32_t FileSizeCoded, uint8_t CodeType);

// Appends the packed bytes of Values[0..LastValue] (and, for CodeType 6, their parity flags),
// at most MaxBytes. Refuses, writing nothing, a LastValue outside Values.
bool PackSymbols(MemoryStream& Stream, MemoryStream& Flags, std::span<const uint8_t> Values,
                 int64_t LastValue, int64_t MaxBytes, uint8_t CodeType);

}  // namespace vexel::decoding

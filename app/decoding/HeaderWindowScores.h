// The header reader's inner step: the sums of squared differences between a 16 x 16 window of
// the grey image and each of the four header templates. On processors with AVX2 a vector loop
// takes each window row once for all four templates; the sums are exact integers either way.
#pragma once

#include <array>
#include <cstdint>

namespace vexel::decoding {

inline constexpr int kHeaderWindowSide = 16;
inline constexpr int kHeaderTemplates = 4;

// The templates widened to 16 bits, [template][row][column].
using HeaderTemplates16 =
    std::array<std::array<std::array<int16_t, kHeaderWindowSide>, kHeaderWindowSide>,
               kHeaderTemplates>;

// sums[t] = the sum over the window of (template t - grey)^2; rows[r] points at the window's
// first pixel in row r.
void HeaderWindowScores(const uint8_t* const (&rows)[kHeaderWindowSide],
                        const HeaderTemplates16& templates,
                        std::array<int32_t, kHeaderTemplates>& sums);

// Tests run the plain loop on processors that have AVX2 too.
void UseVectorHeaderScores(bool enabled);

}  // namespace vexel::decoding

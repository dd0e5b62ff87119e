// The correlation of large templates, whose sums no longer fit in 32 bits.
#pragma once

#include <cstdint>

namespace vexel {

// From this side on, n * n * 255 * 255 exceeds the 32-bit range of the sums.
inline constexpr int kLargestNarrowTemplate = 181;

// The bytes crossCorrelateN defines, with every sum in 64 bits. 0 done, 1 no working memory.
int crossCorrelateWide(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                       int n);

}  // namespace vexel

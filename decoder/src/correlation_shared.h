// Candidate windows of several two-level templates in one pass over an image.
//
// A two-level template is a base level with runs of one other level, and the sum it correlates
// is weight * R, with R the window's pixel sum under those runs. Several such templates share
// the prefix sums of each image row, the sums under run patterns that more than one of their rows
// have (also shifted along the row), and the pixel and square sums of each window size. R is
// summed in 16-bit lanes: exact, as the runs of a template admitted here cover at most 257
// pixels. The windows kept, and their sums, are those the one-template pass keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation_kernels.h"

namespace vexel {

struct TwoLevelFilter {
    int w = 0;                                    // window side
    std::vector<std::vector<kernels::Span>> rows;  // per window row, the runs of the second level
    kernels::WindowConstants constants{};
    int32_t weight = 0;  // the second level less the base level
    float keepFactor = 0;
};

// Whether the shared pass takes the filter.
bool sharedPassTakes(const TwoLevelFilter& filter);

// The tiles the shared pass cuts the image into.
size_t sharedPassTiles(const std::vector<TwoLevelFilter>& filters, int rows, int cols);

// The windows of each filter with cross > 0 and cross^2 >= keepFactor * deviation (the
// single-precision test of rowCandidates), in raster order within each tile: take(tile, filter,
// hits) receives them, on the thread that computed the tile. Every filter must be taken by
// sharedPassTakes. false: no working memory.
bool sharedPass(const std::vector<TwoLevelFilter>& filters, const uint8_t* image, int rows,
                int cols,
                const std::function<void(size_t, size_t, const std::vector<kernels::Hit>&)>& take);

}  // namespace vexel

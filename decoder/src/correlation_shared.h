// Candidate windows of several templates of few levels in one pass over an image.
//
// Such a template is a base level with runs of a few other levels, and the sum it correlates is
// the sum over those levels of weight * R, with R the window's pixel sum under the level's runs.
// The templates share the prefix sums of each image row, the sums under run patterns that more
// than one of their rows have (also shifted along the row), and the pixel and square sums of
// each window size. R is summed in 16-bit lanes: exact, as each level admitted here covers at
// most 257 pixels. The templates whose frame test leaves out most windows form R only for the
// blocks of windows it keeps, from the prefix sums of their window rows. The windows kept, and
// their sums, are those the one-template pass keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation_kernels.h"
#include "correlation_tiles.h"

namespace vexel {

struct SpanLevel {
    int32_t weight = 0;                            // the level less the base level
    std::vector<std::vector<kernels::Span>> rows;  // per window row, the level's runs
};

struct SpanFilter {
    int w = 0;  // window side
    std::vector<SpanLevel> levels;
    kernels::WindowConstants constants{};
    float keepFactor = 0;
    // When the full template is one level on the frame of this many pixels around its window's
    // centre square, and its windows need a correlation of at least sqrt(1 - frameShare): a
    // window whose frame holds more than frameShare of its deviation about its own mean cannot
    // reach that, whatever the centre holds. 0: no such frame.
    int frame = 0;
    float frameShare = 0;
};

// Whether the shared pass takes the filter.
bool sharedPassTakes(const SpanFilter& filter);

// The tiles the shared pass cuts the image into. Tiles start their own sums, so their shape
// leaves the hits as they are: a pass that runs on one thread takes tiles of the image's full
// height, which start their sums once per strip of columns rather than once per tile.
std::vector<Tile> sharedPassTiles(const std::vector<SpanFilter>& filters, int rows, int cols);

// The windows of each filter with cross > 0 and cross^2 >= keepFactor * deviation (the
// single-precision test of rowCandidates), in raster order within each tile of tiles (from
// sharedPassTiles): take(tile, filter, hits) receives them, on the thread that computed the
// tile. Every filter must be taken by sharedPassTakes. false: no working memory.
bool sharedPass(const std::vector<SpanFilter>& filters, const uint8_t* image, int rows, int cols,
                const std::vector<Tile>& tiles,
                const std::function<void(size_t, size_t, const std::vector<kernels::Hit>&)>& take);

}  // namespace vexel

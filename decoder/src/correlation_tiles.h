// The share-out of a correlation into tiles of window positions, each with its own sums, so that
// any order of computing them gives the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "parallel.h"

namespace vexel {

// Window rows [r0, r1) and window columns [c0, c0 + count) of the image.
struct Tile {
    int r0, r1, c0, count;
};

// Tiles of 256 window rows by 512 window columns: each starts its own sums and keeps its working
// rows in cache; tiles write only their own output, so any share-out gives the same bytes.
inline constexpr int kTileRows = 256;
inline constexpr int kTileColumns = 512;

// The work of one tile in the units of the parallel loops (about one per window and row of the
// template).
inline int64_t tileWork(int templateRows) {
    return int64_t{kTileRows} * kTileColumns * templateRows;
}

inline std::vector<Tile> tilesOf(int windowRows, int windowColumns, int tileRows = kTileRows,
                                 int tileColumns = kTileColumns) {
    std::vector<Tile> tiles;
    for (int r0 = 0; r0 < windowRows; r0 += tileRows) {
        for (int c0 = 0; c0 < windowColumns; c0 += tileColumns) {
            tiles.push_back({r0, std::min(windowRows, r0 + tileRows), c0,
                             std::min(tileColumns, windowColumns - c0)});
        }
    }
    return tiles;
}

// Runs work(tile index) for every tile, on the runtime's worker threads when there are several;
// false when one ran out of memory. Tiles are handed out one by one as threads come free (the
// bytes do not depend on which thread computes a tile), so a thread held up by other work on
// the machine does not hold up the others.
template <typename Work>
bool forEachTile(size_t count, int64_t workPerTile, Work&& work) {
    const int64_t tiles = static_cast<int64_t>(count);
    const int threads =
        static_cast<int>(std::min<int64_t>(tiles, parallelThreads(tiles * workPerTile)));
    if (threads <= 1) {
        try {
            for (size_t t = 0; t < count; ++t) work(t);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    bool outOfMemory = false;
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int64_t t = 0; t < tiles; ++t) {
        try {
            work(static_cast<size_t>(t));
        } catch (const std::bad_alloc&) {
#pragma omp atomic write
            outOfMemory = true;
        }
    }
    return !outOfMemory;
}

}  // namespace vexel

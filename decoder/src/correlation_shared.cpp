#include "correlation_shared.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "correlation_tiles.h"
#include "kept_scratch.h"

namespace vexel {
namespace {

using kernels::Hit;
using kernels::Span;

constexpr int kLanes = 16;
constexpr int kMaxSide = 64;
constexpr int kPrefetchRows = 4;
// Wider tiles than the one-template pass: the per-row set-up of several templates is spread over
// more windows, and the working rows of a tile still stay in the second-level cache.
constexpr int kSharedTileColumns = 1024;
// The 16-bit sums under a level hold 257 pixels of 255.
constexpr int kMaxLevelPixels = 257;
constexpr int kMaxLevels = kernels::kMaxSpanLevels;

int roundUp(int v) { return (v + kLanes - 1) / kLanes * kLanes; }

// A window row of a filter reads the sums of pattern `pattern`, shifted by `shift` columns.
struct Use {
    int row;
    int pattern;
    int shift;
};

struct Group {
    int w = 0;
    uint32_t area = 0;
    std::vector<int> filters;
    int frame = 0;  // the frame every filter of the group has, 0 for none
    float frameShare = 0;
    // The group whose windows are the centre squares of this group's frames, -1 for none: its
    // window sums serve the frame test, frame rows after they were formed.
    int centreGroup = -1;
    int sumRows = 1;  // the rows of window sums the group keeps, for the groups it serves
    bool narrow = false;  // its window sums in 16 bits (kernels::narrowSumsHold)
};

// The frame test pays for its sums only when the frame is most of the window.
void chooseFrame(Group& group, const std::vector<SpanFilter>& filters) {
    int frame = group.w;
    float share = 0;
    for (int f : group.filters) {
        frame = std::min(frame, filters[f].frame);
        share = std::max(share, filters[f].frameShare);
    }
    const int inner = group.w - 2 * frame;
    const auto pixels = static_cast<uint32_t>(group.w * group.w - inner * inner);
    if (frame <= 0 || inner <= 0 || 2 * pixels < static_cast<uint32_t>(group.w * group.w) ||
        !kernels::frameTestHolds(pixels) || share <= 0 || share >= 1) {
        return;
    }
    group.frame = frame;
    group.frameShare = share;
}

struct Plan {
    std::vector<std::vector<Span>> patterns;  // the first run of each begins at column 0
    std::vector<std::vector<Use>> uses;       // per filter
    std::vector<Group> groups;                // filters of one window side and divisor
    // Per filter of a group with a frame, whose test leaves out most blocks: its level sums are
    // formed for the blocks kept only, per level from these runs of the window rows.
    std::vector<std::vector<std::vector<kernels::RowSpan>>> lateLevels;
    int wMin = 0, wMax = 0, maxShift = 0;
};

Plan makePlan(const std::vector<SpanFilter>& filters) {
    Plan plan;
    plan.wMin = kMaxSide;
    plan.uses.resize(filters.size());
    plan.lateLevels.resize(filters.size());
    for (size_t f = 0; f < filters.size(); ++f) {
        const SpanFilter& filter = filters[f];
        plan.wMin = std::min(plan.wMin, filter.w);
        plan.wMax = std::max(plan.wMax, filter.w);
        const auto group = std::find_if(
            plan.groups.begin(), plan.groups.end(),
            [&](const Group& g) { return g.w == filter.w && g.area == filter.constants.area; });
        if (group == plan.groups.end()) {
            plan.groups.push_back({filter.w, filter.constants.area, {static_cast<int>(f)}});
        } else {
            group->filters.push_back(static_cast<int>(f));
        }
    }
    for (Group& group : plan.groups) chooseFrame(group, filters);
    for (const Group& group : plan.groups) {
        if (group.frame == 0) continue;
        for (int f : group.filters) {
            for (const SpanLevel& level : filters[f].levels) {
                std::vector<kernels::RowSpan> spans;
                for (int i = 0; i < filters[f].w; ++i)
                    for (const Span& s : level.rows[i]) spans.push_back({i, s.begin, s.end});
                plan.lateLevels[f].push_back(std::move(spans));
            }
        }
    }
    for (size_t f = 0; f < filters.size(); ++f) {
        const SpanFilter& filter = filters[f];
        if (!plan.lateLevels[f].empty()) continue;
        for (const SpanLevel& level : filter.levels) {
            for (int i = 0; i < filter.w; ++i) {
                const std::vector<Span>& runs = level.rows[i];
                if (runs.empty()) continue;
                const int shift = runs.front().begin;
                std::vector<Span> pattern;
                for (const Span& s : runs) pattern.push_back({s.begin - shift, s.end - shift});
                auto same = [&](const std::vector<Span>& other) {
                    return std::equal(pattern.begin(), pattern.end(), other.begin(), other.end(),
                                      [](const Span& a, const Span& b) {
                                          return a.begin == b.begin && a.end == b.end;
                                      });
                };
                const auto found = std::find_if(plan.patterns.begin(), plan.patterns.end(), same);
                const int index = static_cast<int>(found - plan.patterns.begin());
                if (found == plan.patterns.end()) plan.patterns.push_back(std::move(pattern));
                plan.uses[f].push_back({i, index, shift});
                plan.maxShift = std::max(plan.maxShift, shift);
            }
        }
    }
    for (Group& group : plan.groups) {
        group.narrow = group.frame == 0;
        for (int f : group.filters) {
            std::vector<kernels::SpanLevelRow> levels;
            for (const SpanLevel& level : filters[f].levels) {
                kernels::SpanLevelRow row{0, level.weight, 0};
                for (const auto& spans : level.rows)
                    for (const Span& span : spans) row.pixels += span.end - span.begin;
                levels.push_back(row);
            }
            group.narrow = group.narrow &&
                           kernels::narrowSumsHold(filters[f].constants, levels.data(),
                                                   static_cast<int>(levels.size()));
        }
    }
    for (Group& group : plan.groups) {
        if (group.frame == 0) continue;
        const int side = group.w - 2 * group.frame;
        for (size_t h = 0; h < plan.groups.size(); ++h) {
            if (plan.groups[h].w != side) continue;
            group.centreGroup = static_cast<int>(h);
            plan.groups[h].sumRows = std::max(plan.groups[h].sumRows, group.frame + 1);
            break;
        }
    }
    return plan;
}

// The running sums of one group over one tile: a ring of the last w rows' sums, and the window
// sums.
struct GroupSums {
    int count = 0;   // window columns of the group in the tile
    int rowEnd = 0;  // one past its last window row in the tile
    // The window sums are formed further, for the frames of the groups the group serves.
    int sumEnd = 0;
    size_t columns = 0;
    std::vector<uint16_t> rowSums;
    std::vector<uint32_t> rowSquares;
    std::vector<uint32_t> sum, squares;  // a ring of sumRows rows of window sums
    std::vector<uint16_t> narrowSum;     // in place of sum for a narrow group
    // With a frame: the row sums of the centre square's columns, a ring of its side and frame
    // rows and one more, and its window sums, which run frame rows behind the window's.
    int innerSide = 0, innerRows = 0;
    std::vector<uint16_t> innerRowSums;
    std::vector<uint32_t> innerRowSquares;
    std::vector<uint32_t> innerSum, innerSquares;
};

// The working rows of a tile, which a thread keeps from one tile to the next: a fresh set would
// be allocated and cleared for every tile.
struct TileRows {
    std::vector<uint16_t> prefix;  // a ring of the last rows' pixel prefix sums
    std::vector<uint32_t> prefixSquares;
    std::vector<uint16_t> terms;
    std::vector<GroupSums> sums;
    kernels::SpanRowScratch scratch;
    std::vector<uint16_t> lateSums;  // per level of the late filters, its sums over a window row
};

void searchTile(const Plan& plan, const std::vector<SpanFilter>& filters, const uint8_t* image,
                int rows, int cols, Tile tile, std::vector<std::vector<Hit>>* hits) {
    const int count16 = roundUp(tile.count);
    // Pattern sums are read at window columns shifted by up to maxShift.
    const int termColumns = roundUp(count16 + plan.maxShift);
    const int width = std::min(tile.count + plan.wMax, cols - tile.c0);
    const int ringRows = plan.wMax;

    thread_local TileRows kept;
    // The centre squares' sums are read up to a frame and a block further. The late filters read
    // the prefix sums of their window rows, the last wMax rows.
    const size_t prefixColumns = static_cast<size_t>(termColumns) + 2 * plan.wMax + 2 * kLanes;
    std::vector<uint16_t>& prefixRing = kept.prefix;
    std::vector<uint32_t>& prefixSquares = kept.prefixSquares;
    prefixRing.assign(prefixColumns * ringRows, 0);
    prefixSquares.assign(prefixColumns, 0);
    auto prefixRow = [&](int y) {
        return prefixRing.data() + static_cast<size_t>((y - tile.r0) % ringRows) * prefixColumns;
    };
    size_t lateLevelCount = 0;
    for (const auto& levels : plan.lateLevels) lateLevelCount += levels.size();
    kept.lateSums.resize(lateLevelCount * termColumns);
    // Each term row is written in full before a window reads it. Templates of many patterns may
    // grow the rows beyond what a thread keeps.
    std::vector<uint16_t>& terms = kept.terms;
    const ScratchRelease<uint16_t> releaseTerms(terms);
    terms.resize(plan.patterns.size() * ringRows * static_cast<size_t>(termColumns));
    auto termRow = [&](int pattern, int y) {
        return terms.data() +
               (static_cast<size_t>(pattern) * ringRows + (y - tile.r0) % ringRows) * termColumns;
    };

    std::vector<GroupSums>& sums = kept.sums;
    sums.resize(plan.groups.size());
    int imageRowEnd = tile.r0;
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const int w = plan.groups[g].w;
        GroupSums& s = sums[g];
        s.sumEnd = 0;
        s.columns = 0;
        s.innerSide = s.innerRows = 0;
        s.count = std::min(tile.count, cols - w - tile.c0);
        s.rowEnd = std::min(tile.r1, rows - w);
        if (s.count <= 0 || s.rowEnd <= tile.r0) {
            s.count = 0;
            continue;
        }
        s.sumEnd = s.rowEnd;
        s.columns = roundUp(s.count);
        imageRowEnd = std::max(imageRowEnd, s.rowEnd + w - 1);
    }
    // A group serving frames forms the sums of every centre square of their windows.
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const int h = plan.groups[g].centreGroup;
        if (h < 0 || sums[g].count == 0) continue;
        const int frame = plan.groups[g].frame;
        sums[h].sumEnd = std::max(sums[h].sumEnd, sums[g].rowEnd + frame);
        sums[h].columns =
            std::max(sums[h].columns,
                     static_cast<size_t>(roundUp(static_cast<int>(sums[g].columns) + frame)));
    }
    for (size_t g = 0; g < plan.groups.size(); ++g) {
        const int w = plan.groups[g].w;
        GroupSums& s = sums[g];
        if (s.count == 0) continue;
        const size_t columns = s.columns;
        s.rowSums.assign(columns * w, 0);
        s.rowSquares.assign(columns * w, 0);
        if (plan.groups[g].narrow) {
            s.narrowSum.assign(columns * plan.groups[g].sumRows, 0);
        } else {
            s.sum.assign(columns * plan.groups[g].sumRows, 0);
        }
        s.squares.assign(columns * plan.groups[g].sumRows, 0);
        if (plan.groups[g].frame > 0 && plan.groups[g].centreGroup < 0) {
            s.innerSide = w - 2 * plan.groups[g].frame;
            s.innerRows = s.innerSide + plan.groups[g].frame + 1;
            s.innerRowSums.assign(columns * s.innerRows, 0);
            s.innerRowSquares.assign(columns * s.innerRows, 0);
            s.innerSum.assign(columns, 0);
            s.innerSquares.assign(columns, 0);
        }
    }

    // The term rows of each filter's window rows, for each ring slot of the window's top row.
    std::vector<std::vector<const uint16_t*>> termPointers(filters.size());
    for (size_t f = 0; f < filters.size(); ++f) {
        const std::vector<Use>& uses = plan.uses[f];
        termPointers[f].resize(static_cast<size_t>(ringRows) * uses.size());
        for (int top = 0; top < ringRows; ++top) {
            for (size_t u = 0; u < uses.size(); ++u) {
                const int slot = (top + uses[u].row) % ringRows;
                termPointers[f][top * uses.size() + u] =
                    terms.data() +
                    (static_cast<size_t>(uses[u].pattern) * ringRows + slot) * termColumns +
                    uses[u].shift;
            }
        }
    }
    std::vector<kernels::SpanFilterRow> filterRows;
    kernels::SpanRowScratch& scratch = kept.scratch;
    // Per filter, its levels as the row kernels take them: term rows, weight and pixels. A late
    // filter has one term row per level, its sums over the whole window row.
    std::vector<std::vector<kernels::SpanLevelRow>> levelRows(filters.size());
    std::vector<std::vector<uint16_t*>> lateRows(filters.size());
    size_t lateRow = 0;
    for (size_t f = 0; f < filters.size(); ++f) {
        const bool late = !plan.lateLevels[f].empty();
        for (const SpanLevel& level : filters[f].levels) {
            kernels::SpanLevelRow row{0, level.weight, 0};
            for (const auto& spans : level.rows) {
                row.terms += spans.empty() ? 0 : 1;
                for (const Span& s : spans) row.pixels += s.end - s.begin;
            }
            if (late) {
                row.terms = 1;
                lateRows[f].push_back(kept.lateSums.data() + lateRow++ * termColumns);
            }
            levelRows[f].push_back(row);
        }
    }
    std::vector<const uint16_t*> windowPrefixRows(static_cast<size_t>(plan.wMax));
    for (int y = tile.r0; y < imageRowEnd; ++y) {
        const uint8_t* px = image + static_cast<size_t>(y) * cols + tile.c0;
        if (y + kPrefetchRows < imageRowEnd) {
            const uint8_t* ahead = px + static_cast<size_t>(kPrefetchRows) * cols;
            for (int j = 0; j < width; j += 64) __builtin_prefetch(ahead + j);
            __builtin_prefetch(ahead + width - 1);
        }
        const uint16_t* prefix = prefixRow(y);
        kernels::rowPrefixes16(px, width, prefixRow(y), prefixSquares.data());
        for (size_t p = 0; p < plan.patterns.size(); ++p) {
            kernels::spanSums16(prefix, plan.patterns[p].data(),
                                static_cast<int>(plan.patterns[p].size()),
                                termRow(static_cast<int>(p), y), termColumns);
        }
        for (size_t g = 0; g < plan.groups.size(); ++g) {
            GroupSums& s = sums[g];
            const int w = plan.groups[g].w;
            if (s.count == 0 || y >= s.sumEnd + w - 1) continue;
            const size_t columns = s.columns;
            const size_t slot = static_cast<size_t>((y - tile.r0) % w) * columns;
            const int sumRows = plan.groups[g].sumRows;
            auto sumSlot = [&](int row) {
                return static_cast<size_t>((row - tile.r0 + sumRows) % sumRows) * columns;
            };
            const bool narrow = plan.groups[g].narrow;
            kernels::WindowSumRow sum;
            uint32_t* squares = s.squares.data() + sumSlot(y);
            if (narrow) {
                uint16_t* now = s.narrowSum.data() + sumSlot(y);
                kernels::replaceRowSums16(prefix, prefixSquares.data(), w, s.rowSums.data() + slot,
                                          s.rowSquares.data() + slot,
                                          s.narrowSum.data() + sumSlot(y - 1),
                                          s.squares.data() + sumSlot(y - 1), now, squares,
                                          static_cast<int>(columns));
                sum.narrow = now;
            } else {
                uint32_t* now = s.sum.data() + sumSlot(y);
                kernels::replaceRowSums16(prefix, prefixSquares.data(), w, s.rowSums.data() + slot,
                                          s.rowSquares.data() + slot, s.sum.data() + sumSlot(y - 1),
                                          s.squares.data() + sumSlot(y - 1), now, squares,
                                          static_cast<int>(columns));
                sum.wide = now;
            }
            const int frame = plan.groups[g].frame;
            const int centre = plan.groups[g].centreGroup;
            if (frame > 0 && centre < 0) {
                auto innerSlot = [&](int row) {
                    return static_cast<size_t>((row - tile.r0) % s.innerRows) * columns;
                };
                kernels::rowSums16(prefix + frame, prefixSquares.data() + frame, s.innerSide,
                                   s.innerRowSums.data() + innerSlot(y),
                                   s.innerRowSquares.data() + innerSlot(y),
                                   static_cast<int>(columns));
                const int entering = y - frame, leaving = entering - s.innerSide;
                if (entering >= tile.r0) {
                    const bool leaves = leaving >= tile.r0;
                    kernels::moveRowSums(
                        s.innerRowSums.data() + innerSlot(entering),
                        s.innerRowSquares.data() + innerSlot(entering),
                        leaves ? s.innerRowSums.data() + innerSlot(leaving) : nullptr,
                        leaves ? s.innerRowSquares.data() + innerSlot(leaving) : nullptr,
                        s.innerSum.data(), s.innerSquares.data(), static_cast<int>(columns));
                }
            }
            const int r = y - w + 1;
            if (r < tile.r0 || r >= s.rowEnd) continue;
            filterRows.clear();
            bool late = false;
            for (int f : plan.groups[g].filters) {
                const SpanFilter& filter = filters[f];
                const std::vector<Use>& uses = plan.uses[f];
                late = late || !lateRows[f].empty();
                const uint16_t* const* pointers =
                    !lateRows[f].empty()
                        ? lateRows[f].data()
                        : termPointers[f].data() +
                              static_cast<size_t>((r - tile.r0) % ringRows) * uses.size();
                const int termCount = !lateRows[f].empty() ? static_cast<int>(lateRows[f].size())
                                                           : static_cast<int>(uses.size());
                filterRows.push_back({pointers, termCount, levelRows[f].data(),
                                      static_cast<int>(levelRows[f].size()), filter.constants,
                                      filter.keepFactor, &(*hits)[f]});
            }
            kernels::FrameSums frameSums{};
            if (frame > 0) {
                const int side = w - 2 * frame;
                const auto pixels = static_cast<uint32_t>(w * w - side * side);
                const float limit = plan.groups[g].frameShare * static_cast<float>(pixels);
                if (centre < 0) {
                    frameSums = {{s.innerSum.data(), nullptr}, s.innerSquares.data(), pixels, limit};
                } else {
                    // The centre squares of this row's windows: the serving group's windows
                    // frame rows down and frame columns along, formed frame rows ago.
                    const GroupSums& c = sums[centre];
                    const int rows = plan.groups[centre].sumRows;
                    const size_t at =
                        static_cast<size_t>((y - frame - tile.r0) % rows) * c.columns + frame;
                    const kernels::WindowSumRow centreSums =
                        plan.groups[centre].narrow
                            ? kernels::WindowSumRow{nullptr, c.narrowSum.data() + at}
                            : kernels::WindowSumRow{c.sum.data() + at, nullptr};
                    frameSums = {centreSums, c.squares.data() + at, pixels, limit};
                }
            }
            const kernels::FrameSums* frameTest = frame > 0 ? &frameSums : nullptr;
            if (!late) {
                kernels::spanRowHits(sum, squares, s.count, filterRows.data(),
                                     static_cast<int>(filterRows.size()), tile.c0, r, &scratch,
                                     frameTest);
                continue;
            }
            kernels::spanRowWindows(sum, squares, s.count, filterRows[0].constants, &scratch,
                                    frameTest);
            if (scratch.kept == 0) continue;
            for (int i = 0; i < w; ++i) windowPrefixRows[i] = prefixRow(r + i);
            for (int f : plan.groups[g].filters) {
                for (size_t l = 0; l < lateRows[f].size(); ++l) {
                    const std::vector<kernels::RowSpan>& spans = plan.lateLevels[f][l];
                    kernels::blockSpanSums16(windowPrefixRows.data(), spans.data(),
                                             static_cast<int>(spans.size()), scratch.blocks.data(),
                                             scratch.kept, lateRows[f][l]);
                }
            }
            kernels::spanRowFilters(sum, squares, s.count, filterRows.data(),
                                    static_cast<int>(filterRows.size()), tile.c0, r, &scratch,
                                    frameTest);
        }
    }
}

}  // namespace

bool sharedPassTakes(const SpanFilter& filter) {
    if (filter.w < 2 || filter.w > kMaxSide) return false;
    if (filter.levels.empty() || static_cast<int>(filter.levels.size()) > kMaxLevels) return false;
    // The vector loops divide by the area through a multiplication (vectorDivisionExact).
    if (filter.constants.area >= 4104 || filter.constants.windowArea > filter.constants.area)
        return false;
    for (const SpanLevel& level : filter.levels) {
        if (static_cast<int>(level.rows.size()) != filter.w) return false;
        int pixels = 0;
        for (const auto& row : level.rows) {
            for (const Span& s : row) {
                if (s.begin < 0 || s.end > filter.w || s.begin >= s.end) return false;
                pixels += s.end - s.begin;
            }
        }
        if (pixels == 0 || pixels > kMaxLevelPixels) return false;
    }
    return true;
}

namespace {

int smallestSide(const std::vector<SpanFilter>& filters) {
    int w = kMaxSide;
    for (const SpanFilter& f : filters) w = std::min(w, f.w);
    return w;
}

// The work the parallel loops count for one tile.
int64_t workPerTile(const std::vector<SpanFilter>& filters) {
    int64_t work = 0;
    for (const SpanFilter& f : filters) work += tileWork(f.w);
    return work;
}

}  // namespace

std::vector<Tile> sharedPassTiles(const std::vector<SpanFilter>& filters, int rows, int cols) {
    const int w = smallestSide(filters);
    if (filters.empty() || rows - w <= 0 || cols - w <= 0) return {};
    std::vector<Tile> tiles = tilesOf(rows - w, cols - w, kTileRows, kSharedTileColumns);
    if (parallelThreads(static_cast<int64_t>(tiles.size()) * workPerTile(filters)) <= 1) {
        tiles = tilesOf(rows - w, cols - w, rows - w, kSharedTileColumns);
    }
    return tiles;
}

bool sharedPass(const std::vector<SpanFilter>& filters, const uint8_t* image, int rows, int cols,
                const std::vector<Tile>& tiles,
                const std::function<void(size_t, size_t, const std::vector<Hit>&)>& take) {
    try {
        if (tiles.empty()) return true;
        const Plan plan = makePlan(filters);
        return forEachTile(tiles.size(), workPerTile(filters), [&](size_t t) {
            std::vector<std::vector<Hit>> hits(filters.size());
            searchTile(plan, filters, image, rows, cols, tiles[t], &hits);
            for (size_t f = 0; f < filters.size(); ++f) take(t, f, hits[f]);
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace vexel

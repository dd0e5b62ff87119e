#include "correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "correlation_kernels.h"
#include "correlation_shared.h"
#include "correlation_tiles.h"
#include "correlation_wide.h"

// How the window sums are formed without visiting every template pixel:
//   sum t*(p - m) = sum (T - base)*p + (base - mean_t)*S - m*Tw
//   sum (p - m)^2 = Q - 2*m*S + w*w*m^2
// where S and Q are the window's sums of pixels and squares, Tw the sum of the centred template
// over the window, and base the template's most common level. The first term is summed row by
// row: each template row, less the base level, is a few runs of equal weight, and a run costs
// two look-ups in the prefix sums of an image row. Identical template rows are evaluated once
// per image row and kept for the w windows that use that image row. Everything is computed
// modulo 2^32, which gives the same 32-bit values as summing the products one by one.

namespace vexel {
namespace {

using kernels::Run;

constexpr float kScoreGain = 127.37f;
constexpr double kScoreOffset = 146.0;

struct TemplateTerms {
    int n = 0;
    int w = 0;
    kernels::WindowConstants constants{};
    std::vector<std::vector<Run>> patterns;  // distinct window rows, all-base rows left out
    std::vector<int> patternOfRow;           // per window row; -1 for a row at the base level
    int base = 0;                            // the template level taken out of the rows
};

TemplateTerms analyseTemplate(const uint8_t* tmpl, int n) {
    TemplateTerms terms;
    terms.n = n;
    terms.w = 2 * (n / 2);
    const int w = terms.w;

    uint64_t sum = 0;
    for (int i = 0; i < n * n; ++i) sum += tmpl[i];
    const uint32_t meanT = static_cast<uint32_t>(sum / (static_cast<uint64_t>(n) * n));

    uint32_t st = 0;
    for (int i = 0; i < n * n; ++i) {
        const int32_t d = static_cast<int32_t>(tmpl[i]) - static_cast<int32_t>(meanT);
        st += static_cast<uint32_t>(d * d);
    }

    std::array<int, 256> levelCount{};
    uint32_t windowSum = 0;
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < w; ++j) {
            ++levelCount[tmpl[i * n + j]];
            windowSum += tmpl[i * n + j] - meanT;
        }
    }
    const int base = static_cast<int>(std::max_element(levelCount.begin(), levelCount.end()) -
                                      levelCount.begin());
    terms.base = base;
    terms.constants = kernels::windowConstants(static_cast<uint32_t>(n) * static_cast<uint32_t>(n),
                                               static_cast<uint32_t>(w) * static_cast<uint32_t>(w),
                                               static_cast<uint32_t>(base) - meanT, windowSum,
                                               static_cast<int32_t>(st));

    terms.patternOfRow.assign(w, -1);
    for (int i = 0; i < w; ++i) {
        std::vector<Run> runs;
        for (int j = 0; j < w;) {
            const int32_t weight = static_cast<int32_t>(tmpl[i * n + j]) - base;
            int end = j + 1;
            while (end < w && tmpl[i * n + end] == tmpl[i * n + j]) ++end;
            if (weight != 0) runs.push_back({j, end, weight});
            j = end;
        }
        if (runs.empty()) continue;
        std::stable_sort(runs.begin(), runs.end(),
                         [](const Run& a, const Run& b) { return a.weight < b.weight; });
        auto same = [&](const std::vector<Run>& other) {
            return std::equal(runs.begin(), runs.end(), other.begin(), other.end(),
                              [](const Run& a, const Run& b) {
                                  return a.begin == b.begin && a.end == b.end &&
                                         a.weight == b.weight;
                              });
        };
        const auto found = std::find_if(terms.patterns.begin(), terms.patterns.end(), same);
        terms.patternOfRow[i] = static_cast<int>(found - terms.patterns.begin());
        if (found == terms.patterns.end()) terms.patterns.push_back(std::move(runs));
    }
    return terms;
}

// A stand-in of two or three levels for a template of many levels: its rows are few runs, and
// the distance |t - t1| between the two centred templates bounds what it misses of any window's
// cross term.
struct Proxy {
    TemplateTerms terms;
    double residual = 0;
    // The difference d = t - t1 split along t1 and across it: d = along * t1 + across, so that
    // cross = (1 + along) * cross1 + sum across * (p - m), and the last sum is bounded by |across|
    // times the part of p - m that is orthogonal to t1.
    double along = 0;
    double across = 0;
    double proxySt = 0;  // |t1|^2 over the window
    // The full template less its base level over the smallest square of the window that holds
    // every other level, side x side from (top, left); the rest of the cross term follows from
    // the window's pixel sum.
    std::vector<int16_t> difference;
    int side = 0, top = 0, left = 0;
};

constexpr int kProxyWorthRuns = 16;
constexpr double kProxyMaxResidualShare = 0.45;
constexpr int kProxyMaxLevelsForThree = 16;

int runCount(const TemplateTerms& terms) {
    int count = 0;
    for (const auto& p : terms.patterns) count += static_cast<int>(p.size());
    return count;
}

std::optional<Proxy> standInProxy(const uint8_t* tmpl, int n, const TemplateTerms& full) {
    if (runCount(full) < kProxyWorthRuns || full.constants.st <= 0) return std::nullopt;
    const int w = full.w;
    uint64_t sum = 0;
    for (int i = 0; i < n * n; ++i) sum += tmpl[i];
    const int32_t mean = static_cast<int32_t>(sum / (static_cast<uint64_t>(n) * n));

    std::optional<Proxy> best;
    double bestResidual = kProxyMaxResidualShare * std::sqrt(full.constants.st);
    std::array<bool, 256> present{};
    for (int i = 0; i < n * n; ++i) present[tmpl[i]] = true;
    // The stand-in of the group means of the template's levels up to low, up to high and above
    // (two groups when low and high are the same level).
    auto consider = [&](int low, int high) {
        uint64_t sums[3] = {}, counts[3] = {};
        auto groupOf = [&](uint8_t v) { return v <= low ? 0 : v <= high ? 1 : 2; };
        for (int i = 0; i < n * n; ++i) {
            sums[groupOf(tmpl[i])] += tmpl[i];
            ++counts[groupOf(tmpl[i])];
        }
        int groups = 0;
        uint8_t levels[3] = {};
        for (int g = 0; g < 3; ++g) {
            if (counts[g] == 0) continue;
            ++groups;
            levels[g] = static_cast<uint8_t>((sums[g] + counts[g] / 2) / counts[g]);
        }
        if (groups < 2) return;
        std::vector<uint8_t> standIn(static_cast<size_t>(n) * n);
        uint64_t standInSum = 0;
        for (int i = 0; i < n * n; ++i) {
            standIn[i] = levels[groupOf(tmpl[i])];
            standInSum += standIn[i];
        }
        const int32_t standInMean =
            static_cast<int32_t>(standInSum / (static_cast<uint64_t>(n) * n));
        double residual2 = 0;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < w; ++j) {
                const double d = (tmpl[i * n + j] - mean) - (standIn[i * n + j] - standInMean);
                residual2 += d * d;
            }
        }
        if (std::sqrt(residual2) >= bestResidual) return;
        double dot = 0, proxySt = 0;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < w; ++j) {
                const double t1 = standIn[i * n + j] - standInMean;
                dot += ((tmpl[i * n + j] - mean) - t1) * t1;
                proxySt += t1 * t1;
            }
        }
        if (proxySt <= 0) return;  // flat over the window: it would pass no window at all
        bestResidual = std::sqrt(residual2);
        const double along = dot / proxySt;
        const double across = std::sqrt(std::max(0.0, residual2 - along * along * proxySt));
        best = Proxy{analyseTemplate(standIn.data(), n), bestResidual, along, across, proxySt, {}};
    };
    // Three groups for templates of a few levels, such as the grey ring: their stand-in misses
    // less of the cross term, so fewer windows need scoring in full.
    const auto levelCount = std::count(present.begin(), present.end(), true);
    for (int low = 0; low < 255; ++low) {
        if (!present[low]) continue;
        consider(low, low);
        if (levelCount > kProxyMaxLevelsForThree) continue;
        for (int high = low + 1; high < 255; ++high)
            if (present[high]) consider(low, high);
    }
    if (!best) return std::nullopt;
    int top = w, bottom = -1, left = w, right = -1;
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < w; ++j) {
            if (tmpl[i * n + j] == full.base) continue;
            top = std::min(top, i), bottom = std::max(bottom, i);
            left = std::min(left, j), right = std::max(right, j);
        }
    }
    // A side of a multiple of 4 keeps the whole product in the vector loops.
    const int side =
        bottom < 0 ? 0 : std::min(w, (std::max(bottom - top, right - left) + 1 + 3) / 4 * 4);
    best->side = side;
    best->top = std::min(top, w - side);
    best->left = std::min(left, w - side);
    best->difference.resize(static_cast<size_t>(side) * side);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            best->difference[i * side + j] =
                static_cast<int16_t>(tmpl[(best->top + i) * n + best->left + j] - full.base);
    return best;
}

// sum over the window at (x, y) of t * (p - m), modulo 2^32, with m = windowSum / (n * n):
// sum (t - base) * p + (base - mean_t) * windowSum - m * (the centred template's window sum).
int32_t windowCross(const Proxy& proxy, const TemplateTerms& full, const uint8_t* image, int cols,
                    int x, int y, uint32_t windowSum) {
    const kernels::WindowConstants& k = full.constants;
    const uint32_t m = windowSum / k.area;
    const uint8_t* box = image + static_cast<size_t>(y + proxy.top) * cols + x + proxy.left;
    const auto weighted = static_cast<uint32_t>(
        kernels::windowDot(proxy.difference.data(), proxy.side, box, cols, 0));
    return static_cast<int32_t>(weighted + k.baseMinusMean * windowSum - m * k.templateSum);
}

// Whether a window that passed the proxy's test can still reach cross >= floor * sqrt(sw), by
// the bound of the split difference; floor keeps the margin of the level's test, and the factor
// below covers the rounding of the doubles.
bool proxyMayReach(const Proxy& proxy, const kernels::Candidate& candidate, double floor) {
    const double cross1 = candidate.cross;
    const double sw = candidate.deviation;
    const double orthogonal = std::sqrt(std::max(0.0, sw - cross1 * cross1 / proxy.proxySt));
    const double bound = (1 + proxy.along) * cross1 + proxy.across * orthogonal;
    return bound >= floor * std::sqrt(sw) * (1 - 1e-9);
}

constexpr int kPrefetchRows = 4;

// Hands each window row of the tile to rowSink(r, row), top to bottom.
template <typename RowSink>
void correlateTile(const TemplateTerms& terms, const uint8_t* image, int cols, Tile tile,
                   RowSink&& rowSink) {
    const int w = terms.w;
    const int nc = tile.count;
    const int width = nc + w;  // image columns c0 .. c0 + width - 1
    const int patternCount = static_cast<int>(terms.patterns.size());
    const int rowsPerSlot = patternCount + 2;  // the patterns, then the pixel and square sums

    std::vector<uint32_t> ring(static_cast<size_t>(w) * rowsPerSlot * nc);
    std::vector<uint32_t> prefix(width + 1), prefixSquares(width + 1);
    std::vector<uint32_t> sum(nc, 0), squares(nc, 0);
    std::vector<const uint32_t*> rowTerms(w);
    auto slotRow = [&](int slot, int k) {
        return ring.data() + (static_cast<size_t>(slot) * rowsPerSlot + k) * nc;
    };

    for (int y = tile.r0; y < tile.r1 + w - 1; ++y) {
        const int slot = (y - tile.r0) % w;
        // The slot holds the sums of the row that leaves the windows (zeros at first).
        uint32_t* pixelSums = slotRow(slot, patternCount);
        uint32_t* squareSums = slotRow(slot, patternCount + 1);

        const uint8_t* px = image + static_cast<size_t>(y) * cols + tile.c0;
        // The tile reads a short piece of each image row, which the processor does not fetch
        // ahead by itself: ask for the piece a few rows down.
        if (y + kPrefetchRows < tile.r1 + w - 1) {
            const uint8_t* ahead = px + static_cast<size_t>(kPrefetchRows) * cols;
            for (int j = 0; j < width; j += 64) __builtin_prefetch(ahead + j);
            __builtin_prefetch(ahead + width - 1);
        }
        kernels::rowPrefixes(px, width, prefix.data(), prefixSquares.data());
        for (int k = 0; k < patternCount; ++k) {
            kernels::runSums(prefix.data(), terms.patterns[k].data(),
                             static_cast<int>(terms.patterns[k].size()), slotRow(slot, k), nc);
        }
        kernels::replaceRowSums(prefix.data(), prefixSquares.data(), w, pixelSums, squareSums,
                                sum.data(), squares.data(), nc);

        const int r = y - w + 1;
        if (r < tile.r0) continue;
        int used = 0;
        for (int i = 0; i < w; ++i) {
            if (terms.patternOfRow[i] >= 0) {
                rowTerms[used++] = slotRow((r + i - tile.r0) % w, terms.patternOfRow[i]);
            }
        }
        rowSink(r, kernels::WindowRow{rowTerms.data(), used, sum.data(), squares.data(), nc});
    }
}

}  // namespace

uint8_t correlationScore(int32_t cross, int32_t sw, int32_t st) {
    return kernels::scoreByte(cross, sw, st);
}

int crossCorrelateN(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                    int n) {
    if (n > kLargestNarrowTemplate) return crossCorrelateWide(tmpl, image, out, rows, cols, n);
    try {
        const TemplateTerms terms = analyseTemplate(tmpl, n);
        std::memset(out, 0, static_cast<size_t>(rows) * cols);
        if (rows - terms.w <= 0 || cols - terms.w <= 0) return 0;
        const std::vector<Tile> tiles = tilesOf(rows - terms.w, cols - terms.w);
        const bool done = forEachTile(tiles.size(), tileWork(terms.w), [&](size_t t) {
            correlateTile(terms, image, cols, tiles[t], [&](int r, const kernels::WindowRow& row) {
                kernels::rowScores(row, terms.constants,
                                   out + static_cast<size_t>(r) * cols + tiles[t].c0);
            });
        });
        return done ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

namespace {

// What the peak search of one template works with: the template's terms, and the stand-in of few
// levels whose windows are scored in full when the template has many levels.
struct PeakSearch {
    TemplateTerms terms;
    std::optional<Proxy> proxy;
    bool useProxy = false;
    double nccRootSt = 0;  // the cross term a window needs, per unit of sqrt(sw)
    float keepFactor = 0;
    int frame = 0;  // the template's frame of one level (SpanFilter::frame)
    float frameShare = 0;

    const TemplateTerms& filter() const { return useProxy ? proxy->terms : terms; }
};

// The thickest frame of the w x w window around a centre square on which the template is one
// level, 0 when there is none.
int frameOfOneLevel(const uint8_t* tmpl, int n, int w) {
    for (int frame = w / 2 - 1; frame > 0; --frame) {
        bool one = true;
        for (int i = 0; i < w && one; ++i) {
            for (int j = 0; j < w && one; ++j) {
                const bool inside = i >= frame && i < w - frame && j >= frame && j < w - frame;
                one = inside || tmpl[i * n + j] == tmpl[0];
            }
        }
        if (one) return frame;
    }
    return 0;
}

PeakSearch peakSearch(const uint8_t* tmpl, int n, int minLevel) {
    PeakSearch search;
    search.terms = analyseTemplate(tmpl, n);
    // A window reaches minLevel only when cross >= ncc * sqrt(sw * st); ncc keeps a margin below
    // the level's own value, so the single-precision tests miss no window.
    const double ncc =
        std::max(0.0, (minLevel - kScoreOffset) / static_cast<double>(kScoreGain) - 0.02);
    const double rootSt = std::sqrt(static_cast<double>(search.terms.constants.st));
    search.nccRootSt = ncc * rootSt;
    search.proxy = standInProxy(tmpl, n, search.terms);
    // With the proxy: cross <= cross1 + |t - t1| * sqrt(sw).
    const double proxyFloor = search.proxy ? ncc * rootSt - search.proxy->residual : 0.0;
    search.useProxy = search.proxy && proxyFloor > 0;
    search.keepFactor = static_cast<float>(search.useProxy ? proxyFloor * proxyFloor
                                                           : ncc * ncc * search.terms.constants.st);
    // The cross term over the window is at most sqrt(st * (sw - frame spread)), the frame's
    // template level being constant; a level above 146 needs the spread below (1 - ncc^2) * sw.
    // ncc keeps its margin, so the single-precision test leaves out no window that reaches the
    // level.
    if (ncc > 0.1) {
        search.frame = frameOfOneLevel(tmpl, n, search.terms.w);
        search.frameShare = static_cast<float>(1 - ncc * ncc);
    }
    return search;
}

// The peak of a window that passed the filter's test, if it reaches minLevel.
void scoreCandidate(const PeakSearch& search, const uint8_t* image, int cols, int minLevel, int x,
                    int y, const kernels::Candidate& candidate, uint32_t windowSum,
                    std::vector<ScorePeak>* peaks) {
    if (search.useProxy && !proxyMayReach(*search.proxy, candidate, search.nccRootSt)) return;
    const int32_t cross =
        search.useProxy ? windowCross(*search.proxy, search.terms, image, cols, x, y, windowSum)
                        : candidate.cross;
    const uint8_t level = kernels::scoreByte(cross, candidate.deviation, search.terms.constants.st);
    if (level >= minLevel) peaks->push_back({x, y, level});
}

// The terms as a base level with runs of a few other levels, when the shared pass takes them.
std::optional<SpanFilter> spanFilter(const TemplateTerms& terms, float keepFactor) {
    SpanFilter filter;
    filter.w = terms.w;
    for (int i = 0; i < terms.w; ++i) {
        if (terms.patternOfRow[i] < 0) continue;
        for (const Run& run : terms.patterns[terms.patternOfRow[i]]) {
            auto level = std::find_if(filter.levels.begin(), filter.levels.end(),
                                      [&](const SpanLevel& l) { return l.weight == run.weight; });
            if (level == filter.levels.end()) {
                if (static_cast<int>(filter.levels.size()) == kernels::kMaxSpanLevels)
                    return std::nullopt;
                filter.levels.push_back({run.weight, std::vector<std::vector<kernels::Span>>(
                                                         static_cast<size_t>(terms.w))});
                level = filter.levels.end() - 1;
            }
            level->rows[i].push_back({run.begin, run.end});
        }
    }
    // Pointers, not iterators: the iterator comparisons would leave C++ library objects among the
    // shared library's exported symbols in unoptimised builds.
    for (SpanLevel& level : filter.levels) {
        for (auto& row : level.rows) {
            std::sort(
                row.data(), row.data() + row.size(),
                [](const kernels::Span& a, const kernels::Span& b) { return a.begin < b.begin; });
        }
    }
    filter.constants = terms.constants;
    filter.keepFactor = keepFactor;
    if (!sharedPassTakes(filter)) return std::nullopt;
    return filter;
}

// The filter of the shared pass for a search: the stand-in when there is one, else the template
// itself when it has few levels.
std::optional<SpanFilter> sharedFilter(const PeakSearch& search) {
    std::optional<SpanFilter> filter = spanFilter(search.filter(), search.keepFactor);
    if (filter) {
        filter->frame = search.frame;
        filter->frameShare = search.frameShare;
    }
    return filter;
}

// The peaks of one template on its own.
bool peaksAlone(const PeakSearch& search, const uint8_t* image, int rows, int cols, int minLevel,
                std::vector<ScorePeak>* peaks) {
    const TemplateTerms& filter = search.filter();
    if (rows - filter.w <= 0 || cols - filter.w <= 0) return true;
    const std::vector<Tile> tiles = tilesOf(rows - filter.w, cols - filter.w);
    std::vector<std::vector<ScorePeak>> found(tiles.size());
    const bool done = forEachTile(tiles.size(), tileWork(filter.w), [&](size_t t) {
        std::vector<kernels::Candidate> candidates;
        correlateTile(filter, image, cols, tiles[t], [&](int r, const kernels::WindowRow& row) {
            candidates.clear();
            kernels::rowCandidates(row, filter.constants, search.keepFactor, &candidates);
            for (const auto& candidate : candidates) {
                scoreCandidate(search, image, cols, minLevel, tiles[t].c0 + candidate.column, r,
                               candidate, row.sum[candidate.column], &found[t]);
            }
        });
    });
    if (!done) return false;
    // Plain loops and pointers here: the iterator forms would leave C++ library objects among
    // the shared library's exported symbols in unoptimised builds.
    for (const auto& f : found)
        for (const ScorePeak& p : f) peaks->push_back(p);
    return true;
}

}  // namespace

int correlationPeaksMany(const PeakRequest* requests, int count, const uint8_t* image, int rows,
                         int cols, int minLevel) {
    try {
        std::vector<PeakSearch> searches;
        std::vector<SpanFilter> shared;
        std::vector<int> sharedRequest;
        for (int i = 0; i < count; ++i) {
            requests[i].peaks->clear();
            searches.push_back(peakSearch(requests[i].tmpl, requests[i].n, minLevel));
            std::optional<SpanFilter> filter = sharedFilter(searches.back());
            if (filter) {
                shared.push_back(std::move(*filter));
                sharedRequest.push_back(i);
            }
        }
        // Each tile scores its own hits, into its own peaks.
        const std::vector<Tile> tiles = sharedPassTiles(shared, rows, cols);
        std::vector<std::vector<std::vector<ScorePeak>>> found(
            tiles.size(), std::vector<std::vector<ScorePeak>>(shared.size()));
        const bool done =
            sharedPass(shared, image, rows, cols, tiles,
                       [&](size_t t, size_t f, const std::vector<kernels::Hit>& hits) {
                           const PeakSearch& search = searches[sharedRequest[f]];
                           for (const kernels::Hit& h : hits) {
                               scoreCandidate(search, image, cols, minLevel, h.x, h.y,
                                              {h.x, h.cross, h.deviation}, h.sum, &found[t][f]);
                           }
                       });
        if (!done) return 1;
        for (const auto& tilePeaks : found)
            for (size_t f = 0; f < shared.size(); ++f)
                for (const ScorePeak& p : tilePeaks[f])
                    requests[sharedRequest[f]].peaks->push_back(p);
        for (int i = 0; i < count; ++i) {
            std::vector<ScorePeak>* peaks = requests[i].peaks;
            if (std::find(sharedRequest.begin(), sharedRequest.end(), i) == sharedRequest.end() &&
                !peaksAlone(searches[i], image, rows, cols, minLevel, peaks)) {
                return 1;
            }
            std::sort(peaks->data(), peaks->data() + peaks->size(),
                      [](const ScorePeak& a, const ScorePeak& b) {
                          return a.y != b.y ? a.y < b.y : a.x < b.x;
                      });
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

int correlationPeaks(const uint8_t* tmpl, const uint8_t* image, int rows, int cols, int n,
                     int minLevel, std::vector<ScorePeak>* peaks) {
    const PeakRequest request{tmpl, n, peaks};
    return correlationPeaksMany(&request, 1, image, rows, cols, minLevel);
}

int crossCorrelate10(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols) {
    return crossCorrelateN(tmpl, image, out, rows, cols, 10);
}

int crossCorrelate12(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols) {
    return crossCorrelateN(tmpl, image, out, rows, cols, 12);
}

int crossCorrelate14(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols) {
    return crossCorrelateN(tmpl, image, out, rows, cols, 14);
}

int crossCorrelate16(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols) {
    return crossCorrelateN(tmpl, image, out, rows, cols, 16);
}

int crossCorrelate40(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols) {
    return crossCorrelateN(tmpl, image, out, rows, cols, 40);
}

int crossCorrelate(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                   int n) {
    switch (n) {
        case 10:
            return crossCorrelate10(tmpl, image, out, rows, cols);
        case 12:
            return crossCorrelate12(tmpl, image, out, rows, cols);
        case 14:
            return crossCorrelate14(tmpl, image, out, rows, cols);
        case 16:
            return crossCorrelate16(tmpl, image, out, rows, cols);
        case 40:
            return crossCorrelate40(tmpl, image, out, rows, cols);
        default:
            return crossCorrelateN(tmpl, image, out, rows, cols, n);
    }
}

}  // namespace vexel

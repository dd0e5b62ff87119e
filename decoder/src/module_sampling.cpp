#include "module_sampling.h"

#include <immintrin.h>
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "colour_classification.h"
#include "geometry.h"
#include "module_alphabet.h"
#include "module_match_kernels.h"
#include "parallel.h"
#include "rounding.h"

namespace vexel {

namespace {

// The centre score reads the window rows up to the seventh.
constexpr int kCentreRowsNeeded = 8;

}  // namespace

int matchModule(const GreyView& image, const TemplateBank& bank, int flags, int radius, int x,
                int y, ModuleMatch* match) {
    if (radius < 0 || bank.lastTemplate < 0) return 1;
    if (x < 0 || y < 0) return 2;
    x = std::max(x, radius);
    y = std::max(y, radius);
    const int rowsRead =
        std::max(bank.rows, (flags & kAddCentreScore) != 0 ? kCentreRowsNeeded : 0);
    return kernels::searchModuleWindows(image, bank, flags, radius, x, y, rowsRead, match) ? 0 : 2;
}

namespace {

constexpr int kMatchFailed = 100;
constexpr int kCropFailed = 101;
constexpr int kColourFailed = 102;

float distance(Point a, Point b) {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

int checkLayout(const BodyLayout& l, const TemplateBank& bank) {
    if (!isKnownCodeType(l.codeType) || l.lastColumn > kGridEntries - 2) return 1;
    const int64_t n = bank.rows;
    const int64_t width =
        int64_t{l.unitsPerModule} * (int64_t{l.lastColumn} + 1) + 2 * int64_t{l.sideUnits};
    const int64_t height = int64_t{l.unitsPerModule} * (int64_t{l.lastLine} + 1) +
                           2 * (int64_t{l.headerUnits} + l.marginUnits) + 1;
    if (l.maxX - n < 1 || l.maxY - n < 1 || int64_t{bank.lastTemplate} + 1 < 1 || l.lastLine < 1 ||
        l.lastColumn < 1 || width < 1 || height < 1) {
        return 1;
    }
    return 0;
}

// Scratch RGB crop of one colour cell.
struct ColourCell {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The lines of the body walked as a wave over several threads. Module j of a line reads the
// predictions that the line above leaves at columns j and j + 1 and writes only those two, so a
// line takes module j once the line above has finished module j + 1: every module then sees the
// predictions of the line-by-line walk, whatever the timing. The values and positions go to
// scratch first and only those of the walk's modules before its first failure reach the output.
// A module of the grey walk fails only when no window fits (kMatchFailed).
constexpr int kWaveLag = 2;
constexpr int kSpinsBeforeYield = 64;
constexpr int kWavesRefused = -1000;

template <typename Step>
int sampleInWaves(int lines, int columns, int threads, const Step& step, const BodyOutput& output) {
    const int64_t count = int64_t{lines} * columns;
    std::vector<uint8_t> values;
    std::vector<int> positions;
    std::vector<std::atomic<int>> finished;
    try {
        values.resize(static_cast<size_t>(count));
        if (output.positions) positions.resize(static_cast<size_t>(2 * count));
        finished = std::vector<std::atomic<int>>(static_cast<size_t>(lines));
    } catch (const std::bad_alloc&) {
        return kWavesRefused;
    }
    for (auto& f : finished) f.store(0, std::memory_order_relaxed);
    int* const positionsOut = output.positions ? positions.data() : nullptr;
    std::atomic<int64_t> firstFailure{count};

#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        for (int line = omp_get_thread_num(); line < lines; line += team) {
            std::atomic<int>& done = finished[static_cast<size_t>(line)];
            int above = line == 0 ? columns : 0;
            for (int j = 0; j < columns; ++j) {
                const int needed = std::min(j + kWaveLag, columns);
                for (int spins = 1; above < needed; ++spins) {
                    above = finished[static_cast<size_t>(line - 1)].load(std::memory_order_acquire);
                    if (above >= needed) break;
                    // The thread of the line above may be waiting for a processor.
                    if (spins % kSpinsBeforeYield == 0) {
                        sched_yield();
                    } else {
                        _mm_pause();
                    }
                }
                const int64_t m = int64_t{line} * columns + j;
                if (m > firstFailure.load(std::memory_order_acquire)) break;
                if (step(line, j, values.data(), positionsOut) != 0) {
                    int64_t first = firstFailure.load(std::memory_order_relaxed);
                    while (m < first && !firstFailure.compare_exchange_weak(
                                            first, m, std::memory_order_acq_rel)) {
                    }
                    break;
                }
                done.store(j + 1, std::memory_order_release);
            }
            // A line that stops early lets the lines below run on to the failure and stop.
            done.store(columns, std::memory_order_release);
        }
    }

    const int64_t kept = firstFailure.load();
    std::copy_n(values.begin(), kept, output.values);
    if (output.positions) std::copy_n(positions.begin(), 2 * kept, output.positions);
    if (kept > 0) *output.lastIndex = static_cast<int>(kept - 1);
    return kept < count ? kMatchFailed : 0;
}

}  // namespace

int sampleBody(const GreyView& grey, const uint8_t* rgb, const TemplateBank& bank,
               const BodyLayout& l, const BodyOutput& output) {
    if (!grey.pixels || !bank.templates || !bank.centres || !output.values || !output.lastIndex)
        return -1;
    if (l.topLeft.x == l.topRight.x) return 2;
    const bool coloured = l.codeType == 7 || l.codeType == 8;
    if (coloured && !rgb) return -1;
    if (const int r = checkLayout(l, bank); r != 0) return r;
    const ModuleAlphabet& alphabet = kModuleAlphabets[l.codeType];

    const int64_t symbolWidth =
        int64_t{l.unitsPerModule} * (int64_t{l.lastColumn} + 1) + 2 * int64_t{l.sideUnits};
    const int64_t symbolHeight = int64_t{l.unitsPerModule} * (int64_t{l.lastLine} + 1) +
                                 2 * (int64_t{l.headerUnits} + l.marginUnits) + 1;
    const float pitchX = distance(l.topLeft, l.topRight) / static_cast<float>(symbolWidth);
    const float pitchY = distance(l.topLeft, l.bottomLeft) / static_cast<float>(symbolHeight);
    // The first row's prediction tilts against the top edge; the tracking below keeps each
    // column on the modules actually found.
    const float slope = -static_cast<float>(l.topRight.y - l.topLeft.y) /
                        static_cast<float>(l.topRight.x - l.topLeft.x);

    float x0 = static_cast<float>(l.topLeft.x) + static_cast<float>(l.sideUnits) * pitchX;
    float y0;
    if ((l.flags & kFirstRowWithoutAnchor) != 0) {
        y0 = static_cast<float>(l.topLeft.y) + static_cast<float>(l.marginUnits) * pitchY;
    } else {
        y0 = static_cast<float>(l.topLeft.y) +
             static_cast<float>(l.headerUnits + l.marginUnits) * pitchY;
        const float anchorY = static_cast<float>(l.anchor.y + 16);
        if (std::fabs(x0 - static_cast<float>(l.anchor.x)) > 2) x0 = static_cast<float>(l.anchor.x);
        if (std::fabs(y0 - anchorY) > 2) y0 = anchorY;
    }

    std::array<int, kGridEntries> predictedX{};
    std::array<int, kGridEntries> predictedY{};
    const float cellWidth = static_cast<float>(l.unitsPerModule) * pitchX;
    for (int j = 0; j <= l.lastColumn; ++j) {
        predictedX[j] = std::max(l.radius, roundHalfUp(x0 + static_cast<float>(j) * cellWidth));
        predictedY[j] =
            std::max(l.radius, roundHalfUp(y0 + slope * static_cast<float>(j) * cellWidth));
    }

    ColourCell cell;
    if (coloured) {
        const double cropUnits = alphabet.unitsPerModule - 0.5 * kCellMarginUnits;
        cell.width = roundHalfUp(pitchX * cropUnits);
        cell.height = roundHalfUp(pitchY * cropUnits);
        cell.pixels.resize(static_cast<size_t>(std::max(0, cell.width)) *
                           static_cast<size_t>(std::max(0, cell.height)) * 3);
    }

    const int n = bank.rows;
    const int g = l.radius;
    const int lines = l.lastLine + 1, columns = l.lastColumn + 1;
    // One module: its match from the predictions, its value, and the predictions it leaves for
    // the module after it and for the module below it.
    const auto step = [&](int line, int j, uint8_t* values, int* positions) {
        ModuleMatch found;
        if (matchModule(grey, bank, l.flags, g, predictedX[j], predictedY[j], &found) != 0)
            return kMatchFailed;
        const int64_t m = int64_t{line} * columns + j;
        if (coloured) {
            if (cropRGB(rgb, grey.stride, grey.height, found.x, found.y, found.x + cell.width,
                        found.y + cell.height, cell.pixels.data()) != 0) {
                return kCropFailed;
            }
            uint8_t colour = 0;
            if (getSymbolColorIndex(cell.pixels.data(), cell.width, cell.height,
                                    static_cast<uint8_t>(l.codeType), &colour) != 0) {
                return kColourFailed;
            }
            values[m] = static_cast<uint8_t>(
                ((found.templateIndex << alphabet.colourShift()) + colour) & alphabet.valueMask());
        } else {
            values[m] = static_cast<uint8_t>(found.templateIndex & 7);
        }
        if (positions) {
            positions[2 * m] = found.x;
            positions[2 * m + 1] = found.y;
        }
        predictedX[j] = found.x;
        predictedY[j] = found.y;
        if (found.x < l.maxX - n) predictedX[j + 1] = found.x + n;
        if (std::abs(predictedY[j + 1] - found.y) > g) predictedY[j + 1] = found.y;
        if (found.y < l.maxY - n) predictedY[j] = found.y + n;
        return 0;
    };

    if (!coloured) {
        const int64_t offsets = (2 * int64_t{g} + 1) * (2 * int64_t{g} + 1);
        const int64_t work = int64_t{lines} * columns * offsets * (int64_t{bank.lastTemplate} + 1) *
                             std::max(1, n) * kTemplateSide;
        const int threads = std::min({parallelThreads(work), lines, columns / kWaveLag});
        if (threads > 1) {
            const int result = sampleInWaves(lines, columns, threads, step, output);
            if (result != kWavesRefused) return result;
        }
    }
    for (int line = 0; line < lines; ++line) {
        for (int j = 0; j < columns; ++j) {
            const int code = step(line, j, output.values, output.positions);
            if (code != 0) return code;
            *output.lastIndex = static_cast<int>(int64_t{line} * columns + j);
        }
    }
    return 0;
}

}  // namespace vexel

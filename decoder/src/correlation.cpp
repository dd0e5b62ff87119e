#include "correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "correlation_kernels.h"
#include "correlation_wide.h"
#include "parallel.h"

// How the window sums are formed without visiting every template pixel:
//   sum t*(p - m) = sum (T - base)*p + (base - mean_t)*S - m*Tw
//   sum (p - m)^2 = Q - 2*m*S + w*w*m^2
// where S and Q are the window's sums of pixels and squares (sliding column sums), Tw the sum of
// the centred template over the window, and base the template's most common level. The first
// term is summed row by row: each template row, less the base level, is a few runs of equal
// weight, and a run costs two look-ups in the prefix sums of an image row. Identical template
// rows are evaluated once per image row. Everything is computed modulo 2^32, which gives the
// same 32-bit values as summing the products one by one.

namespace vexel {
namespace {

using kernels::Run;

struct TemplateTerms {
    int n = 0;
    int w = 0;
    uint32_t meanT = 0;
    int32_t st = 0;
    uint32_t windowTemplateSum = 0;
    uint32_t baseMinusMean = 0;
    std::vector<std::vector<Run>> patterns;  // distinct window rows, all-base rows left out
    std::vector<int> patternOfRow;           // per window row; -1 for a row at the base level
};

TemplateTerms analyseTemplate(const uint8_t* tmpl, int n) {
    TemplateTerms terms;
    terms.n = n;
    terms.w = 2 * (n / 2);
    const int w = terms.w;

    uint64_t sum = 0;
    for (int i = 0; i < n * n; ++i) sum += tmpl[i];
    terms.meanT = static_cast<uint32_t>(sum / (static_cast<uint64_t>(n) * n));

    uint32_t st = 0;
    for (int i = 0; i < n * n; ++i) {
        const int32_t d = static_cast<int32_t>(tmpl[i]) - static_cast<int32_t>(terms.meanT);
        st += static_cast<uint32_t>(d * d);
    }
    terms.st = static_cast<int32_t>(st);

    std::array<int, 256> levelCount{};
    uint32_t windowSum = 0;
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < w; ++j) {
            ++levelCount[tmpl[i * n + j]];
            windowSum += tmpl[i * n + j] - terms.meanT;
        }
    }
    terms.windowTemplateSum = windowSum;
    const int base = static_cast<int>(std::max_element(levelCount.begin(), levelCount.end()) -
                                      levelCount.begin());
    terms.baseMinusMean = static_cast<uint32_t>(base) - terms.meanT;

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

// Output rows [r0, r1) of the correlation image; the caller has zeroed out.
void correlateRows(const TemplateTerms& terms, const uint8_t* image, uint8_t* out, int cols, int r0,
                   int r1) {
    const int w = terms.w;
    const int nc = cols - w;  // window columns 0 .. nc - 1
    const int patternCount = static_cast<int>(terms.patterns.size());
    const uint32_t area = static_cast<uint32_t>(terms.n) * static_cast<uint32_t>(terms.n);

    std::vector<int32_t> rowPrefix(cols + 1);
    std::vector<int32_t> rowTerms(static_cast<size_t>(patternCount) * nc);
    std::vector<uint32_t> accumulators(static_cast<size_t>(w) * nc, 0);
    std::vector<uint32_t> columnSum(cols, 0), columnSquares(cols, 0);
    std::vector<uint32_t> windowSum(nc), windowSquares(nc);
    std::vector<int32_t> cross(nc), deviation(nc);

    for (int y = r0; y < r0 + w; ++y) {
        const uint8_t* row = image + static_cast<size_t>(y) * cols;
        for (int c = 0; c < cols; ++c) {
            columnSum[c] += row[c];
            columnSquares[c] += static_cast<uint32_t>(row[c]) * row[c];
        }
    }

    for (int y = r0; y < r1 + w - 1; ++y) {
        const uint8_t* row = image + static_cast<size_t>(y) * cols;
        if (patternCount > 0) {
            rowPrefix[0] = 0;
            for (int c = 0; c < cols; ++c) rowPrefix[c + 1] = rowPrefix[c] + row[c];
            for (int k = 0; k < patternCount; ++k) {
                kernels::runSums(rowPrefix.data(), terms.patterns[k].data(),
                                 static_cast<int>(terms.patterns[k].size()),
                                 rowTerms.data() + static_cast<size_t>(k) * nc, nc);
            }
            for (int i = 0; i < w; ++i) {
                const int k = terms.patternOfRow[i];
                const int r = y - i;
                if (k < 0 || r < r0 || r >= r1) continue;
                kernels::addInto(accumulators.data() + static_cast<size_t>((r - r0) % w) * nc,
                                 rowTerms.data() + static_cast<size_t>(k) * nc, nc);
            }
        }
        const int r = y - w + 1;
        if (r < r0) continue;

        kernels::windowSums(columnSum.data(), w, windowSum.data(), nc);
        kernels::windowSums(columnSquares.data(), w, windowSquares.data(), nc);
        uint32_t* acc = accumulators.data() + static_cast<size_t>((r - r0) % w) * nc;
        kernels::windowMoments(acc, windowSum.data(), windowSquares.data(), area,
                               static_cast<uint32_t>(w) * static_cast<uint32_t>(w),
                               terms.baseMinusMean, terms.windowTemplateSum, cross.data(),
                               deviation.data(), nc);
        kernels::scores(cross.data(), deviation.data(), terms.st,
                        out + static_cast<size_t>(r) * cols, nc);
        std::fill(acc, acc + nc, 0u);

        if (r + 1 < r1) {
            const uint8_t* leaving = image + static_cast<size_t>(r) * cols;
            const uint8_t* entering = image + static_cast<size_t>(r + w) * cols;
            for (int c = 0; c < cols; ++c) {
                columnSum[c] += static_cast<uint32_t>(entering[c]) - leaving[c];
                columnSquares[c] += static_cast<uint32_t>(entering[c]) * entering[c] -
                                    static_cast<uint32_t>(leaving[c]) * leaving[c];
            }
        }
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
        const int windowRows = rows - terms.w;
        if (windowRows <= 0 || cols - terms.w <= 0) return 0;
        // Bands of output rows are independent: each starts its own sliding sums, and writes only
        // its own rows, so the bytes do not depend on how the bands are shared out.
        constexpr int kBandRows = 64;
        const int bands = (windowRows + kBandRows - 1) / kBandRows;
        if (bands == 1) {
            correlateRows(terms, image, out, cols, 0, windowRows);
            return 0;
        }
        bool outOfMemory = false;
        parallelFor(bands, [&](int64_t band) {
            const int r0 = static_cast<int>(band) * kBandRows;
            try {
                correlateRows(terms, image, out, cols, r0, std::min(windowRows, r0 + kBandRows));
            } catch (const std::bad_alloc&) {
#pragma omp atomic write
                outOfMemory = true;
            }
        });
        return outOfMemory ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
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

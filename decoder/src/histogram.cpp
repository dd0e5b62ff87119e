#include "histogram.h"

#include <algorithm>
#include <cstring>

#include "parallel.h"

namespace vexel {
namespace {

bool rectangleInside(int width, int height, int x0, int y0, int x1, int y1) {
    return std::min(x0, x1) >= 0 && std::min(y0, y1) >= 0 && std::max(x0, x1) < width &&
           std::max(y0, y1) < height;
}

// Bytes counted by one iteration of the parallel loop.
constexpr int64_t kCountChunk = 65536;

constexpr int kRunBytes = 32;

// Whether the kRunBytes bytes from p are all one level.
bool oneLevel(const uint8_t* p) {
    const uint64_t level = p[0] * uint64_t{0x0101010101010101};
    uint64_t differ = 0;
    for (int k = 0; k < kRunBytes; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, sizeof word);
        differ |= word ^ level;
    }
    return differ == 0;
}

// Adds the counts of n bytes to counts. Four sets of bins, summed at the end, let the counts of
// neighbouring equal bytes go on without waiting for each other; a stretch of bytes of one level,
// as on the paper around print, is counted in one step.
void countInto(const uint8_t* bytes, int64_t n, uint32_t* counts) {
    uint32_t part[4][256] = {};
    int64_t i = 0;
    for (; i + kRunBytes <= n; i += kRunBytes) {
        if (oneLevel(bytes + i)) {
            part[0][bytes[i]] += kRunBytes;
            continue;
        }
        for (int k = 0; k < kRunBytes; k += 4) {
            ++part[0][bytes[i + k]];
            ++part[1][bytes[i + k + 1]];
            ++part[2][bytes[i + k + 2]];
            ++part[3][bytes[i + k + 3]];
        }
    }
    for (; i + 4 <= n; i += 4) {
        ++part[0][bytes[i]];
        ++part[1][bytes[i + 1]];
        ++part[2][bytes[i + 2]];
        ++part[3][bytes[i + 3]];
    }
    for (; i < n; ++i) ++part[0][bytes[i]];
    for (int v = 0; v < 256; ++v) counts[v] += part[0][v] + part[1][v] + part[2][v] + part[3][v];
}

}  // namespace

// Each thread counts into its own copy of the bins; the copies are added after the loop, and
// integer sums do not depend on their order.
int histogram256(const uint8_t* buffer, int length, Histogram* histogram) {
    if (!buffer) return 1;
    if (!histogram) return 2;
    if (length < 2) return 3;
    uint32_t counts[256] = {};
    const int threads = parallelThreads(length);
    const int64_t chunks = (int64_t{length} + kCountChunk - 1) / kCountChunk;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) \
    reduction(+ : counts[:256])
    for (int64_t k = 0; k < chunks; ++k) {
        const int64_t begin = k * kCountChunk;
        countInto(buffer + begin, std::min<int64_t>(kCountChunk, length - begin), counts);
    }
    std::copy(std::begin(counts), std::end(counts), histogram->begin());
    return 0;
}

int rectHistogram256(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
                     Histogram* histogram) {
    if (!image) return 1;
    if (!histogram) return 2;
    if (!rectangleInside(width, height, x0, y0, x1, y1)) return 3;
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int top = std::min(y0, y1), bottom = std::max(y0, y1);
    uint32_t counts[256] = {};
    const int threads = parallelThreads(int64_t{bottom - top + 1} * (right - left + 1));
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1) \
    reduction(+ : counts[:256])
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = image + static_cast<int64_t>(y) * width;
        for (int x = left; x <= right; ++x) ++counts[row[x]];
    }
    std::copy(std::begin(counts), std::end(counts), histogram->begin());
    return 0;
}

int rectMean(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
             double* mean) {
    if (!image || !mean) return 1;
    if (!rectangleInside(width, height, x0, y0, x1, y1)) return 2;
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int top = std::min(y0, y1), bottom = std::max(y0, y1);
    if (left == right || top == bottom) return 3;
    uint64_t sum = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = image + static_cast<int64_t>(y) * width;
        for (int x = left; x < right; ++x) sum += row[x];
    }
    *mean = static_cast<double>(sum) /
            (static_cast<double>(right - left) * static_cast<double>(bottom - top));
    return 0;
}

int rectLevels(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
               uint8_t* black, uint8_t* white) {
    if (!image || !black || !white) return 1;
    if (!rectangleInside(width, height, x0, y0, x1, y1)) return 2;
    Histogram histogram;
    if (rectHistogram256(image, width, height, x0, y0, x1, y1, &histogram) != 0) return 4;
    int low = 0;
    for (uint32_t sum = 0; low < 255; ++low) {
        sum += histogram[low];
        if (sum >= 3) break;
    }
    int high = 255;
    for (uint32_t sum = 0; high > 1; --high) {
        sum += histogram[high];
        if (sum >= 3) break;
    }
    *black = static_cast<uint8_t>(low);
    *white = static_cast<uint8_t>(high <= low ? low + 1 : high);
    return 0;
}

}  // namespace vexel

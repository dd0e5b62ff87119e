#include "grey_levels.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "debug_dump.h"
#include "histogram.h"
#include "lookup_kernels.h"
#include "parallel_runs.h"
#include "rounding.h"

namespace vexel {
namespace {

// The last bin added when the bins are summed from `first` in steps of `step` while the sum
// stays below `count`; an empty run (count <= 0) keeps the end it starts from.
int clipBound(const Histogram& histogram, int64_t count, int first, int step) {
    int bin = first;
    int64_t sum = 0;
    for (int i = first; i >= 0 && i <= 255 && sum < count; i += step) {
        sum += histogram[i];
        bin = i;
    }
    return bin;
}

uint8_t boundAbove(int lo, int hi) { return static_cast<uint8_t>(hi <= lo ? lo + 1 : hi); }

// The stretch as a table: the shift down by lo and the gain depend on the value only.
LookupTable stretchTable(uint8_t lo, uint8_t hi, float factor) {
    if (factor < 0) factor = 1;
    const float gain = factor * 245.0f / static_cast<float>(hi - lo);
    LookupTable table;
    for (int v = 0; v < 256; ++v) {
        const int shifted = v > lo ? v - lo : 0;
        const float scaled = static_cast<float>(shifted) * gain;
        table[v] = !(scaled < 255.0f) ? 255 : static_cast<uint8_t>(scaled);
    }
    return table;
}

// The table of grayImageClip for the buffer, or none when there is nothing to clip.
// Results as grayImageClip's, the buffer already known to be there.
int clipTable(const uint8_t* buffer, int length, float darkPercent, float brightPercent,
              std::optional<LookupTable>* table) {
    table->reset();
    if (darkPercent >= 99.9 || brightPercent >= 99.9) return 2;
    const auto darkCount = static_cast<int64_t>(static_cast<double>(darkPercent) * length * 0.01);
    const auto brightCount =
        static_cast<int64_t>(static_cast<double>(brightPercent) * length * 0.01);
    if (darkCount <= 0 && brightCount <= 0) return 0;
    Histogram histogram;
    if (histogram256(buffer, length, &histogram) != 0) return 4;
    const int lo = clipBound(histogram, darkCount, 0, 1);
    const int hi = boundAbove(lo, clipBound(histogram, brightCount, 255, -1));
    if (hi < lo + 1 || length < 2) return 5;
    *table = stretchTable(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi), 1.0f);
    return 0;
}

}  // namespace

void applyLookupTable(uint8_t* buffer, int length, const LookupTable& table) {
    parallelForRuns(length, [&](int64_t begin, int64_t end) {
        kernels::lookupBytes(buffer + begin, buffer + begin, end - begin, table.data());
    });
}

int linearStretch(uint8_t* buffer, int length, uint8_t lo, uint8_t hi, float factor) {
    if (!buffer) return 1;
    if (hi < lo + 1 || length < 2) return 3;
    applyLookupTable(buffer, length, stretchTable(lo, hi, factor));
    return 0;
}

int grayImageClip(uint8_t* buffer, int length, float darkPercent, float brightPercent) {
    if (!buffer) return 1;
    std::optional<LookupTable> table;
    const int result = clipTable(buffer, length, darkPercent, brightPercent, &table);
    if (result == 0 && table) applyLookupTable(buffer, length, *table);
    return result;
}

namespace {

// The table of grayAutoStretch for the pixels; its results, the pixels known to be there.
int autoStretchTable(const uint8_t* pixels, int length, LookupTable* table) {
    Histogram histogram;
    if (histogram256(pixels, length, &histogram) != 0) return 4;
    int lo = 0;
    while (lo < 255 && histogram[lo] < 2) ++lo;
    int hi = 255;
    while (hi > 1 && histogram[hi] < 2) --hi;
    const uint8_t top = boundAbove(lo, hi);
    if (top < lo + 1 || length < 2) return 5;
    *table = stretchTable(static_cast<uint8_t>(lo), top, 1.0f);
    return 0;
}

}  // namespace

int grayAutoStretch(uint8_t* buffer, int length) {
    if (!buffer) return 1;
    LookupTable table;
    if (const int result = autoStretchTable(buffer, length, &table); result != 0) return result;
    applyLookupTable(buffer, length, table);
    return 0;
}

int grayAutoStretchInto(const uint8_t* in, int length, uint8_t* out) {
    if (!in || !out) return 1;
    LookupTable table;
    if (const int result = autoStretchTable(in, length, &table); result != 0) return result;
    parallelForRuns(length, [&](int64_t begin, int64_t end) {
        kernels::lookupBytes(in + begin, out + begin, end - begin, table.data());
    });
    return 0;
}

// The levelled copy goes straight from in to out: a failed levelling leaves out untouched,
// as a copy through a scratch buffer would.
int grayAutoLevels(const uint8_t* in, int length, uint8_t* out) {
    if (!in || !out) return 1;
    if (length < 9) return 3;
    std::optional<LookupTable> table;
    if (clipTable(in, length, 0.5f, 1.0f, &table) != 0) return 5;
    if (table) {
        parallelForRuns(length, [&](int64_t begin, int64_t end) {
            kernels::lookupBytes(in + begin, out + begin, end - begin, table->data());
        });
    } else {
        std::copy(in, in + length, out);
    }
    return 0;
}

int gammaCorrect(uint8_t* buffer, int length, float gamma) {
    if (!buffer) return 1;
    if (gamma <= 0.01) return 2;
    const float inverse = 1.0f / gamma;
    LookupTable table;
    table[0] = 0;
    table[255] = 255;
    for (int i = 1; i < 255; ++i) {
        const int v = roundHalfUp(255 * std::pow(i * 0.00392156862745098, inverse));
        table[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    applyLookupTable(buffer, length, table);
    return 0;
}

int invertGray(int debug, uint8_t* buffer, int length) {
    if (!buffer) return 1;
    dumpGray(debug, "c:\\AsPassed.raw", buffer, length);
    LookupTable table;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    applyLookupTable(buffer, length, table);
    dumpGray(debug, "c:\\Inverted.raw", buffer, length);
    return 0;
}

int clampGray10to245(uint8_t* buffer, int length) {
    if (!buffer) return 1;
    parallelForRuns(length, [&](int64_t begin, int64_t end) {
        uint8_t* const p = buffer;
        for (int64_t i = begin; i < end; ++i) p[i] = std::clamp<uint8_t>(p[i], 10, 245);
    });
    return 0;
}

int snapGrayExtremes(uint8_t* buffer, int length) {
    if (!buffer) return 1;
    if (length <= 0) return 3;
    for (int i = 0; i < length; ++i) {
        if (buffer[i] <= 10) {
            buffer[i] = 0;
        } else if (buffer[i] > 244) {
            buffer[i] = 255;
        }
    }
    return 0;
}

}  // namespace vexel

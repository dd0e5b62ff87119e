// The inner loops of the correlation, one row of window positions at a time. Each has a plain
// loop and, on processors that have it, an AVX2 loop giving the same bytes.
#pragma once

#include <cstdint>

namespace vexel::kernels {

struct Run {
    int begin;  // first template column of the run
    int end;    // one past its last column
    int32_t weight;
};

// out[c] = sum over the runs of weight * (prefix[c + end] - prefix[c + begin]), c < count.
void runSums(const int32_t* prefix, const Run* runs, int runCount, int32_t* out, int count);

// acc[c] += terms[c] (modulo 2^32).
void addInto(uint32_t* acc, const int32_t* terms, int count);

// out[c] = columns[c] + ... + columns[c + width - 1] (modulo 2^32).
void windowSums(const uint32_t* columns, int width, uint32_t* out, int count);

// Per window: m = sum / area (truncated), cross = acc + baseMinusMean * sum - m * templateSum,
// deviation = squares - 2 * m * sum + windowArea * m * m, all modulo 2^32.
void windowMoments(const uint32_t* acc, const uint32_t* sum, const uint32_t* squares, uint32_t area,
                   uint32_t windowArea, uint32_t baseMinusMean, uint32_t templateSum,
                   int32_t* cross, int32_t* deviation, int count);

// out[c] = scoreByte(cross[c], deviation[c], st).
void scores(const int32_t* cross, const int32_t* deviation, int32_t st, uint8_t* out, int count);

// ncc = cross / sqrt(sw * st) (0 when cross is 0), byte = ncc * 127.37f + 146 clamped, truncated.
uint8_t scoreByte(int32_t cross, int32_t sw, int32_t st);

// Tests run the plain loops on processors that have AVX2 too.
void useVectorLoops(bool enabled);

}  // namespace vexel::kernels

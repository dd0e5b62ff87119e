#include "correlation_kernels.h"

#include <immintrin.h>

#include <cmath>

namespace vexel::kernels {
namespace {

constexpr float kScoreGain = 127.37f;
constexpr double kScoreOffset = 146.0;

bool& vectorLoopsWanted() {
    static bool wanted = true;
    return wanted;
}

bool vectorLoops() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available && vectorLoopsWanted();
}

__attribute__((target("avx2"))) int runSumsAvx2(const int32_t* prefix, const Run* runs,
                                                int runCount, int32_t* out, int count) {
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        __m256i acc = _mm256_setzero_si256();
        for (int k = 0; k < runCount; ++k) {
            const __m256i hi =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + c + runs[k].end));
            const __m256i lo =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + c + runs[k].begin));
            const __m256i term =
                _mm256_mullo_epi32(_mm256_sub_epi32(hi, lo), _mm256_set1_epi32(runs[k].weight));
            acc = _mm256_add_epi32(acc, term);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), acc);
    }
    return c;
}

__attribute__((target("avx2"))) int addIntoAvx2(uint32_t* acc, const int32_t* terms, int count) {
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        __m256i* a = reinterpret_cast<__m256i*>(acc + c);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms + c));
        _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), t));
    }
    return c;
}

// The window sum of pixels stays below 2^31 here, so it converts to double exactly and the
// truncated double quotient equals the integer one.
__attribute__((target("avx2"))) int windowMomentsAvx2(const uint32_t* acc, const uint32_t* sum,
                                                      const uint32_t* squares, uint32_t area,
                                                      uint32_t windowArea, uint32_t baseMinusMean,
                                                      uint32_t templateSum, int32_t* cross,
                                                      int32_t* deviation, int count) {
    const __m256d areaD = _mm256_set1_pd(static_cast<double>(area));
    const __m256i wa = _mm256_set1_epi32(static_cast<int32_t>(windowArea));
    const __m256i bm = _mm256_set1_epi32(static_cast<int32_t>(baseMinusMean));
    const __m256i ts = _mm256_set1_epi32(static_cast<int32_t>(templateSum));
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + c));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(squares + c));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + c));
        const __m128i mLo = _mm256_cvttpd_epi32(
            _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), areaD));
        const __m128i mHi = _mm256_cvttpd_epi32(
            _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), areaD));
        const __m256i m = _mm256_set_m128i(mHi, mLo);
        const __m256i ms = _mm256_mullo_epi32(m, s);
        const __m256i x = _mm256_sub_epi32(_mm256_add_epi32(a, _mm256_mullo_epi32(bm, s)),
                                           _mm256_mullo_epi32(m, ts));
        const __m256i d = _mm256_add_epi32(_mm256_sub_epi32(q, _mm256_add_epi32(ms, ms)),
                                           _mm256_mullo_epi32(wa, _mm256_mullo_epi32(m, m)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cross + c), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(deviation + c), d);
    }
    return c;
}

__attribute__((target("avx2"))) __m128i scoresAvx2Half(__m128i cross, __m128i deviation,
                                                       __m256d st) {
    const __m256d x = _mm256_cvtepi32_pd(cross);
    const __m256d den = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(deviation), st));
    const __m256d ncc = _mm256_div_pd(x, den);
    __m256d s = _mm256_add_pd(_mm256_mul_pd(ncc, _mm256_set1_pd(static_cast<double>(kScoreGain))),
                              _mm256_set1_pd(kScoreOffset));
    const __m256d zero = _mm256_setzero_pd();
    s = _mm256_blendv_pd(s, _mm256_set1_pd(kScoreOffset), _mm256_cmp_pd(x, zero, _CMP_EQ_OQ));
    s = _mm256_min_pd(_mm256_max_pd(s, zero), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(s);
}

__attribute__((target("avx2"))) int scoresAvx2(const int32_t* cross, const int32_t* deviation,
                                               int32_t st, uint8_t* out, int count) {
    const __m256d stD = _mm256_set1_pd(static_cast<double>(st));
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cross + c));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(deviation + c));
        const __m128i lo =
            scoresAvx2Half(_mm256_castsi256_si128(x), _mm256_castsi256_si128(d), stD);
        const __m128i hi =
            scoresAvx2Half(_mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(d, 1), stD);
        const __m128i words = _mm_packus_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(words, words));
    }
    return c;
}

}  // namespace

uint8_t scoreByte(int32_t cross, int32_t sw, int32_t st) {
    double ncc = 0.0;
    if (cross != 0) ncc = cross / std::sqrt(static_cast<double>(sw) * static_cast<double>(st));
    double s = ncc * kScoreGain + kScoreOffset;
    if (!(s >= 0.0)) s = 0.0;
    if (s > 255.0) s = 255.0;
    return static_cast<uint8_t>(s);
}

void runSums(const int32_t* prefix, const Run* runs, int runCount, int32_t* out, int count) {
    int c = vectorLoops() ? runSumsAvx2(prefix, runs, runCount, out, count) : 0;
    for (; c < count; ++c) {
        uint32_t acc = 0;
        for (int k = 0; k < runCount; ++k) {
            acc += static_cast<uint32_t>(prefix[c + runs[k].end] - prefix[c + runs[k].begin]) *
                   static_cast<uint32_t>(runs[k].weight);
        }
        out[c] = static_cast<int32_t>(acc);
    }
}

void addInto(uint32_t* acc, const int32_t* terms, int count) {
    int c = vectorLoops() ? addIntoAvx2(acc, terms, count) : 0;
    for (; c < count; ++c) acc[c] += static_cast<uint32_t>(terms[c]);
}

void windowSums(const uint32_t* columns, int width, uint32_t* out, int count) {
    if (count <= 0) return;
    uint32_t s = 0;
    for (int j = 0; j < width; ++j) s += columns[j];
    out[0] = s;
    for (int c = 1; c < count; ++c) {
        s += columns[c + width - 1] - columns[c - 1];
        out[c] = s;
    }
}

void windowMoments(const uint32_t* acc, const uint32_t* sum, const uint32_t* squares, uint32_t area,
                   uint32_t windowArea, uint32_t baseMinusMean, uint32_t templateSum,
                   int32_t* cross, int32_t* deviation, int count) {
    const bool sumsFitInt = static_cast<uint64_t>(windowArea) * 255u < (1u << 31);
    int c = vectorLoops() && sumsFitInt
                ? windowMomentsAvx2(acc, sum, squares, area, windowArea, baseMinusMean, templateSum,
                                    cross, deviation, count)
                : 0;
    for (; c < count; ++c) {
        const uint32_t s = sum[c];
        const uint32_t m = s / area;
        cross[c] = static_cast<int32_t>(acc[c] + baseMinusMean * s - m * templateSum);
        deviation[c] = static_cast<int32_t>(squares[c] - 2u * m * s + windowArea * m * m);
    }
}

void scores(const int32_t* cross, const int32_t* deviation, int32_t st, uint8_t* out, int count) {
    int c = vectorLoops() ? scoresAvx2(cross, deviation, st, out, count) : 0;
    for (; c < count; ++c) out[c] = scoreByte(cross[c], deviation[c], st);
}

void useVectorLoops(bool enabled) { vectorLoopsWanted() = enabled; }

}  // namespace vexel::kernels

/*
 * Turns rows of pixels into match results for a sliding square window. Prefix sums of a pixel row
 * give the sum of any stretch as one difference; those differences feed the window sums and the
 * template's weighted terms, and from both come a cross term and a deviation per window, which end
 * as score bytes, candidates or hits. Public functions choose between AVX2 loops and plain loops
 * at run time. The 32-bit loops stop at a multiple of eight and let the plain loop finish, while
 * the 16-lane loops run past count to a whole block, so their buffers need that room.
 * spanRowWindows has to fill the scratch before spanRowFilters reads it, with the same sums and
 * count.
 */
#include "correlation_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vexel::kernels {
namespace {

// Held in single precision and widened to double in both scoreByte and scoresHalf. A double
// literal would differ in its last digits and could move a score across a truncation step. An ncc
// of 0 gives 146, an ncc of -1 gives 18.63 and so byte 18, and everything from about 0.856 upwards
// is clamped to 255.
constexpr float kScoreGain = 127.37f;
constexpr double kScoreOffset = 146.0;

// Windows per block of the span routines, equal to the 16-bit lanes of a 256-bit vector. Block b
// covers columns 16 * b to 16 * b + 15, and a row of 20 windows takes two blocks, the second of
// which reaches past its end.
constexpr int kSpanLanes = 16;

// Returned by reference so that useVectorLoops can write the same function-local flag that
// vectorLoops reads. It must not change between spanRowWindows and spanRowFilters: the plain
// windows step leaves the means, remainders and deviations of the scratch unfilled, and the vector
// filters read them.
bool& vectorLoopsWanted() {
    static bool wanted = true;
    return wanted;
}

// The processor is asked once and the answer kept; the wish flag is read at every call. The
// functions marked with the avx2 target may run only when this is true, as an older processor has
// no such instructions.
bool vectorLoops() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available && vectorLoopsWanted();
}

// The two sums a score needs from one window: the product sum of template and pixels less the
// window mean, and the squared distances of the pixels from that mean.
struct Moments {
    int32_t cross;
    int32_t deviation;
};

// Plain form of what vectorCross and vectorDeviation do for eight columns, and the two must agree
// to the bit. All steps run modulo 2^32, so negative factors and passing overflows cancel as long
// as the final value fits 32 bits. For four pixels 10, 10, 12, 13 the sum is 45, m is 11 and the
// squares add up to 513, so the deviation is 513 - 990 + 484 = 7, which is 1 + 1 + 1 + 4.
Moments windowMoments(const WindowRow& row, const WindowConstants& k, int c) {
    uint32_t terms = 0;
    for (int i = 0; i < row.rowCount; ++i) terms += row.terms[i][c];
    const uint32_t s = row.sum[c];
    // The divisor is the area and not the window area; the two differ when the window is smaller
    // than the template square. The deviation is then taken about this m, not about the true mean,
    // which is why its last term multiplies by windowArea.
    const uint32_t m = s / k.area;
    return {static_cast<int32_t>(terms + k.baseMinusMean * s - m * k.templateSum),
            static_cast<int32_t>(row.squares[c] - 2u * m * s + k.windowArea * m * m)};
}

// The vector loops divide by the window area through a multiplication: with
// M = floor(2^32 / area) + 1, (s * M) >> 32 = s / area whenever s * area < 2^32, which holds
// when the window sums stay below area * 255 and area < 4104.
bool vectorDivisionExact(const WindowConstants& k) {
    // The second condition bounds the window sum by 255 * area. At the largest area let through,
    // 255 * 4103^2 = 4,292,825,295 is still below 2^32. Callers use the plain loop when this is
    // false.
    return k.area < 4104 && k.windowArea <= k.area;
}

// One window constant per vector, broadcast once per row. The magic number sits in 64-bit lanes
// because the widening multiplication reads the low half of each 64-bit lane; the others are used
// lane by lane in 32 bits.
struct VectorConstants {
    __m256i magic, area, windowArea, baseMinusMean, templateSum;
};

__attribute__((target("avx2"))) VectorConstants vectorConstants(const WindowConstants& k) {
    return {_mm256_set1_epi64x(static_cast<int64_t>(k.divisionMagic)),
            _mm256_set1_epi32(static_cast<int32_t>(k.area)),
            _mm256_set1_epi32(static_cast<int32_t>(k.windowArea)),
            _mm256_set1_epi32(static_cast<int32_t>(k.baseMinusMean)),
            _mm256_set1_epi32(static_cast<int32_t>(k.templateSum))};
}

// Keeps the sum and the mean next to the cross term, so that vectorDeviation need not load and
// divide a second time.
struct VectorCross {
    __m256i cross;
    __m256i sum;
    __m256i mean;
};

// Adds the term rows for columns c to c + 7 modulo 2^32. The caller makes sure that c + 8 does not
// pass the row's count.
__attribute__((target("avx2"))) inline __m256i termsAt(const uint32_t* const* terms, int count,
                                                       int c) {
    __m256i total = _mm256_setzero_si256();
    for (int i = 0; i < count; ++i) {
        total = _mm256_add_epi32(
            total, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms[i] + c)));
    }
    return total;
}

// The same sum for a row count known when compiling: the row pointers stay in registers and the
// additions form two independent chains.
template <int R>
__attribute__((target("avx2"))) inline __m256i fixedTermsAt(const uint32_t* const (&terms)[R],
                                                            int c) {
    // Row 0 starts the even chain, so the loop begins at 1 and sends rows 1, 3, 5 to the other
    // one. Addition modulo 2^32 does not depend on order, so the result equals that of termsAt.
    __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms[0] + c));
    __m256i odd = _mm256_setzero_si256();
    for (int i = 1; i < R; ++i) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(terms[i] + c));
        if (i % 2 == 0) {
            even = _mm256_add_epi32(even, t);
        } else {
            odd = _mm256_add_epi32(odd, t);
        }
    }
    return _mm256_add_epi32(even, odd);
}

__attribute__((target("avx2"))) inline VectorCross vectorCross(const WindowRow& row,
                                                               const VectorConstants& v, int c,
                                                               __m256i terms) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.sum + c));
    // The widening multiplication takes only lanes 0, 2, 4 and 6, so the quotients of the odd
    // lanes need a second product. For the even lanes the quotient is shifted down into place; for
    // the odd lanes the high half of the product already lies where it belongs, and the blend
    // picks it from there. With area 100 the magic number is 42,949,673, and a sum of 250 gives
    // 10,737,418,250 >> 32 = 2.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, v.magic), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), v.magic);
    const __m256i m = _mm256_blend_epi32(even, odd, 0xAA);
    const __m256i cross =
        _mm256_sub_epi32(_mm256_add_epi32(terms, _mm256_mullo_epi32(v.baseMinusMean, s)),
                         _mm256_mullo_epi32(m, v.templateSum));
    return {cross, s, m};
}

__attribute__((target("avx2"))) inline __m256i vectorDeviation(const WindowRow& row,
                                                               const VectorConstants& v, int c,
                                                               const VectorCross& x) {
    // The squares less 2 * m * sum plus windowArea * m^2, with just the low 32 bits of each
    // product kept. That matches the unsigned arithmetic of windowMoments, so a window gets the
    // same deviation in a vector lane as in the plain tail.
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.squares + c));
    const __m256i ms = _mm256_mullo_epi32(x.mean, x.sum);
    return _mm256_add_epi32(_mm256_sub_epi32(q, _mm256_add_epi32(ms, ms)),
                            _mm256_mullo_epi32(v.windowArea, _mm256_mullo_epi32(x.mean, x.mean)));
}

__attribute__((target("avx2"))) inline void vectorMoments(const WindowRow& row,
                                                          const VectorConstants& v, int c,
                                                          __m256i* cross, __m256i* deviation) {
    const VectorCross x = vectorCross(row, v, c, termsAt(row.terms, row.rowCount, c));
    *cross = x.cross;
    *deviation = vectorDeviation(row, v, c, x);
}

// Four windows of scoreByte at once, in double precision with the operations in the same order, so
// that a byte does not depend on whether its column fell in the vector part or in the tail.
__attribute__((target("avx2"))) __m128i scoresHalf(__m128i cross, __m128i deviation, __m256d st) {
    const __m256d x = _mm256_cvtepi32_pd(cross);
    const __m256d den = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(deviation), st));
    const __m256d ncc = _mm256_div_pd(x, den);
    __m256d s = _mm256_add_pd(_mm256_mul_pd(ncc, _mm256_set1_pd(static_cast<double>(kScoreGain))),
                              _mm256_set1_pd(kScoreOffset));
    const __m256d zero = _mm256_setzero_pd();
    // A window of one level has deviation 0 and therefore cross 0, which makes the quotient 0 / 0.
    // Replacing these lanes by the plain offset matches scoreByte, which skips the division when
    // cross is 0.
    s = _mm256_blendv_pd(s, _mm256_set1_pd(kScoreOffset), _mm256_cmp_pd(x, zero, _CMP_EQ_OQ));
    // The maximum returns its second operand when the first is not a number, so such a lane
    // becomes 0, as the negated comparison in scoreByte makes it. Swapping the operands would let
    // the value through.
    s = _mm256_min_pd(_mm256_max_pd(s, zero), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(s);
}

// Writes the scores of the leading whole groups of eight and returns the first column not done,
// from which rowScores goes on.
__attribute__((target("avx2"))) int rowScoresAvx2(const WindowRow& row, const WindowConstants& k,
                                                  uint8_t* out) {
    const VectorConstants v = vectorConstants(k);
    const __m256d st = _mm256_set1_pd(static_cast<double>(k.st));
    int c = 0;
    for (; c + 8 <= row.count; c += 8) {
        __m256i x, d;
        vectorMoments(row, v, c, &x, &d);
        const __m128i lo = scoresHalf(_mm256_castsi256_si128(x), _mm256_castsi256_si128(d), st);
        const __m128i hi =
            scoresHalf(_mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(d, 1), st);
        // The values are already within 0 to 255, so the saturating packs from 32 to 16 to 8 bits
        // change nothing. These are 128-bit packs, which keep the column order without a
        // permutation.
        const __m128i words = _mm_packus_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(words, words));
    }
    return c;
}

// R > 0: the row has R term rows; R = 0: any count.
template <int R>
__attribute__((target("avx2"))) int rowCandidatesAvx2(const WindowRow& row,
                                                      const WindowConstants& k, float keepFactor,
                                                      std::vector<Candidate>* candidates) {
    // The size is at least one because an array of length zero is not allowed. Copying the row
    // pointers to a local array of known size lets them stay in registers through the loop over
    // the columns.
    const uint32_t* terms[R > 0 ? R : 1] = {};
    if constexpr (R > 0) {
        for (int i = 0; i < R; ++i) terms[i] = row.terms[i];
    }
    const VectorConstants v = vectorConstants(k);
    const __m256 factor = _mm256_set1_ps(keepFactor);
    const __m256i zero = _mm256_setzero_si256();
    int c = 0;
    for (; c + 8 <= row.count; c += 8) {
        __m256i rowTerms;
        if constexpr (R > 0) {
            rowTerms = fixedTermsAt<R>(terms, c);
        } else {
            rowTerms = termsAt(row.terms, row.rowCount, c);
        }
        const VectorCross vx = vectorCross(row, v, c, rowTerms);
        const __m256i x = vx.cross;
        // Squaring below loses the sign, so without this test a strongly negative match such as
        // cross = -50 would pass like +50. It also drops windows of one level, whose cross is 0
        // and whose bound is 0 as well.
        const __m256i positive = _mm256_cmpgt_epi32(x, zero);
        const __m256i d = vectorDeviation(row, v, c, vx);
        const __m256 xf = _mm256_cvtepi32_ps(x);
        const __m256 bound = _mm256_mul_ps(factor, _mm256_cvtepi32_ps(d));
        // Compares squares to avoid a root and a division: for a positive cross, cross /
        // sqrt(deviation * T) >= r is the same as cross^2 >= r^2 * T * deviation. Both sides are
        // rounded to single precision, and rowCandidates uses the same arithmetic in its tail.
        const __m256 maybe = _mm256_and_ps(_mm256_castsi256_ps(positive),
                                           _mm256_cmp_ps(_mm256_mul_ps(xf, xf), bound, _CMP_GE_OQ));
        int mask = _mm256_movemask_ps(maybe);
        // Rows with few matches leave here for almost every group, so the lanes are stored to
        // memory just for groups with a candidate.
        if (mask == 0) continue;
        alignas(32) int32_t crossLanes[8], deviationLanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(crossLanes), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(deviationLanes), d);
        // Clears the lowest set bit each time, so candidates are appended by ascending column. A
        // mask of binary 10010 gives lanes 1 and then 4.
        for (; mask != 0; mask &= mask - 1) {
            const int lane = __builtin_ctz(mask);
            candidates->push_back({c + lane, crossLanes[lane], deviationLanes[lane]});
        }
    }
    return c;
}

__attribute__((target("avx2"))) inline __m256i loadAvx2(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void storeAvx2(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Prefix sums of eight lanes, plus the running total carried in every lane. The total of the
// eight is broadcast before the carry is added, so the chain from one block to the next is a
// single addition.
__attribute__((target("avx2"))) inline __m256i scan8(__m256i v, __m256i* carry) {
    // The byte shifts work inside each 128-bit half. The lanes 1 2 3 4 | 5 6 7 8 become 1 3 5 7 |
    // 5 11 13 15 after this step and 1 3 6 10 | 5 11 18 26 after the next.
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i lowTotal = _mm256_shuffle_epi32(v, 0xFF);
    // The control 0x08 clears the low half and moves the low half's total into the high half. In
    // the example 10 is added to the upper lanes, which gives 15 21 28 36.
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
    const __m256i total = _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(7));
    v = _mm256_add_epi32(v, *carry);
    *carry = _mm256_add_epi32(*carry, total);
    return v;
}

__attribute__((target("avx2"))) int rowPrefixesAvx2(const uint8_t* pixels, int width,
                                                    uint32_t* prefix, uint32_t* prefixSquares) {
    // Both totals start at zero because the caller has set entry 0 of each prefix row to zero.
    // Results go to j + 1, one place after their pixel, and the returned j lets the plain loop
    // continue from prefix[j].
    __m256i sumCarry = _mm256_setzero_si256(), squareCarry = _mm256_setzero_si256();
    int j = 0;
    for (; j + 8 <= width; j += 8) {
        const __m256i v =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + j)));
        storeAvx2(prefix + j + 1, scan8(v, &sumCarry));
        storeAvx2(prefixSquares + j + 1, scan8(_mm256_mullo_epi32(v, v), &squareCarry));
    }
    return j;
}

// The rows of two-level templates: up to four runs of one weight, offsets held in registers.
template <int R>
__attribute__((target("avx2"))) int runSumsOneWeightAvx2(const uint32_t* prefix, const Run* runs,
                                                         uint32_t* out, int count) {
    // A run covers the pixels from begin up to but not including end, relative to the window's
    // left column. Its sum for window c is prefix[c + end] - prefix[c + begin], so shifting both
    // pointers once leaves c as the sole index.
    const uint32_t* hi[R];
    const uint32_t* lo[R];
    for (int k = 0; k < R; ++k) {
        hi[k] = prefix + runs[k].end;
        lo[k] = prefix + runs[k].begin;
    }
    const int32_t weight = runs[0].weight;
    const __m256i w = _mm256_set1_epi32(weight);
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        __m256i total = _mm256_sub_epi32(loadAvx2(hi[0] + c), loadAvx2(lo[0] + c));
        for (int k = 1; k < R; ++k) {
            total =
                _mm256_add_epi32(total, _mm256_sub_epi32(loadAvx2(hi[k] + c), loadAvx2(lo[k] + c)));
        }
        // The weight is the same for all the runs, so one multiplication after the additions is
        // enough, and none at all for weight 1.
        storeAvx2(out + c, weight == 1 ? total : _mm256_mullo_epi32(total, w));
    }
    return c;
}

// Products of 16-bit lanes summed in pairs into 32-bit lanes: exact, as every product is at most
// 255 * 255 in size.
__attribute__((target("avx2"))) int windowDotAvx2(const int16_t* t, int w, const uint8_t* image,
                                                  int stride, int mean, uint32_t* partial) {
    // Pixel and mean are subtracted in 16 bits, where a difference of two byte values always fits
    // with its sign.
    const __m256i m = _mm256_set1_epi16(static_cast<int16_t>(mean));
    const __m128i m8 = _mm_set1_epi16(static_cast<int16_t>(mean));
    __m256i acc = _mm256_setzero_si256();
    __m128i acc8 = _mm_setzero_si128();
    // Each row is cut into groups of 16, then at most one of eight and at most one of four. For w
    // = 30 the limits are 16, 24 and 28, and the last two columns are left to windowDot.
    const int wide = w - w % 16;
    const int eights = w - w % 8;
    const int fours = w - w % 4;
    for (int i = 0; i < w; ++i) {
        const uint8_t* px = image + static_cast<size_t>(i) * stride;
        const int16_t* tr = t + static_cast<size_t>(i) * w;
        for (int j = 0; j < wide; j += 16) {
            const __m256i p = _mm256_sub_epi16(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + j))), m);
            const __m256i tv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + j));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(p, tv));
        }
        if (eights > wide) {
            const __m128i p = _mm_sub_epi16(
                _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + wide))),
                m8);
            const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tr + wide));
            acc8 = _mm_add_epi32(acc8, _mm_madd_epi16(p, tv));
        }
        if (fours > eights) {
            int32_t four;
            // Copies exactly four bytes, as a wider load could read past the last pixel of the
            // image. The copy also avoids any demand on alignment.
            std::memcpy(&four, px + eights, sizeof four);
            const __m128i p = _mm_sub_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(four)), m8);
            const __m128i tv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tr + eights));
            acc8 = _mm_add_epi32(acc8, _mm_madd_epi16(p, tv));
        }
    }
    // Eight lanes from the wide accumulator and four from the narrow one. They are added as
    // unsigned numbers, so the total wraps instead of overflowing and is read as signed by the
    // caller.
    alignas(32) uint32_t lanes[12];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), acc8);
    uint32_t total = 0;
    for (uint32_t v : lanes) total += v;
    *partial = total;
    // The number of columns finished in every row, not a number of pixels; the plain loop takes
    // the remaining columns of each row from here.
    return fours;
}

// Runs of one weight are summed before the multiplication.
__attribute__((target("avx2"))) int runSumsAvx2(const uint32_t* prefix, const Run* runs,
                                                int runCount, uint32_t* out, int count) {
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        __m256i total = _mm256_setzero_si256();
        // The inner loop advances k and takes at least the run it started with, so this loop
        // always ends. Just neighbouring runs of equal weight are joined: an unsorted list gives
        // the same sums with more multiplications.
        for (int k = 0; k < runCount;) {
            const int32_t weight = runs[k].weight;
            __m256i group = _mm256_setzero_si256();
            for (; k < runCount && runs[k].weight == weight; ++k) {
                const __m256i hi =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + c + runs[k].end));
                const __m256i lo = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(prefix + c + runs[k].begin));
                group = _mm256_add_epi32(group, _mm256_sub_epi32(hi, lo));
            }
            total = _mm256_add_epi32(
                total, weight == 1 ? group : _mm256_mullo_epi32(group, _mm256_set1_epi32(weight)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), total);
    }
    return c;
}

__attribute__((target("avx2"))) int replaceRowSumsAvx2(const uint32_t* prefix,
                                                       const uint32_t* prefixSquares, int width,
                                                       uint32_t* pixelSums, uint32_t* squareSums,
                                                       uint32_t* sum, uint32_t* squares,
                                                       int count) {
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        const __m256i s = _mm256_sub_epi32(loadAvx2(prefix + c + width), loadAvx2(prefix + c));
        const __m256i q =
            _mm256_sub_epi32(loadAvx2(prefixSquares + c + width), loadAvx2(prefixSquares + c));
        // The old row sums have to be read before the stores below overwrite them. The window sum
        // then changes by new minus old, which drops the leaving row and adds the entering one in
        // a single step.
        const __m256i oldS = loadAvx2(pixelSums + c);
        const __m256i oldQ = loadAvx2(squareSums + c);
        storeAvx2(pixelSums + c, s);
        storeAvx2(squareSums + c, q);
        storeAvx2(sum + c, _mm256_add_epi32(loadAvx2(sum + c), _mm256_sub_epi32(s, oldS)));
        storeAvx2(squares + c, _mm256_add_epi32(loadAvx2(squares + c), _mm256_sub_epi32(q, oldQ)));
    }
    return c;
}

__attribute__((target("avx2"))) inline __m256i load16Avx2(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Prefix sums of sixteen 16-bit lanes, modulo 2^16, plus the running total carried in every
// lane: within each 128-bit half first, then the low half's total added to the high half.
__attribute__((target("avx2"))) inline __m256i scan16(__m256i v, __m256i* carry) {
    // Shifts by one, two and four 16-bit lanes build the sums inside each half, as scan8 does with
    // wider lanes. The prefix may wrap: after 65,500 a pixel stretch of 100 leaves 64, and 64 -
    // 65,500 is 100 again modulo 2^16.
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
    // The byte shifts cannot cross the middle, so the last lane of each half is copied over its
    // whole half, first to the upper four lanes and then to the lower four.
    const __m256i lastOfHalf = _mm256_shufflehi_epi16(v, 0xFF);
    const __m256i halfTotal = _mm256_unpackhi_epi64(lastOfHalf, lastOfHalf);
    v = _mm256_add_epi16(v, _mm256_permute2x128_si256(halfTotal, halfTotal, 0x08));
    v = _mm256_add_epi16(v, *carry);
    // The new carry is taken after the old one was added, so lane 15 already holds the full
    // running total; it is spread over all sixteen lanes.
    const __m256i last = _mm256_shufflehi_epi16(v, 0xFF);
    *carry = _mm256_permute4x64_epi64(last, 0xFF);
    return v;
}

__attribute__((target("avx2"))) int rowPrefixes16Avx2(const uint8_t* pixels, int width,
                                                      uint16_t* prefix, uint32_t* prefixSquares) {
    __m256i sumCarry = _mm256_setzero_si256(), squareCarry = _mm256_setzero_si256();
    int j = 0;
    for (; j + 16 <= width; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + j + 1),
                            scan16(_mm256_cvtepu8_epi16(bytes), &sumCarry));
        // Squares need 32 bits, so the sixteen pixels are handled as two groups of eight. The
        // lower group must be scanned first, because the second scan goes on from the carry the
        // first leaves behind.
        const __m256i a = _mm256_cvtepu8_epi32(bytes);
        const __m256i b = _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8));
        storeAvx2(prefixSquares + j + 1, scan8(_mm256_mullo_epi32(a, a), &squareCarry));
        storeAvx2(prefixSquares + j + 9, scan8(_mm256_mullo_epi32(b, b), &squareCarry));
    }
    return j;
}

// Sums of the pixels under a list of spans, sixteen windows at a time; R is the span count when
// known at compile time and 0 for any count. It has no tail: for count 20 it writes out[0] to
// out[31] and reads the prefix row correspondingly far, so both need that many entries.
template <int R>
__attribute__((target("avx2"))) void spanSums16Avx2(const uint16_t* prefix, const Span* spans,
                                                    int spanCount, uint16_t* out, int count) {
    const int n = R > 0 ? R : spanCount;
    const uint16_t* hi[R > 0 ? R : 1];
    const uint16_t* lo[R > 0 ? R : 1];
    if constexpr (R > 0) {
        for (int k = 0; k < R; ++k) {
            hi[k] = prefix + spans[k].end;
            lo[k] = prefix + spans[k].begin;
        }
    }
    for (int c = 0; c < count; c += 16) {
        __m256i total = _mm256_setzero_si256();
        for (int k = 0; k < n; ++k) {
            const uint16_t* h = R > 0 ? hi[k] : prefix + spans[k].end;
            const uint16_t* l = R > 0 ? lo[k] : prefix + spans[k].begin;
            total = _mm256_add_epi16(total, _mm256_sub_epi16(load16Avx2(h + c), load16Avx2(l + c)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), total);
    }
}

// Moves the window one row down with 16-bit row sums and 32-bit window sums, reading the previous
// window sums and writing the new ones. Each block is loaded before it is stored, so both may be
// the same array. Whole blocks of sixteen are processed, also at the end of the row.
__attribute__((target("avx2"))) void replaceRowSums16Avx2(
    const uint16_t* prefix, const uint32_t* prefixSquares, int width, uint16_t* pixelSums,
    uint32_t* squareSums, const uint32_t* sumBefore, const uint32_t* squaresBefore, uint32_t* sum,
    uint32_t* squares, int count) {
    for (int c = 0; c < count; c += 16) {
        const __m256i s = _mm256_sub_epi16(load16Avx2(prefix + c + width), load16Avx2(prefix + c));
        const __m256i old = load16Avx2(pixelSums + c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixelSums + c), s);
        // A row of at most 128 pixels sums to at most 32,640: the change fits a signed 16-bit lane.
        const __m256i change = _mm256_sub_epi16(s, old);
        // The change can be negative, so it is widened with its sign before it is added to the
        // 32-bit sums.
        const __m256i lowChange = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(change));
        const __m256i highChange = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(change, 1));
        storeAvx2(sum + c, _mm256_add_epi32(loadAvx2(sumBefore + c), lowChange));
        storeAvx2(sum + c + 8, _mm256_add_epi32(loadAvx2(sumBefore + c + 8), highChange));
        for (int h = 0; h < 16; h += 8) {
            const __m256i q = _mm256_sub_epi32(loadAvx2(prefixSquares + c + h + width),
                                               loadAvx2(prefixSquares + c + h));
            const __m256i oldQ = loadAvx2(squareSums + c + h);
            storeAvx2(squareSums + c + h, q);
            storeAvx2(squares + c + h,
                      _mm256_add_epi32(loadAvx2(squaresBefore + c + h), _mm256_sub_epi32(q, oldQ)));
        }
    }
}

// The same step with window sums of 16 bits. Nothing is widened: additions and subtractions modulo
// 2^16 give the exact sum whenever the true window sum is below 65,536. The squares stay in 32
// bits and therefore take two groups of eight.
__attribute__((target("avx2"))) void replaceNarrowRowSums16Avx2(
    const uint16_t* prefix, const uint32_t* prefixSquares, int width, uint16_t* pixelSums,
    uint32_t* squareSums, const uint16_t* sumBefore, const uint32_t* squaresBefore, uint16_t* sum,
    uint32_t* squares, int count) {
    for (int c = 0; c < count; c += 16) {
        const __m256i s = _mm256_sub_epi16(load16Avx2(prefix + c + width), load16Avx2(prefix + c));
        const __m256i old = load16Avx2(pixelSums + c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixelSums + c), s);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(sum + c),
            _mm256_add_epi16(load16Avx2(sumBefore + c), _mm256_sub_epi16(s, old)));
        for (int h = 0; h < 16; h += 8) {
            const __m256i q = _mm256_sub_epi32(loadAvx2(prefixSquares + c + h + width),
                                               loadAvx2(prefixSquares + c + h));
            const __m256i oldQ = loadAvx2(squareSums + c + h);
            storeAvx2(squareSums + c + h, q);
            storeAvx2(squares + c + h,
                      _mm256_add_epi32(loadAvx2(squaresBefore + c + h), _mm256_sub_epi32(q, oldQ)));
        }
    }
}

// Stores the sums of one pixel row without touching any window sum, in the form moveRowSums takes
// as its entering and leaving rows. It works in whole blocks of sixteen.
__attribute__((target("avx2"))) void rowSums16Avx2(const uint16_t* prefix,
                                                   const uint32_t* prefixSquares, int width,
                                                   uint16_t* rowSums, uint32_t* rowSquares,
                                                   int count) {
    for (int c = 0; c < count; c += 16) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(rowSums + c),
            _mm256_sub_epi16(load16Avx2(prefix + c + width), load16Avx2(prefix + c)));
        for (int h = 0; h < 16; h += 8) {
            storeAvx2(rowSquares + c + h, _mm256_sub_epi32(loadAvx2(prefixSquares + c + h + width),
                                                           loadAvx2(prefixSquares + c + h)));
        }
    }
}

// Adds a row entering the window and subtracts the row leaving it, both prepared earlier. A null
// leaving row counts as zeros, for a window that is still being filled.
__attribute__((target("avx2"))) void moveRowSumsAvx2(const uint16_t* entering,
                                                     const uint32_t* enteringSquares,
                                                     const uint16_t* leaving,
                                                     const uint32_t* leavingSquares, uint32_t* sum,
                                                     uint32_t* squares, int count) {
    for (int c = 0; c < count; c += 16) {
        const __m256i in = load16Avx2(entering + c);
        const __m256i out = leaving ? load16Avx2(leaving + c) : _mm256_setzero_si256();
        // Row sums are widened as unsigned numbers before they are subtracted, so the full 16-bit
        // range is usable here; replaceRowSums16Avx2 subtracts first and needs the tighter limit
        // on the row width.
        const __m256i lowChange =
            _mm256_sub_epi32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(in)),
                             _mm256_cvtepu16_epi32(_mm256_castsi256_si128(out)));
        const __m256i highChange =
            _mm256_sub_epi32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(in, 1)),
                             _mm256_cvtepu16_epi32(_mm256_extracti128_si256(out, 1)));
        storeAvx2(sum + c, _mm256_add_epi32(loadAvx2(sum + c), lowChange));
        storeAvx2(sum + c + 8, _mm256_add_epi32(loadAvx2(sum + c + 8), highChange));
        for (int h = 0; h < 16; h += 8) {
            const __m256i q = loadAvx2(enteringSquares + c + h);
            const __m256i oldQ =
                leavingSquares ? loadAvx2(leavingSquares + c + h) : _mm256_setzero_si256();
            storeAvx2(squares + c + h,
                      _mm256_add_epi32(loadAvx2(squares + c + h), _mm256_sub_epi32(q, oldQ)));
        }
    }
}

// The windows among eight that the frame test leaves out or that are of one level, as a mask;
// NarrowCentre: the centre squares' sums are narrow.
template <bool NarrowCentre>
__attribute__((target("avx2"))) inline __m256i deadLanes(const uint32_t* sum,
                                                         const uint32_t* squares, __m256i deviation,
                                                         const FrameSums& frame, int c) {
    const __m256i centre =
        NarrowCentre
            ? _mm256_cvtepu16_epi32(
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.sum.narrow + c)))
            : loadAvx2(frame.sum.wide + c);
    // The frame is the window without its centre square, so its sums are plain differences of the
    // two.
    const __m256i frameSum = _mm256_sub_epi32(loadAvx2(sum + c), centre);
    const __m256i frameSquares =
        _mm256_sub_epi32(loadAvx2(squares + c), loadAvx2(frame.squares + c));
    // This is the squared pixel count times the variance of the frame, kept whole to avoid a
    // division. Four frame pixels 10, 10, 12, 12 have squares of 488 and a sum of 44, which gives
    // 4 * 488 - 44^2 = 16.
    const __m256i spread = _mm256_sub_epi32(
        _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(frame.pixels)), frameSquares),
        _mm256_mullo_epi32(frameSum, frameSum));
    const __m256 out = _mm256_cmp_ps(
        _mm256_cvtepi32_ps(spread),
        _mm256_mul_ps(_mm256_set1_ps(frame.limit), _mm256_cvtepi32_ps(deviation)), _CMP_GT_OQ);
    // A window of one level has spread 0 and deviation 0, and 0 > 0 is false, so it needs this
    // test of its own to count as dead.
    return _mm256_or_si256(_mm256_castps_si256(out),
                           _mm256_cmpeq_epi32(deviation, _mm256_setzero_si256()));
}

// The window mean and deviation of eight windows, as vectorCross and vectorDeviation.
struct VectorWindow {
    __m256i sum, mean, deviation;
};

__attribute__((target("avx2"))) inline VectorWindow vectorWindow(const uint32_t* sum,
                                                                 const uint32_t* squares,
                                                                 const VectorConstants& v) {
    // The pointers already stand at the first of the eight columns. The quotient comes from an
    // even and an odd product as in vectorCross, so the same limits on area and window sum apply.
    const __m256i s = loadAvx2(sum);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, v.magic), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), v.magic);
    const __m256i m = _mm256_blend_epi32(even, odd, 0xAA);
    const __m256i q = loadAvx2(squares);
    const __m256i ms = _mm256_mullo_epi32(m, s);
    const __m256i d = _mm256_add_epi32(_mm256_sub_epi32(q, _mm256_add_epi32(ms, ms)),
                                       _mm256_mullo_epi32(v.windowArea, _mm256_mullo_epi32(m, m)));
    return {s, m, d};
}

// The kept windows among eight, as a bit mask: cross > 0 and cross^2 >= factor * deviation.
__attribute__((target("avx2"))) inline int keptLanes(__m256i cross, __m256i deviation,
                                                     __m256 factor) {
    const __m256i positive = _mm256_cmpgt_epi32(cross, _mm256_setzero_si256());
    const __m256 xf = _mm256_cvtepi32_ps(cross);
    const __m256 bound = _mm256_mul_ps(factor, _mm256_cvtepi32_ps(deviation));
    return _mm256_movemask_ps(_mm256_and_ps(
        _mm256_castsi256_ps(positive), _mm256_cmp_ps(_mm256_mul_ps(xf, xf), bound, _CMP_GE_OQ)));
}

// The cross term of eight windows from their weighted level sums.
__attribute__((target("avx2"))) inline __m256i windowCrossTerm(__m256i weighted,
                                                               const VectorWindow& w,
                                                               __m256i baseMinusMean,
                                                               __m256i templateSum) {
    // Wraps modulo 2^32 like plainWindow, which lets a hit found here be recomputed there with the
    // same result.
    return _mm256_sub_epi32(_mm256_add_epi32(weighted, _mm256_mullo_epi32(baseMinusMean, w.sum)),
                            _mm256_mullo_epi32(w.mean, templateSum));
}

// The sums of one window, the plain way.
struct WindowSums {
    int32_t cross;
    int32_t deviation;
};

// Reference arithmetic for the span filters: the vector forms must select by these numbers. The
// terms of the levels lie one after another in a single list, so the pointer moves on by each
// level's count.
WindowSums plainWindow(WindowSumRow sum, const uint32_t* squares, const SpanFilterRow& filter,
                       int c) {
    const WindowConstants& k = filter.constants;
    const uint32_t s = sum.at(c);
    const uint32_t m = s / k.area;
    uint32_t weighted = 0;
    const uint16_t* const* terms = filter.terms;
    for (int l = 0; l < filter.levelCount; ++l) {
        uint32_t r = 0;
        // The spans of a level share one weight, so they are added first and multiplied once.
        for (int i = 0; i < filter.levels[l].terms; ++i) r += terms[i][c];
        terms += filter.levels[l].terms;
        weighted += static_cast<uint32_t>(filter.levels[l].weight) * r;
    }
    return {static_cast<int32_t>(weighted + k.baseMinusMean * s - m * k.templateSum),
            static_cast<int32_t>(squares[c] - 2u * m * s + k.windowArea * m * m)};
}

// The vector lanes just choose the columns; the sums stored in a hit are computed again from the
// 32-bit window sums. Bits are taken from the lowest up, so the columns of a block ascend.
void pushPlainHits(int mask, int column, const uint32_t* sum, const uint32_t* squares,
                   const SpanFilterRow& filter, int x0, int y) {
    for (; mask != 0; mask &= mask - 1) {
        const int c = column + __builtin_ctz(mask);
        const WindowSums w = plainWindow({sum, nullptr}, squares, filter, c);
        filter.hits->push_back({x0 + c, y, w.cross, w.deviation, sum[c]});
    }
}

// Whether the 16-bit form of the cross term holds: cross = sum over the levels of weight * (R -
// m * pixels), plus (base - mean_t) * (sum - m * windowArea), with each factor of the products in
// a 16-bit lane.
bool shortCrossHolds(const WindowConstants& k, const SpanLevelRow* levels, int levelCount) {
    // The limits on the weights and on this difference come from the 16-bit multiply-add, which
    // reads each factor as a signed 16-bit number. A value outside would be cut to its low bits
    // and give a wrong cross term.
    const auto baseMinusMean = static_cast<int32_t>(k.baseMinusMean);
    // The remainder sum - m * windowArea is below m * (area - windowArea) + area.
    const uint32_t remainder = 255 * (k.area - k.windowArea) + k.area;
    // Deviations of windows up to 1,024 pixels stay below 2^24 (whole in single precision).
    bool holds = baseMinusMean >= -32768 && baseMinusMean <= 32767 && remainder <= 32767 &&
                 k.windowArea <= 1024;
    // A level may have at most 128 pixels: 128 * 255 = 32,640 fits a signed lane, 129 * 255 =
    // 32,895 does not. The same bound holds for m * pixels, so their difference fits too.
    for (int l = 0; l < levelCount; ++l) {
        holds = holds && levels[l].pixels * 255 <= 32767 && levels[l].weight >= -32768 &&
                levels[l].weight <= 32767;
    }
    return holds;
}

bool shortCrossHolds(const SpanFilterRow& f) {
    return shortCrossHolds(f.constants, f.levels, f.levelCount);
}

// The two weights of a 16-bit multiply-add pair in one 32-bit lane.
__attribute__((target("avx2"))) inline __m256i weightPair(int32_t first, int32_t second) {
    // The first weight goes to the low 16 bits, because the unpack places the first operand there.
    // Its upper bits are masked off so that a negative value does not overwrite the second: -2 and
    // 3 give 0x0003FFFE.
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(second) << 16) |
                                                  (static_cast<uint32_t>(first) & 0xFFFF)));
}

// Eight 32-bit lanes of two vectors as 16-bit lanes, in their order.
__attribute__((target("avx2"))) inline __m256i packInOrder(__m256i lo, __m256i hi) {
    // The pack works per 128-bit half and leaves the quarters in the order low, high, low, high;
    // 0xD8 swaps the middle two. Values above 65,535 saturate, so a caller that needs exact lanes
    // must pass values that fit.
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
}

// keptLanes with the deviations already in single precision.
__attribute__((target("avx2"))) inline int keptBeside(__m256i cross, const float* deviation,
                                                      __m256 factor) {
    // The result bits number lanes and not columns: the cross terms and deviations share the
    // interleaved order of shortCrossRow, and pushLaneHits translates it.
    const __m256 xf = _mm256_cvtepi32_ps(cross);
    const __m256 bound = _mm256_mul_ps(factor, _mm256_loadu_ps(deviation));
    return _mm256_movemask_ps(
        _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(cross, _mm256_setzero_si256())),
                      _mm256_cmp_ps(_mm256_mul_ps(xf, xf), bound, _CMP_GE_OQ)));
}

// The kept windows of a block, from its cross terms in the order of shortCrossRow.
__attribute__((target("avx2"))) inline void pushLaneHits(int kept, int c, int count, __m256i first,
                                                         __m256i second, const float* deviation,
                                                         WindowSumRow sum, int x0, int y,
                                                         std::vector<Hit>* hits) {
    alignas(32) int32_t crossLanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(crossLanes), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(crossLanes + 8), second);
    // Hits are appended in lane order, so within one block column 8 can come before column 4. Code
    // that reads the list cannot take the columns of a row as ascending.
    for (; kept != 0; kept &= kept - 1) {
        const int lane = __builtin_ctz(kept);
        // Lanes 0-7 hold columns 0-3, 8-11; lanes 8-15 columns 4-7, 12-15.
        const int column = c + (lane & 3) + (lane & 4 ? 8 : 0) + (lane & 8 ? 4 : 0);
        // The last block reaches past the row when count is no multiple of sixteen, and its
        // surplus lanes hold no valid window. The test comes after the translation, since the
        // surplus columns are scattered over the lanes.
        if (column >= count) continue;
        // The deviations are whole numbers below 2^24, exact in single precision.
        hits->push_back(
            {x0 + column, y, crossLanes[lane], static_cast<int32_t>(deviation[lane]), sum.at(column)});
    }
}

// The windows of the row kept by the test of rowCandidates, block by block, through the 16-bit
// form of the cross term. The products pair up within 128-bit halves, so the cross terms of a
// block come in the column order 0-3, 8-11 and then 4-7, 12-15, the order the deviations were
// stored in.
template <int R>
__attribute__((target("avx2"))) void shortCrossRow(const SpanFilterRow& filter, WindowSumRow sum,
                                                   int count, const SpanRowScratch& scratch, int x0,
                                                   int y) {
    // For templates with a single level: the cross term is weight * X + baseMinusMean * remainder,
    // with X the level sum less m * pixels. A fixed R unrolls the additions, and 0 takes the count
    // from the filter.
    const int n = R > 0 ? R : filter.termCount;
    const uint16_t* terms[R > 0 ? R : 1] = {};
    if constexpr (R > 0) {
        for (int i = 0; i < R; ++i) terms[i] = filter.terms[i];
    }
    const __m256i pixels = _mm256_set1_epi16(static_cast<int16_t>(filter.levels[0].pixels));
    const __m256i factors =
        weightPair(filter.levels[0].weight, static_cast<int32_t>(filter.constants.baseMinusMean));
    const __m256 keep = _mm256_set1_ps(filter.keepFactor);
    for (int k = 0; k < scratch.kept; ++k) {
        // The scratch is packed: entry k belongs to the k-th kept block, whose columns start at
        // blocks[k] * 16. The term rows and window sums are indexed by column, the means,
        // remainders and deviations by k.
        const int c = scratch.blocks[k] * kSpanLanes;
        const size_t at = static_cast<size_t>(k) * kSpanLanes;
        __m256i even = load16Avx2((R > 0 ? terms[0] : filter.terms[0]) + c);
        __m256i odd = _mm256_setzero_si256();
        for (int i = 1; i < n; ++i) {
            const __m256i t = load16Avx2((R > 0 ? terms[i] : filter.terms[i]) + c);
            if (i % 2 == 0) {
                even = _mm256_add_epi16(even, t);
            } else {
                odd = _mm256_add_epi16(odd, t);
            }
        }
        const __m256i r = _mm256_add_epi16(even, odd);
        const __m256i m = load16Avx2(scratch.mean.data() + at);
        // Centring before the multiplication keeps the factors small. With R = 500, m = 20, 24
        // level pixels, weight 5, remainder 30 and baseMinusMean -2, X is 20 and the cross term
        // 100 - 60 = 40. The long form, with window area 100, sum 2,030 and template sum -80,
        // gives 2,500 - 4,060 + 1,600 = 40 as well.
        const __m256i x = _mm256_sub_epi16(r, _mm256_mullo_epi16(m, pixels));
        const __m256i rest = load16Avx2(scratch.remainder.data() + at);
        // Interleaving puts X and the remainder side by side, so one multiply-add yields a
        // finished 32-bit cross term. The unpack works per half, which is where the order 0-3,
        // 8-11 comes from.
        const __m256i first = _mm256_madd_epi16(_mm256_unpacklo_epi16(x, rest), factors);
        const __m256i second = _mm256_madd_epi16(_mm256_unpackhi_epi16(x, rest), factors);
        const float* deviation = scratch.deviation.data() + at;
        const int a = keptBeside(first, deviation, keep);
        const int b = keptBeside(second, deviation + 8, keep);
        if ((a | b) == 0) continue;
        // The shift binds tighter than the or, so the second group's bits become lanes 8 to 15.
        pushLaneHits(a | b << 8, c, count, first, second, deviation, sum, x0, y, filter.hits);
    }
}

// shortCrossRow for a template of L levels: the level terms X = R - m * pixels, and the
// remainder last, multiplied and added in pairs.
template <int L>
__attribute__((target("avx2"))) void shortCrossLevels(const SpanFilterRow& filter,
                                                      WindowSumRow sum, int count,
                                                      const SpanRowScratch& scratch, int x0,
                                                      int y) {
    // There are L level terms and one remainder, rounded up to whole pairs. Two levels make three
    // values and so two pairs with one empty place; three levels fill two pairs exactly.
    constexpr int kPairs = (L + 2) / 2;
    __m256i pixels[L], pairs[kPairs];
    const uint16_t* const* levelTerms[L];
    int termCounts[L];
    // Splits the filter's flat list of terms into one starting pointer per level, once for the
    // whole row.
    const uint16_t* const* terms = filter.terms;
    for (int l = 0; l < L; ++l) {
        pixels[l] = _mm256_set1_epi16(static_cast<int16_t>(filter.levels[l].pixels));
        levelTerms[l] = terms;
        termCounts[l] = filter.levels[l].terms;
        terms += filter.levels[l].terms;
    }
    // Must follow the order of x below: the levels first, the remainder at index L, and weight 0
    // for the padding.
    auto weightOf = [&](int v) {
        return v < L    ? filter.levels[v].weight
               : v == L ? static_cast<int32_t>(filter.constants.baseMinusMean)
                        : 0;
    };
    for (int v = 0; v < 2 * kPairs; v += 2) pairs[v / 2] = weightPair(weightOf(v), weightOf(v + 1));
    const __m256 keep = _mm256_set1_ps(filter.keepFactor);
    for (int k = 0; k < scratch.kept; ++k) {
        const int c = scratch.blocks[k] * kSpanLanes;
        const size_t at = static_cast<size_t>(k) * kSpanLanes;
        const __m256i m = load16Avx2(scratch.mean.data() + at);
        __m256i x[2 * kPairs];
        for (int l = 0; l < L; ++l) {
            // Term 0 is read without a check, so each level needs at least one span.
            __m256i even = load16Avx2(levelTerms[l][0] + c), odd = _mm256_setzero_si256();
            for (int i = 1; i + 1 < termCounts[l]; i += 2) {
                even = _mm256_add_epi16(even, load16Avx2(levelTerms[l][i] + c));
                odd = _mm256_add_epi16(odd, load16Avx2(levelTerms[l][i + 1] + c));
            }
            // The loop takes the terms after the first in twos. With four terms it handles 1 and 2
            // and leaves 3 for this line; with five it handles all of them.
            if (termCounts[l] % 2 == 0)
                odd = _mm256_add_epi16(odd, load16Avx2(levelTerms[l][termCounts[l] - 1] + c));
            x[l] = _mm256_sub_epi16(_mm256_add_epi16(even, odd), _mm256_mullo_epi16(m, pixels[l]));
        }
        x[L] = load16Avx2(scratch.remainder.data() + at);
        // With an even number of levels the last pair has an unused place, which needs a defined
        // value even though its weight is 0.
        if constexpr (L + 1 < 2 * kPairs) x[L + 1] = _mm256_setzero_si256();
        __m256i first = _mm256_madd_epi16(_mm256_unpacklo_epi16(x[0], x[1]), pairs[0]);
        __m256i second = _mm256_madd_epi16(_mm256_unpackhi_epi16(x[0], x[1]), pairs[0]);
        for (int v = 2; v < 2 * kPairs; v += 2) {
            first = _mm256_add_epi32(
                first, _mm256_madd_epi16(_mm256_unpacklo_epi16(x[v], x[v + 1]), pairs[v / 2]));
            second = _mm256_add_epi32(
                second, _mm256_madd_epi16(_mm256_unpackhi_epi16(x[v], x[v + 1]), pairs[v / 2]));
        }
        const float* deviation = scratch.deviation.data() + at;
        const int a = keptBeside(first, deviation, keep);
        const int b = keptBeside(second, deviation + 8, keep);
        if ((a | b) == 0) continue;
        pushLaneHits(a | b << 8, c, count, first, second, deviation, sum, x0, y, filter.hits);
    }
}

// shortCrossLevels for the filter's own level count, L or more.
template <int L>
__attribute__((target("avx2"))) void levelDispatch(const SpanFilterRow& filter, WindowSumRow sum,
                                                   int count, const SpanRowScratch& scratch, int x0,
                                                   int y) {
    // Turns the run-time level count into a template argument by trying one value after another.
    // The count must lie between the starting L and kMaxSpanLevels, since beyond that no instance
    // exists to match it.
    if constexpr (L <= kMaxSpanLevels) {
        if (filter.levelCount == L) return shortCrossLevels<L>(filter, sum, count, scratch, x0, y);
        levelDispatch<L + 1>(filter, sum, count, scratch, x0, y);
    }
}

// spanRowWindowsAvx2 for window sums of 16 bits (WindowConstants::shortMagic): the mean, the
// remainder and t = 2 * sum - windowArea * m in 16-bit lanes, and the deviation as q - m * t,
// which is q - 2 * m * sum + windowArea * m^2 to the bit. The 32-bit products of the 16-bit
// lanes come in the order of shortCrossRow.
template <bool Narrow>
__attribute__((target("avx2"))) void shortWindowsAvx2(WindowSumRow sum, const uint32_t* squares,
                                                      int count, const WindowConstants& k,
                                                      SpanRowScratch* scratch) {
    const int blocks = (count + kSpanLanes - 1) / kSpanLanes;
    const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(k.shortMagic));
    const __m128i shift = _mm_cvtsi32_si128(k.shortShift);
    const __m256i windowArea = _mm256_set1_epi16(static_cast<int16_t>(k.windowArea));
    int* kept = scratch->blocks.data();
    uint16_t* mean = scratch->mean.data();
    uint16_t* remainder = scratch->remainder.data();
    float* deviation = scratch->deviation.data();
    for (int b = 0; b < blocks; ++b) {
        const int c = b * kSpanLanes;
        const __m256i s = Narrow ? load16Avx2(sum.narrow + c)
                                 : packInOrder(loadAvx2(sum.wide + c), loadAvx2(sum.wide + c + 8));
        // The high half of the 16-bit product is a shift by 16, and the stored shift completes the
        // division that windowConstants prepared. The result is exact for sums up to 255 *
        // windowArea.
        const __m256i m = _mm256_srl_epi16(_mm256_mulhi_epu16(s, magic), shift);
        const __m256i rest = _mm256_sub_epi16(s, _mm256_mullo_epi16(m, windowArea));
        // The sum plus the remainder equals 2 * sum - windowArea * m without forming the doubled
        // sum. With sum 250, window area 100 and m = 2 the remainder is 50 and t is 300; m * t =
        // 600 equals 2 * 2 * 250 - 100 * 4.
        const __m256i t = _mm256_add_epi16(s, rest);
        const __m256i productLow = _mm256_mullo_epi16(m, t);
        const __m256i productHigh = _mm256_mulhi_epu16(m, t);
        const __m256i qLow = loadAvx2(squares + c), qHigh = loadAvx2(squares + c + 8);
        // The low and high product halves interleave to 32-bit products of columns 0-3 and 8-11,
        // so the squares are rearranged to the same order before subtracting. The second group
        // pairs 4-7 with 12-15 in the same way.
        const __m256i first =
            _mm256_sub_epi32(_mm256_permute2x128_si256(qLow, qHigh, 0x20),
                             _mm256_unpacklo_epi16(productLow, productHigh));
        const __m256i second =
            _mm256_sub_epi32(_mm256_permute2x128_si256(qLow, qHigh, 0x31),
                             _mm256_unpackhi_epi16(productLow, productHigh));
        const __m256i spread = _mm256_or_si256(first, second);
        // If all sixteen deviations are 0, each cross term is 0 too and no filter could keep a
        // window, so the block takes no space in the scratch.
        if (_mm256_testz_si256(spread, spread)) continue;
        *kept++ = b;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mean), m);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(remainder), rest);
        _mm256_storeu_ps(deviation, _mm256_cvtepi32_ps(first));
        _mm256_storeu_ps(deviation + 8, _mm256_cvtepi32_ps(second));
        // The output pointers advance for kept blocks alone, which packs the results. The arrays
        // were sized for all the blocks, so these stores fit even when none is dropped.
        mean += kSpanLanes;
        remainder += kSpanLanes;
        deviation += kSpanLanes;
    }
    scratch->kept = static_cast<int>(kept - scratch->blocks.data());
}

// Per block of 16 windows: m and the remainder in 16-bit lanes, the deviations as floats in the
// order of shortCrossRow; the blocks whose windows all have one level throughout are left out.
// The windows of 32-bit sums, with the frame test when there is one (Frame 0 none, 1 with wide
// centre sums, 2 with narrow ones).
template <int Frame>
__attribute__((target("avx2"))) void wideWindowsAvx2(const uint32_t* sum, const uint32_t* squares,
                                                     int count, const WindowConstants& k,
                                                     SpanRowScratch* scratch,
                                                     const FrameSums* frame) {
    const VectorConstants v = vectorConstants(k);
    const int blocks = (count + kSpanLanes - 1) / kSpanLanes;
    int kept = 0;
    for (int b = 0; b < blocks; ++b) {
        const int c = b * kSpanLanes;
        const VectorWindow low = vectorWindow(sum + c, squares + c, v);
        const VectorWindow high = vectorWindow(sum + c + 8, squares + c + 8, v);
        // A block of windows of one level each is left out before its frame test.
        const __m256i spread = _mm256_or_si256(low.deviation, high.deviation);
        if (_mm256_testz_si256(spread, spread)) continue;
        if constexpr (Frame > 0) {
            // The two groups are combined lane by lane, so the block is skipped when all sixteen
            // windows are dead. A single live window keeps the whole block.
            const __m256i dead = _mm256_and_si256(
                deadLanes<Frame == 2>(sum, squares, low.deviation, *frame, c),
                deadLanes<Frame == 2>(sum, squares, high.deviation, *frame, c + 8));
            if (_mm256_testc_si256(dead, _mm256_set1_epi32(-1))) continue;
        }
        const size_t at = static_cast<size_t>(kept) * kSpanLanes;
        scratch->blocks[kept++] = b;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch->mean.data() + at),
                            packInOrder(low.mean, high.mean));
        // For large windows the remainder may exceed 16 bits and saturate when packed. That does
        // no harm, because the filters read it only after shortCrossHolds, which limits it to
        // 32,767.
        const __m256i restLow =
            _mm256_sub_epi32(low.sum, _mm256_mullo_epi32(low.mean, v.windowArea));
        const __m256i restHigh =
            _mm256_sub_epi32(high.sum, _mm256_mullo_epi32(high.mean, v.windowArea));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch->remainder.data() + at),
                            packInOrder(restLow, restHigh));
        // Stored in the column order 0-3, 8-11 and then 4-7, 12-15, to lie beside the cross terms
        // that the 16-bit multiply-add produces.
        float* d = scratch->deviation.data() + at;
        _mm256_storeu_ps(
            d, _mm256_cvtepi32_ps(_mm256_permute2x128_si256(low.deviation, high.deviation, 0x20)));
        _mm256_storeu_ps(d + 8, _mm256_cvtepi32_ps(_mm256_permute2x128_si256(
                                    low.deviation, high.deviation, 0x31)));
    }
    scratch->kept = kept;
}

__attribute__((target("avx2"))) void spanRowWindowsAvx2(WindowSumRow sum,
                                                        const uint32_t* squares, int count,
                                                        const WindowConstants& k,
                                                        SpanRowScratch* scratch,
                                                        const FrameSums* frame) {
    // The scratch arrays are sized for the full row before anything is written, since the routines
    // below store through raw pointers. Their contents from the row before are overwritten from
    // the start.
    const int blocks = (count + kSpanLanes - 1) / kSpanLanes;
    scratch->mean.resize(static_cast<size_t>(blocks) * kSpanLanes);
    scratch->remainder.resize(static_cast<size_t>(blocks) * kSpanLanes);
    scratch->deviation.resize(static_cast<size_t>(blocks) * kSpanLanes);
    scratch->blocks.resize(static_cast<size_t>(blocks));
    // Narrow sums have no 32-bit counterpart to fall back on, so this case comes first and relies
    // on narrowSumsHold having been true. With wide sums, a frame test leads to the 32-bit routine
    // even when a short division exists.
    if (sum.narrow) return shortWindowsAvx2<true>(sum, squares, count, k, scratch);
    if (!frame && k.shortMagic != 0) return shortWindowsAvx2<false>(sum, squares, count, k, scratch);
    if (!frame) return wideWindowsAvx2<0>(sum.wide, squares, count, k, scratch, frame);
    if (frame->sum.narrow) return wideWindowsAvx2<2>(sum.wide, squares, count, k, scratch, frame);
    wideWindowsAvx2<1>(sum.wide, squares, count, k, scratch, frame);
}

// Writes out just in the listed blocks and leaves the other entries as they were, so a reader must
// stay within the same blocks. Each span names the prefix row it is taken from.
__attribute__((target("avx2"))) void blockSpanSums16Avx2(const uint16_t* const* rows,
                                                         const RowSpan* spans, int spanCount,
                                                         const int* blocks, int blockCount,
                                                         uint16_t* out) {
    for (int k = 0; k < blockCount; ++k) {
        const int c = blocks[k] * kSpanLanes;
        __m256i total = _mm256_setzero_si256();
        for (int i = 0; i < spanCount; ++i) {
            const uint16_t* row = rows[spans[i].row] + c;
            total = _mm256_add_epi16(total, _mm256_sub_epi16(load16Avx2(row + spans[i].end),
                                                             load16Avx2(row + spans[i].begin)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), total);
    }
}

// The filters over the blocks spanRowWindowsAvx2 kept.
__attribute__((target("avx2"))) void spanRowFiltersAvx2(WindowSumRow sum,
                                                        const uint32_t* squares, int count,
                                                        const SpanFilterRow* filters,
                                                        int filterCount, int x0, int y,
                                                        SpanRowScratch* scratch) {
    if (scratch->kept == 0) return;
    for (int f = 0; f < filterCount; ++f) {
        const SpanFilterRow& filter = filters[f];
        // The 16-bit forms use the means and remainders of the scratch and are chosen filter by
        // filter. One filter with a large weight takes the long way below without slowing the
        // others.
        if (shortCrossHolds(filter) && filter.levelCount > 1) {
            levelDispatch<2>(filter, sum, count, *scratch, x0, y);
            continue;
        }
        if (shortCrossHolds(filter)) {
            // Term counts 8 and 10 have unrolled instances; other counts run the general loop with
            // the same result.
            switch (filter.termCount) {
                case 8:
                    shortCrossRow<8>(filter, sum, count, *scratch, x0, y);
                    break;
                case 10:
                    shortCrossRow<10>(filter, sum, count, *scratch, x0, y);
                    break;
                default:
                    shortCrossRow<0>(filter, sum, count, *scratch, x0, y);
                    break;
            }
            continue;
        }
        // The long form computes mean and deviation again from the 32-bit sums, so the window row
        // must be wide for a filter that arrives here.
        const VectorConstants v = vectorConstants(filter.constants);
        const __m256i baseMinusMean =
            _mm256_set1_epi32(static_cast<int32_t>(filter.constants.baseMinusMean));
        const __m256i templateSum =
            _mm256_set1_epi32(static_cast<int32_t>(filter.constants.templateSum));
        const __m256 factor = _mm256_set1_ps(filter.keepFactor);
        for (int k = 0; k < scratch->kept; ++k) {
            const int c = scratch->blocks[k] * kSpanLanes;
            // The weighted level sums, 32 bits wide.
            __m256i low32 = _mm256_setzero_si256(), high32 = _mm256_setzero_si256();
            const uint16_t* const* terms = filter.terms;
            for (int l = 0; l < filter.levelCount; ++l) {
                // The spans of a level are added in 16 bits and widened as unsigned, so the
                // level's sum must stay below 65,536. That allows up to 257 pixels at the value
                // 255.
                __m256i r = load16Avx2(terms[0] + c);
                for (int i = 1; i < filter.levels[l].terms; ++i)
                    r = _mm256_add_epi16(r, load16Avx2(terms[i] + c));
                terms += filter.levels[l].terms;
                const __m256i weight = _mm256_set1_epi32(filter.levels[l].weight);
                low32 = _mm256_add_epi32(
                    low32,
                    _mm256_mullo_epi32(weight, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(r))));
                high32 = _mm256_add_epi32(
                    high32, _mm256_mullo_epi32(
                                weight, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(r, 1))));
            }
            const VectorWindow low = vectorWindow(sum.wide + c, squares + c, v);
            const VectorWindow high = vectorWindow(sum.wide + c + 8, squares + c + 8, v);
            const __m256i lowCross = windowCrossTerm(low32, low, baseMinusMean, templateSum);
            const __m256i highCross = windowCrossTerm(high32, high, baseMinusMean, templateSum);
            int mask = keptLanes(lowCross, low.deviation, factor) |
                       keptLanes(highCross, high.deviation, factor) << 8;
            // Cuts the lanes beyond the row's end. With five windows left the mask is limited by
            // 31, the five lowest bits. The lanes here are in column order, so a simple bit mask
            // is enough.
            if (count - c < kSpanLanes) mask &= (1 << (count - c)) - 1;
            pushPlainHits(mask, c, sum.wide, squares, filter, x0, y);
        }
    }
}
}  // namespace

// Prepares both divisions by the area: the 32-bit magic number in every case and the 16-bit one
// where it is exact. A shortMagic of 0 means that the 16-bit routines must not be used with these
// constants.
WindowConstants windowConstants(uint32_t area, uint32_t windowArea, uint32_t baseMinusMean,
                                uint32_t templateSum, int32_t st) {
    WindowConstants k{area, windowArea, baseMinusMean, templateSum, st,
                      (uint64_t{1} << 32) / area + 1, 0, 0};
    // With sums of at most 255 * windowArea: the 16-bit lanes hold every sum, and 2 * sum -
    // windowArea * mean, which is sum plus the remainder below the area when the window is the
    // template's whole square, and at most 2 * sum otherwise.
    const uint64_t largest = uint64_t{255} * windowArea;
    // For area and window area 196 the sums reach 49,980 and this value 50,176, so 16 bits are
    // enough. For 256 they reach 65,280, and adding the area gives 65,536, one too many.
    const uint64_t doubled = area == windowArea ? largest + area : 2 * largest;
    if (area == 0 || largest >= 65536 || doubled >= 65536) return k;
    // M = ceil(2^N / area) misses by e = M * area - 2^N; floor(s * M / 2^N) = floor(s / area)
    // whenever s * e < 2^N, as then the excess s * e / (area * 2^N) stays below 1 / area.
    for (int shift = 15; shift >= 0; --shift) {
        const uint64_t power = uint64_t{1} << (16 + shift);
        const uint64_t magic = (power + area - 1) / area;
        if (magic >= 65536) continue;
        if (largest * (magic * area - power) < power) {
            k.shortMagic = static_cast<uint32_t>(magic);
            k.shortShift = shift;
            break;
        }
    }
    return k;
}

// Writes width + 1 entries, the first of them 0, so that the pixels from a up to but not including
// b sum to prefix[b] - prefix[a]. The pixels 3, 5, 2 give 0, 3, 8, 10, and the last two sum to 10
// - 3 = 7.
void rowPrefixes(const uint8_t* pixels, int width, uint32_t* prefix, uint32_t* prefixSquares) {
    prefix[0] = prefixSquares[0] = 0;
    int j = vectorLoops() ? rowPrefixesAvx2(pixels, width, prefix, prefixSquares) : 0;
    for (; j < width; ++j) {
        prefix[j + 1] = prefix[j] + pixels[j];
        prefixSquares[j + 1] = prefixSquares[j] + static_cast<uint32_t>(pixels[j]) * pixels[j];
    }
}

// Puts a new pixel row in place of an old one in the window. pixelSums and squareSums hold the old
// row's sums on entry and the new row's on return; if they and the window sums start at zero, the
// first rows are simply added.
void replaceRowSums(const uint32_t* prefix, const uint32_t* prefixSquares, int width,
                    uint32_t* pixelSums, uint32_t* squareSums, uint32_t* sum, uint32_t* squares,
                    int count) {
    int c = vectorLoops() ? replaceRowSumsAvx2(prefix, prefixSquares, width, pixelSums, squareSums,
                                               sum, squares, count)
                          : 0;
    for (; c < count; ++c) {
        const uint32_t s = prefix[c + width] - prefix[c];
        const uint32_t q = prefixSquares[c + width] - prefixSquares[c];
        // Has to come before the stores below, which replace the old row sums this line subtracts.
        // The difference may wrap when the new row is darker, and the addition undoes it.
        sum[c] += s - pixelSums[c];
        squares[c] += q - squareSums[c];
        pixelSums[c] = s;
        squareSums[c] = q;
    }
}

// Sum of template value times pixel less mean over a w x w window. The template rows lie w apart,
// the image rows stride apart.
int32_t windowDot(const int16_t* t, int w, const uint8_t* image, int stride, int mean) {
    uint32_t total = 0;
    const int done = vectorLoops() ? windowDotAvx2(t, w, image, stride, mean, &total) : 0;
    for (int i = 0; i < w; ++i) {
        const uint8_t* px = image + static_cast<size_t>(i) * stride;
        for (int j = done; j < w; ++j) {
            // Multiplied as unsigned numbers after sign extension: the low 32 bits are those of
            // the signed product, and a large total wraps instead of being a signed overflow.
            total += static_cast<uint32_t>(static_cast<int32_t>(t[i * w + j])) *
                     static_cast<uint32_t>(px[j] - mean);
        }
    }
    return static_cast<int32_t>(total);
}

// The product of the two deviations can exceed 32 bits, so it is formed in double precision. Cross
// 600 with both deviations 1,000 gives an ncc of 0.6 and 0.6 * 127.37 + 146 = 222.42, hence the
// byte 222.
uint8_t scoreByte(int32_t cross, int32_t sw, int32_t st) {
    double ncc = 0.0;
    if (cross != 0) ncc = cross / std::sqrt(static_cast<double>(sw) * static_cast<double>(st));
    double s = ncc * kScoreGain + kScoreOffset;
    // Written as a negation so that a value that is not a number also becomes 0; converting one to
    // a byte would be undefined.
    if (!(s >= 0.0)) s = 0.0;
    if (s > 255.0) s = 255.0;
    return static_cast<uint8_t>(s);
}

static int runSumsVector(const uint32_t* prefix, const Run* runs, int runCount, uint32_t* out,
                         int count) {
    bool oneWeight = true;
    // Compares each weight with the first. An empty list counts as one weight, matches no case
    // below and reaches runSumsAvx2, which writes zeros.
    for (int k = 1; k < runCount; ++k) oneWeight = oneWeight && runs[k].weight == runs[0].weight;
    if (oneWeight) {
        switch (runCount) {
            case 1:
                return runSumsOneWeightAvx2<1>(prefix, runs, out, count);
            case 2:
                return runSumsOneWeightAvx2<2>(prefix, runs, out, count);
            case 3:
                return runSumsOneWeightAvx2<3>(prefix, runs, out, count);
            case 4:
                return runSumsOneWeightAvx2<4>(prefix, runs, out, count);
            default:
                break;
        }
    }
    return runSumsAvx2(prefix, runs, runCount, out, count);
}

void runSums(const uint32_t* prefix, const Run* runs, int runCount, uint32_t* out, int count) {
    const int done = vectorLoops() ? runSumsVector(prefix, runs, runCount, out, count) : 0;
    // Moving the pointers past the finished columns lets the plain loops count from 0 again. If
    // the vector part did the whole row, count becomes 0 and they do nothing.
    out += done;
    prefix += done;
    count -= done;
    // The runs are added one after another over the whole row, so the remaining entries must start
    // at zero.
    for (int c = 0; c < count; ++c) out[c] = 0;
    for (int k = 0; k < runCount; ++k) {
        const uint32_t* hi = prefix + runs[k].end;
        const uint32_t* lo = prefix + runs[k].begin;
        const uint32_t weight = static_cast<uint32_t>(runs[k].weight);
        if (weight == 1) {
            for (int c = 0; c < count; ++c) out[c] += hi[c] - lo[c];
        } else {
            for (int c = 0; c < count; ++c) out[c] += (hi[c] - lo[c]) * weight;
        }
    }
}

void rowScores(const WindowRow& row, const WindowConstants& k, uint8_t* out) {
    // When the multiplication cannot replace the division exactly, the whole row takes the plain
    // loop, which divides by the area directly.
    int c = vectorLoops() && vectorDivisionExact(k) ? rowScoresAvx2(row, k, out) : 0;
    for (; c < row.count; ++c) {
        const Moments w = windowMoments(row, k, c);
        out[c] = scoreByte(w.cross, w.deviation, k.st);
    }
}

// Row counts 8, 10 and 12 have instances with unrolled additions; any other count runs the general
// one with equal results.
static int rowCandidatesVector(const WindowRow& row, const WindowConstants& k, float keepFactor,
                               std::vector<Candidate>* candidates) {
    switch (row.rowCount) {
        case 8:
            return rowCandidatesAvx2<8>(row, k, keepFactor, candidates);
        case 10:
            return rowCandidatesAvx2<10>(row, k, keepFactor, candidates);
        case 12:
            return rowCandidatesAvx2<12>(row, k, keepFactor, candidates);
        default:
            return rowCandidatesAvx2<0>(row, k, keepFactor, candidates);
    }
}

void rowCandidates(const WindowRow& row, const WindowConstants& k, float keepFactor,
                   std::vector<Candidate>* candidates) {
    int c = vectorLoops() && vectorDivisionExact(k)
                ? rowCandidatesVector(row, k, keepFactor, candidates)
                : 0;
    for (; c < row.count; ++c) {
        const Moments w = windowMoments(row, k, c);
        const float x = static_cast<float>(w.cross);
        // The same single-precision comparison as in the vector loop, so the decision does not
        // depend on the column's place. In double precision a window close to the limit could be
        // judged differently.
        if (w.cross > 0 && x * x >= keepFactor * static_cast<float>(w.deviation)) {
            candidates->push_back({c, w.cross, w.deviation});
        }
    }
}

// The pixel prefix is kept modulo 2^16 and the squares modulo 2^32. Only differences of entries
// are meaningful, and a pixel difference is exact while the stretch sums to less than 65,536.
void rowPrefixes16(const uint8_t* pixels, int width, uint16_t* prefix, uint32_t* prefixSquares) {
    prefix[0] = 0;
    prefixSquares[0] = 0;
    int j = vectorLoops() ? rowPrefixes16Avx2(pixels, width, prefix, prefixSquares) : 0;
    for (; j < width; ++j) {
        prefix[j + 1] = static_cast<uint16_t>(prefix[j] + pixels[j]);
        prefixSquares[j + 1] = prefixSquares[j] + static_cast<uint32_t>(pixels[j]) * pixels[j];
    }
}

// The vector form covers the last partial block itself, so it returns directly and the loop below
// is the complete plain version, not a tail. Up to four spans use unrolled instances.
void spanSums16(const uint16_t* prefix, const Span* spans, int spanCount, uint16_t* out,
                int count) {
    if (vectorLoops()) {
        switch (spanCount) {
            case 1:
                return spanSums16Avx2<1>(prefix, spans, spanCount, out, count);
            case 2:
                return spanSums16Avx2<2>(prefix, spans, spanCount, out, count);
            case 3:
                return spanSums16Avx2<3>(prefix, spans, spanCount, out, count);
            case 4:
                return spanSums16Avx2<4>(prefix, spans, spanCount, out, count);
            default:
                return spanSums16Avx2<0>(prefix, spans, spanCount, out, count);
        }
    }
    for (int c = 0; c < count; ++c) {
        uint16_t total = 0;
        for (int k = 0; k < spanCount; ++k) {
            total = static_cast<uint16_t>(total + prefix[c + spans[k].end] -
                                          prefix[c + spans[k].begin]);
        }
        out[c] = total;
    }
}

void replaceRowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width,
                      uint16_t* pixelSums, uint32_t* squareSums, const uint32_t* sumBefore,
                      const uint32_t* squaresBefore, uint32_t* sum, uint32_t* squares, int count) {
    if (vectorLoops()) {
        return replaceRowSums16Avx2(prefix, prefixSquares, width, pixelSums, squareSums, sumBefore,
                                    squaresBefore, sum, squares, count);
    }
    for (int c = 0; c < count; ++c) {
        const auto s = static_cast<uint16_t>(prefix[c + width] - prefix[c]);
        const uint32_t q = prefixSquares[c + width] - prefixSquares[c];
        // The row sums are widened before the subtraction, so a darker new row wraps in 32 bits
        // and the addition of the previous sum brings the right value back.
        sum[c] = sumBefore[c] + static_cast<uint32_t>(s) - pixelSums[c];
        squares[c] = squaresBefore[c] + q - squareSums[c];
        pixelSums[c] = s;
        squareSums[c] = q;
    }
}

// Overload for window sums of 16 bits, chosen by the type of the sum arrays. The casts bring the
// int results back to 16 bits, where the wraps cancel as long as the true window sum fits.
void replaceRowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width,
                      uint16_t* pixelSums, uint32_t* squareSums, const uint16_t* sumBefore,
                      const uint32_t* squaresBefore, uint16_t* sum, uint32_t* squares, int count) {
    if (vectorLoops()) {
        return replaceNarrowRowSums16Avx2(prefix, prefixSquares, width, pixelSums, squareSums,
                                          sumBefore, squaresBefore, sum, squares, count);
    }
    for (int c = 0; c < count; ++c) {
        const auto s = static_cast<uint16_t>(prefix[c + width] - prefix[c]);
        const uint32_t q = prefixSquares[c + width] - prefixSquares[c];
        sum[c] = static_cast<uint16_t>(sumBefore[c] + s - pixelSums[c]);
        squares[c] = squaresBefore[c] + q - squareSums[c];
        pixelSums[c] = s;
        squareSums[c] = q;
    }
}

// Decides whether a row may carry 16-bit window sums alone. Both parts are needed: without the
// short division no mean can be formed, and a filter failing shortCrossHolds would read 32-bit
// sums. It has to hold for every template that shares the row.
bool narrowSumsHold(const WindowConstants& constants, const SpanLevelRow* levels, int levelCount) {
    return constants.shortMagic != 0 && shortCrossHolds(constants, levels, levelCount);
}

// Up to 363 frame pixels pass: 363^2 * 16,257 = 2,142,168,633 is below 2^31, while 364 is over.
// The spread then fits a signed 32-bit lane, which the conversion to single precision expects.
bool frameTestHolds(uint32_t pixels) {
    // The spread pixels * sum p^2 - (sum p)^2 is at most pixels^2 * 127.5^2.
    return pixels > 0 && uint64_t{pixels} * pixels * 16257 < (uint64_t{1} << 31);
}

// Whether the frame test leaves out window c.
static bool frameLeavesOut(WindowSumRow sum, const uint32_t* squares, int32_t deviation,
                           const FrameSums& frame, int c) {
    // Plain form of the comparison in deadLanes. A window of one level is not left out here, as 0
    // > 0 is false; the filters drop it afterwards because its cross term is 0.
    const uint32_t frameSum = sum.at(c) - frame.sum.at(c);
    const uint32_t frameSquares = squares[c] - frame.squares[c];
    const auto spread = static_cast<int32_t>(frame.pixels * frameSquares - frameSum * frameSum);
    return static_cast<float>(spread) > frame.limit * static_cast<float>(deviation);
}

// Prepares the sums of one pixel row for moveRowSums and keeps no state between calls.
void rowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width, uint16_t* rowSums,
               uint32_t* rowSquares, int count) {
    if (vectorLoops())
        return rowSums16Avx2(prefix, prefixSquares, width, rowSums, rowSquares, count);
    for (int c = 0; c < count; ++c) {
        rowSums[c] = static_cast<uint16_t>(prefix[c + width] - prefix[c]);
        rowSquares[c] = prefixSquares[c + width] - prefixSquares[c];
    }
}

void moveRowSums(const uint16_t* entering, const uint32_t* enteringSquares, const uint16_t* leaving,
                 const uint32_t* leavingSquares, uint32_t* sum, uint32_t* squares, int count) {
    if (vectorLoops()) {
        return moveRowSumsAvx2(entering, enteringSquares, leaving, leavingSquares, sum, squares,
                               count);
    }
    for (int c = 0; c < count; ++c) {
        // Adding the difference in one step is fine even when the leaving row is brighter, because
        // the arithmetic is modulo 2^32 and the final window sum is not negative.
        sum[c] += static_cast<uint32_t>(entering[c]) - (leaving ? leaving[c] : 0u);
        squares[c] += enteringSquares[c] - (leavingSquares ? leavingSquares[c] : 0u);
    }
}

// First half of the row's work: it lists the blocks worth filtering and, with vector loops, stores
// their means, remainders and deviations. The list has the form blockSpanSums16 takes, so span
// sums can be made between the two halves for just these blocks.
void spanRowWindows(WindowSumRow sum, const uint32_t* squares, int count,
                    const WindowConstants& constants, SpanRowScratch* scratch,
                    const FrameSums* frame) {
    if (vectorLoops()) return spanRowWindowsAvx2(sum, squares, count, constants, scratch, frame);
    const int blocks = (count + kSpanLanes - 1) / kSpanLanes;
    scratch->blocks.resize(static_cast<size_t>(blocks));
    // The plain version drops nothing and leaves the other scratch arrays alone, since the plain
    // filters compute each window from the sums. The frame test then takes place in
    // spanRowFilters.
    for (int b = 0; b < blocks; ++b) scratch->blocks[b] = b;
    scratch->kept = blocks;
}

// Second half: appends to each filter's own list the windows it keeps, with x0 added to the
// column. With vector loops the scratch must come from spanRowWindows for the same row, and the
// frame is not looked at again, having been applied there.
void spanRowFilters(WindowSumRow sum, const uint32_t* squares, int count,
                    const SpanFilterRow* filters, int filterCount, int x0, int y,
                    SpanRowScratch* scratch, const FrameSums* frame) {
    if (filterCount <= 0) return;
    if (vectorLoops()) {
        return spanRowFiltersAvx2(sum, squares, count, filters, filterCount, x0, y, scratch);
    }
    for (int c = 0; c < count; ++c) {
        if (frame) {
            // The deviation depends on the area and window area but not on the weights, so the
            // first filter stands for all of them. The filters of one call must therefore share
            // these two constants.
            const WindowSums w = plainWindow(sum, squares, filters[0], c);
            if (frameLeavesOut(sum, squares, w.deviation, *frame, c)) continue;
        }
        for (int f = 0; f < filterCount; ++f) {
            const WindowSums w = plainWindow(sum, squares, filters[f], c);
            const float x = static_cast<float>(w.cross);
            if (w.cross > 0 && x * x >= filters[f].keepFactor * static_cast<float>(w.deviation)) {
                filters[f].hits->push_back({x0 + c, y, w.cross, w.deviation, sum.at(c)});
            }
        }
    }
}

// Both halves in one call, for span sums that already exist for the whole row. The first filter's
// constants serve for the windows step, which again requires a common area and window area.
void spanRowHits(WindowSumRow sum, const uint32_t* squares, int count,
                 const SpanFilterRow* filters, int filterCount, int x0, int y,
                 SpanRowScratch* scratch, const FrameSums* frame) {
    if (filterCount <= 0) return;
    if (vectorLoops()) spanRowWindowsAvx2(sum, squares, count, filters[0].constants, scratch, frame);
    spanRowFilters(sum, squares, count, filters, filterCount, x0, y, scratch, frame);
}

void blockSpanSums16(const uint16_t* const* rows, const RowSpan* spans, int spanCount,
                     const int* blocks, int blockCount, uint16_t* out) {
    if (vectorLoops()) return blockSpanSums16Avx2(rows, spans, spanCount, blocks, blockCount, out);
    for (int k = 0; k < blockCount; ++k) {
        // Fills the block to its end even where the row stops earlier, like the vector form, so
        // out and the prefix rows need whole blocks here too.
        for (int c = blocks[k] * kSpanLanes; c < (blocks[k] + 1) * kSpanLanes; ++c) {
            uint16_t total = 0;
            for (int i = 0; i < spanCount; ++i) {
                const uint16_t* row = rows[spans[i].row];
                total = static_cast<uint16_t>(total + row[c + spans[i].end] - row[c + spans[i].begin]);
            }
            out[c] = total;
        }
    }
}

// True when the processor has the instructions and they have not been switched off.
bool vectorLoopsInUse() { return vectorLoops(); }

// Passing true cannot force the vector loops on a processor without AVX2, as vectorLoops checks
// both conditions.
void useVectorLoops(bool enabled) { vectorLoopsWanted() = enabled; }

}  // namespace vexel::kernels

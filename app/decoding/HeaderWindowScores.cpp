/*
 * Scores one 16 x 16 grey window against each header template by the sum of squared differences,
 * so 0 is an exact match and larger sums are worse. Each call takes the AVX2 or the plain road;
 * both use whole numbers and give the same sums.
 */
#include "HeaderWindowScores.h"

#include <immintrin.h>

namespace vexel::decoding {
namespace {

bool& vectorScoresWanted() {
    static bool wanted = true;
    return wanted;
}

bool vectorScores() {
    // The processor is asked once, the switch is read on every call. The AVX2 functions may run
    // only after this test, as other processors would stop on their instructions.
    static const bool available = __builtin_cpu_supports("avx2");
    return available && vectorScoresWanted();
}

void plainScores(const uint8_t* const (&rows)[kHeaderWindowSide],
                 const HeaderTemplates16& templates, std::array<int32_t, kHeaderTemplates>& sums) {
    for (int t = 0; t < kHeaderTemplates; ++t) {
        int32_t sum = 0;
        for (int r = 0; r < kHeaderWindowSide; ++r) {
            for (int c = 0; c < kHeaderWindowSide; ++c) {
                const int d = templates[t][r][c] - rows[r][c];
                sum += d * d;
            }
        }
        sums[t] = sum;
    }
}

// Differences fit 16 bits, the pairwise sums of their squares (2 x 255^2) and the window's
// total (256 x 255^2) fit 32 bits.
__attribute__((target("avx2"))) int32_t laneTotal(__m256i v) {
    // Folds eight lanes to four, two and then one by adding the upper half to the lower.
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i pairs = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    return _mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 1)));
}

__attribute__((target("avx2"))) void vectorWindowScores(
    const uint8_t* const (&rows)[kHeaderWindowSide], const HeaderTemplates16& templates,
    std::array<int32_t, kHeaderTemplates>& sums) {
    __m256i acc[kHeaderTemplates] = {_mm256_setzero_si256(), _mm256_setzero_si256(),
                                     _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int r = 0; r < kHeaderWindowSide; ++r) {
        // Loads 16 bytes, so each row pointer needs that many readable; zero extension keeps 200
        // from turning negative.
        const __m256i grey =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r])));
        for (int t = 0; t < kHeaderTemplates; ++t) {
            const __m256i tpl =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(templates[t][r].data()));
            const __m256i d = _mm256_sub_epi16(tpl, grey);
            // Squares and adds neighbouring differences: 3 and 4 give 25 in one 32-bit lane.
            acc[t] = _mm256_add_epi32(acc[t], _mm256_madd_epi16(d, d));
        }
    }
    for (int t = 0; t < kHeaderTemplates; ++t) sums[t] = laneTotal(acc[t]);
}

}  // namespace

void HeaderWindowScores(const uint8_t* const (&rows)[kHeaderWindowSide],
                        const HeaderTemplates16& templates,
                        std::array<int32_t, kHeaderTemplates>& sums) {
    if (vectorScores()) {
        vectorWindowScores(rows, templates, sums);
    } else {
        plainScores(rows, templates, sums);
    }
}

// Passing true does not force AVX2 on a processor without it.
void UseVectorHeaderScores(bool enabled) { vectorScoresWanted() = enabled; }

}  // namespace vexel::decoding

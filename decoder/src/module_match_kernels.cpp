/*
 * Scores 12-column windows of a grey image against a bank of templates by summed squared
 * differences, where 0 is an exact match and the lowest score wins. The entry point picks an AVX2
 * loop or a plain loop for each call. Both visit offsets and templates in the same order, do exact
 * integer sums and share the centre score, so they return the same match; a change to the scoring
 * or scan order of one must be made in the other. The only state kept between calls is the on/off
 * switch and the processor check.
 */
#include "module_match_kernels.h"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace vexel::kernels {
namespace {

// The switch is a plain bool that searches on several threads read, so it is to be changed only
// while no search runs.
bool& vectorLoopsWanted() {
    static bool wanted = true;
    return wanted;
}

// The processor is asked once, the switch on each call. Turning the switch on therefore cannot
// force AVX2 code onto a processor that lacks it.
bool vectorLoops() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available && vectorLoopsWanted();
}

// Centre points of a module window: rows and columns 2, 3, 6 and 7.
constexpr std::array<int, 4> kCentreLines = {2, 3, 6, 7};

const uint8_t* imageRow(const GreyView& image, int left, int top, int r) {
    // The row offset is computed in 64 bits, since row times stride can pass the range of int.
    // Nothing is bounds-checked here: callers test the window with windowFits first.
    return image.pixels + static_cast<int64_t>(top + r) * image.stride + left;
}

// Adds up to 16 squared differences at the crossings of the centre lines. Without
// kAllCentrePoints, points where the centre template holds 0 are skipped, so only its nonzero
// points can cost anything. Expected 255 against a pixel of 200 adds 55 x 55 = 3025.
int64_t centreScore(const GreyView& image, const TemplateBank& bank, int flags, int templateIndex,
                    int left, int top) {
    const uint8_t* centre = bank.centres + static_cast<int64_t>(kTemplateBytes) * templateIndex;
    const bool allPoints = (flags & kAllCentrePoints) != 0;
    int64_t score = 0;
    for (const int r : kCentreLines) {
        const uint8_t* row = imageRow(image, left, top, r);
        for (const int c : kCentreLines) {
            const uint8_t expected = centre[kTemplateSide * r + c];
            if (!allPoints && expected == 0) continue;
            const int d = expected - row[c];
            score += d * d;
        }
    }
    return score;
}

int64_t windowScore(const GreyView& image, const TemplateBank& bank, int flags, int templateIndex,
                    int left, int top) {
    const uint8_t* tmpl = bank.templates + static_cast<int64_t>(kTemplateBytes) * templateIndex;
    int64_t score = 0;
    for (int r = 0; r < bank.rows; ++r) {
        const uint8_t* row = imageRow(image, left, top, r);
        const uint8_t* tmplRow = tmpl + static_cast<int64_t>(kTemplateSide) * r;
        // One row sums to at most 12 x 255^2, well inside 32 bits; a fixed-length 32-bit sum
        // lets the compiler keep the row in vector registers.
        int32_t rowScore = 0;
        for (int c = 0; c < kTemplateSide; ++c) {
            const int32_t d = tmplRow[c] - row[c];
            rowScore += d * d;
        }
        score += rowScore;
    }
    if ((flags & kAddCentreScore) == 0) return score;
    return score + centreScore(image, bank, flags, templateIndex, left, top);
}

// Only the bottom and right edges are tested; left and top cannot be negative because matchModule
// raises x and y to the radius. With a stride of 100, left 88 fits (88 + 12 = 100) and 89 does
// not. rowsRead can exceed bank.rows, as the centre score reads down to row 7 even for a shorter
// template.
bool windowFits(const GreyView& image, int left, int top, int rowsRead) {
    return static_cast<int64_t>(top) + rowsRead <= image.height &&
           static_cast<int64_t>(left) + kTemplateSide <= image.stride;
}

bool plainSearch(const GreyView& image, const TemplateBank& bank, int flags, int radius, int x,
                 int y, int rowsRead, ModuleMatch* match) {
    bool found = false;
    int64_t bestScore = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int left = x + dx, top = y + dy;
            if (!windowFits(image, left, top, rowsRead)) continue;
            for (int t = 0; t <= bank.lastTemplate; ++t) {
                const int64_t score = windowScore(image, bank, flags, t, left, top);
                // The found flag admits the first window whatever its score, so the initial 0 in
                // bestScore is never compared. The strict comparison leaves an equal later score
                // without effect.
                if (!found || score < bestScore) {
                    found = true;
                    bestScore = score;
                    *match = {t, left, top};
                }
            }
        }
    }
    return found;
}

// The vector search widens each 12-byte row to sixteen 16-bit lanes, the last four zero in
// both template and window, so they add nothing. Its buffers hold the system's banks.
constexpr int kVectorMaxTemplates = 8;
constexpr int kVectorMaxRows = 16;

__attribute__((target("avx2"))) inline __m256i widenRow(const uint8_t* bytes) {
    // Exactly twelve bytes are read: the last row of a window may end the buffer.
    int64_t low;
    int32_t high;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + sizeof low, sizeof high);
    // The four high bytes go into 32-bit lane 2, right after the eight low ones. Lane 3 stays zero
    // from the 64-bit load, which gives the four zero lanes at the end.
    const __m128i packed = _mm_insert_epi32(_mm_cvtsi64_si128(low), high, 2);
    return _mm256_cvtepu8_epi16(packed);
}

// Folds eight 32-bit lanes to four, two and one: 1 ... 8 becomes 6, 8, 10, 12, then 16, 20, and
// then 36.
__attribute__((target("avx2"))) inline int32_t laneSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

// Needs AVX2, at most kVectorMaxTemplates templates and 0 ... kVectorMaxRows rows; beyond that the
// fixed stack arrays would overflow. Templates are widened once per call and each window once for
// all templates.
__attribute__((target("avx2"))) bool vectorSearch(const GreyView& image, const TemplateBank& bank,
                                                  int flags, int radius, int x, int y, int rowsRead,
                                                  ModuleMatch* match) {
    const int templates = bank.lastTemplate + 1;
    const int rows = bank.rows;
    __m256i tmpl[kVectorMaxTemplates * kVectorMaxRows];
    for (int t = 0; t < templates; ++t) {
        const uint8_t* base = bank.templates + static_cast<int64_t>(kTemplateBytes) * t;
        for (int r = 0; r < rows; ++r) tmpl[t * rows + r] = widenRow(base + kTemplateSide * r);
    }
    const bool addCentre = (flags & kAddCentreScore) != 0;
    bool found = false;
    int64_t bestScore = 0;
    __m256i window[kVectorMaxRows];
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int left = x + dx, top = y + dy;
            if (!windowFits(image, left, top, rowsRead)) continue;
            for (int r = 0; r < rows; ++r) window[r] = widenRow(imageRow(image, left, top, r));
            for (int t = 0; t < templates; ++t) {
                const __m256i* tr = tmpl + t * rows;
                // Each pair of squares is at most 2 x 255^2 and a lane gathers at most 16 rows.
                __m256i even = _mm256_setzero_si256();
                __m256i odd = _mm256_setzero_si256();
                int r = 0;
                for (; r + 1 < rows; r += 2) {
                    const __m256i d0 = _mm256_sub_epi16(tr[r], window[r]);
                    const __m256i d1 = _mm256_sub_epi16(tr[r + 1], window[r + 1]);
                    // Differences lie in -255 ... 255 and so fit signed 16-bit lanes. The
                    // multiply-add squares them and sums neighbours into 32 bits: 3 and -4 give 9
                    // + 16 = 25.
                    even = _mm256_add_epi32(even, _mm256_madd_epi16(d0, d0));
                    odd = _mm256_add_epi32(odd, _mm256_madd_epi16(d1, d1));
                }
                // Takes the last row of an odd count: with 13 rows the pairs cover rows 0 ... 11
                // and row 12 is added here.
                if (r < rows) {
                    const __m256i d = _mm256_sub_epi16(tr[r], window[r]);
                    even = _mm256_add_epi32(even, _mm256_madd_epi16(d, d));
                }
                int64_t score = laneSum(_mm256_add_epi32(even, odd));
                if (addCentre) score += centreScore(image, bank, flags, t, left, top);
                if (!found || score < bestScore) {
                    found = true;
                    bestScore = score;
                    *match = {t, left, top};
                }
            }
        }
    }
    return found;
}

}  // namespace

bool searchModuleWindows(const GreyView& image, const TemplateBank& bank, int flags, int radius,
                         int x, int y, int rowsRead, ModuleMatch* match) {
    // Banks too large for the vector buffers, or with a negative row count, take the plain loops,
    // which have no such limits. A lastTemplate of 7 means eight templates and still fits.
    if (vectorLoops() && bank.lastTemplate < kVectorMaxTemplates && bank.rows >= 0 &&
        bank.rows <= kVectorMaxRows) {
        return vectorSearch(image, bank, flags, radius, x, y, rowsRead, match);
    }
    return plainSearch(image, bank, flags, radius, x, y, rowsRead, match);
}

void useVectorModuleMatching(bool enabled) { vectorLoopsWanted() = enabled; }

}  // namespace vexel::kernels

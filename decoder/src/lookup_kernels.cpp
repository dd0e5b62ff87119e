#include "lookup_kernels.h"

#include <immintrin.h>

namespace vexel::kernels {
namespace {

bool& vectorLookupWanted() {
    static bool wanted = true;
    return wanted;
}

bool vectorLookup() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available && vectorLookupWanted();
}

void plainLookup(const uint8_t* source, uint8_t* target, int64_t count, const uint8_t* table) {
    for (int64_t i = 0; i < count; ++i) target[i] = table[source[i]];
}

// Each 128-entry half of the table sits in two registers; a two-register permute looks up the
// low seven bits of 64 bytes in each half and the top bit of each byte picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void vectorLookupBytes(
    const uint8_t* source, uint8_t* target, int64_t count, const uint8_t* table) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    int64_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i v = _mm512_loadu_si512(source + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
        _mm512_storeu_si512(target + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high));
    }
    plainLookup(source + i, target + i, count - i, table);
}

}  // namespace

void lookupBytes(const uint8_t* source, uint8_t* target, int64_t count, const uint8_t* table) {
    if (count <= 0) return;
    if (vectorLookup()) {
        vectorLookupBytes(source, target, count, table);
    } else {
        plainLookup(source, target, count, table);
    }
}

void useVectorLookup(bool enabled) { vectorLookupWanted() = enabled; }

}  // namespace vexel::kernels

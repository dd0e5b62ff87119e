#include "image_resample.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "export_guard.h"
#include "parallel.h"

namespace vexel {
namespace {

bool vectorThirds() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// The byte shuffle that moves the 16-bit lanes from[k] of a source to the lanes at[k], the
// other lanes cleared; -1 ends the list.
__attribute__((target("avx2"))) __m128i laneShuffle(const int (&from)[3], const int (&at)[3]) {
    alignas(16) int8_t bytes[16];
    for (int8_t& b : bytes) b = -128;
    for (int k = 0; k < 3 && from[k] >= 0; ++k) {
        bytes[2 * at[k]] = static_cast<int8_t>(2 * from[k]);
        bytes[2 * at[k] + 1] = static_cast<int8_t>(2 * from[k] + 1);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Adds 24 pixels from p to the column sums of columns 0-7, 8-15 and 16-23.
__attribute__((target("avx2"))) inline void columnSums(const uint8_t* p, __m128i sums[3]) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    sums[0] = _mm_add_epi16(sums[0], _mm_cvtepu8_epi16(bytes));
    sums[1] = _mm_add_epi16(sums[1], _mm_cvtepu8_epi16(_mm_srli_si128(bytes, 8)));
    sums[2] = _mm_add_epi16(
        sums[2], _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16))));
}

// The means of the 3 x 3 blocks of three rows, eight output columns at a time: the column sums
// of 24 input columns in three vectors of 16-bit lanes, every third of them gathered by byte
// shuffles, and the sum of nine divided by 9 as (sum * 7282) >> 16, exact below 32,768 (7282 * 9
// exceeds 2^16 by 2). Returns the columns done.
__attribute__((target("avx2"))) int thirdRowAvx2(const uint8_t* row0, const uint8_t* row1,
                                                 const uint8_t* row2, int columns,
                                                 uint8_t* out) {
    // Output lanes 0-7 take input columns 3k, 3k + 1 and 3k + 2 of columns 0-23, which lie in the
    // three vectors as lanes 0-7, 8-15 and 16-23.
    __m128i shuffles[3][3];
    for (int offset = 0; offset < 3; ++offset) {
        for (int part = 0; part < 3; ++part) {
            int from[3] = {-1, -1, -1}, at[3] = {-1, -1, -1}, n = 0;
            for (int k = 0; k < 8; ++k) {
                const int column = 3 * k + offset;
                if (column / 8 != part) continue;
                from[n] = column % 8;
                at[n] = k;
                ++n;
            }
            shuffles[offset][part] = laneShuffle(from, at);
        }
    }
    const __m128i ninth = _mm_set1_epi16(7282);
    int c = 0;
    for (; c + 8 <= columns; c += 8) {
        __m128i sums[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        columnSums(row0 + 3 * c, sums);
        columnSums(row1 + 3 * c, sums);
        columnSums(row2 + 3 * c, sums);
        __m128i total = _mm_setzero_si128();
        for (int offset = 0; offset < 3; ++offset) {
            for (int part = 0; part < 3; ++part) {
                total = _mm_add_epi16(total, _mm_shuffle_epi8(sums[part], shuffles[offset][part]));
            }
        }
        const __m128i means = _mm_mulhi_epu16(total, ninth);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(means, means));
    }
    return c;
}

template <int F>
int blockReduction(const uint8_t* in, int height, int width, uint8_t* out) {
    if (!in) return 1;
    if (!out) return 2;
    if (height < 2 || width < 2) return 3;
    const int outHeight = height / F;
    const int outWidth = width / F;
    parallelFor(outHeight, int64_t{width} * F, [&](int64_t r) {
        const int64_t stride = width;  // local copies: byte stores may alias the captured ones
        const int columns = outWidth;
        uint8_t* outRow = out + r * columns;
        const uint8_t* block = in + r * F * stride;
        int c = 0;
        if constexpr (F == 3) {
            if (vectorThirds())
                c = thirdRowAvx2(block, block + stride, block + 2 * stride, columns, outRow);
        }
        for (; c < columns; ++c) {
            unsigned sum = 0;
            for (int i = 0; i < F; ++i) {
                const uint8_t* p = block + i * stride + c * F;
                for (int j = 0; j < F; ++j) sum += p[j];
            }
            outRow[c] = static_cast<uint8_t>(sum / (F * F));
        }
    });
    return 0;
}

}  // namespace

int halfResolution(const uint8_t* in, int height, int width, uint8_t* out) {
    return blockReduction<2>(in, height, width, out);
}

int thirdResolution(const uint8_t* in, int height, int width, uint8_t* out) {
    return blockReduction<3>(in, height, width, out);
}

int quarterResolution(const uint8_t* in, int height, int width, uint8_t* out) {
    return blockReduction<4>(in, height, width, out);
}

int pixelDouble(const uint8_t* in, int height, int width, uint8_t* out) {
    return vexel::guardExport(3, 3, [&] {
        if (!in) return 1;
        if (!out) return 2;
        if (height < 2 || width < 2) return 3;
        const int64_t outWidth = 2 * static_cast<int64_t>(width);
        parallelFor(height, 2 * int64_t{width}, [&](int64_t r) {
            const int columns = width;  // a local copy: byte stores may alias the captured one
            const uint8_t* inRow = in + r * columns;
            uint8_t* top = out + 2 * r * outWidth;
            uint8_t* bottom = top + outWidth;
            for (int c = 0; c < columns; ++c) {
                top[2 * c] = top[2 * c + 1] = bottom[2 * c] = bottom[2 * c + 1] = inRow[c];
            }
        });
        return 0;
    });
}

// Even output rows and columns take the input pixels, the others the truncated means of
// their two or four input neighbours; the last column and row repeat the ones before them.
int bilinearDouble(const uint8_t* in, int height, int width, uint8_t* out) {
    return vexel::guardExport(3, 3, [&] {
        if (!in) return 1;
        if (!out) return 2;
        if (height < 2 || width < 2) return 3;
        const int64_t outHeight = 2 * static_cast<int64_t>(height);
        parallelFor(outHeight - 1, 2 * int64_t{width}, [&](int64_t row) {
            const int w = width;  // a local copy: byte stores may alias the captured one
            const int64_t outWidth = 2 * static_cast<int64_t>(w);
            const uint8_t* a = in + (row / 2) * w;
            uint8_t* o = out + row * outWidth;
            if (row % 2 == 0) {
                for (int c = 0; c < w - 1; ++c) {
                    o[2 * c] = a[c];
                    o[2 * c + 1] = static_cast<uint8_t>((a[c] + a[c + 1]) / 2);
                }
                o[outWidth - 2] = a[w - 1];
            } else {
                const uint8_t* b = a + w;
                for (int c = 0; c < w - 1; ++c) {
                    o[2 * c] = static_cast<uint8_t>((a[c] + b[c]) / 2);
                    o[2 * c + 1] = static_cast<uint8_t>((a[c] + a[c + 1] + b[c] + b[c + 1]) / 4);
                }
                o[outWidth - 2] = static_cast<uint8_t>((a[w - 1] + b[w - 1]) / 2);
            }
            o[outWidth - 1] = o[outWidth - 2];
        });
        const int64_t outWidth = 2 * static_cast<int64_t>(width);
        const uint8_t* beforeLast = out + (outHeight - 2) * outWidth;
        std::copy(beforeLast, beforeLast + outWidth, out + (outHeight - 1) * outWidth);
        return 0;
    });
}

}  // namespace vexel

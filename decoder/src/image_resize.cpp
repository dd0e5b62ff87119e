#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "colour_planes.h"
#include "export_guard.h"
#include "image_resample.h"
#include "malloc_buffer.h"

namespace vexel {

namespace {

// The columns of a resampled row: the two input columns each output pixel mixes and their
// weights, the same on every row.
struct ColumnTerms {
    std::vector<int32_t> x0, x1;
    std::vector<double> w0, w1;  // 1 - dx and dx
};

bool vectorResampling() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// blend[x] = row0[x] * upper + row1[x] * dy, four columns at a time; the products and the sum are
// rounded as the plain loop rounds them.
__attribute__((target("avx2"))) int blendRowsAvx2(const uint8_t* row0, const uint8_t* row1,
                                                  int width, double upper, double dy,
                                                  double* blend) {
    const __m256d u = _mm256_set1_pd(upper), d = _mm256_set1_pd(dy);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        int32_t a, b;
        std::memcpy(&a, row0 + x, sizeof a);
        std::memcpy(&b, row1 + x, sizeof b);
        const __m256d p0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(a)));
        const __m256d p1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(b)));
        _mm256_storeu_pd(blend + x, _mm256_add_pd(_mm256_mul_pd(p0, u), _mm256_mul_pd(p1, d)));
    }
    return x;
}

// The mix of four output columns whose second input column follows the first: each pair of
// neighbouring blended values comes in one load.
__attribute__((target("avx2"))) inline __m128i mixFour(const double* blend, const ColumnTerms& c,
                                                       int j) {
    const int32_t* x0 = c.x0.data() + j;
    const __m256d even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(blend + x0[0])),
                                              _mm_loadu_pd(blend + x0[2]), 1);
    const __m256d odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(blend + x0[1])),
                                             _mm_loadu_pd(blend + x0[3]), 1);
    const __m256d b0 = _mm256_unpacklo_pd(even, odd);
    const __m256d b1 = _mm256_unpackhi_pd(even, odd);
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(c.w0.data() + j), b0),
                                    _mm256_mul_pd(_mm256_loadu_pd(c.w1.data() + j), b1));
    const __m128i t = _mm256_cvttpd_epi32(v);
    return _mm_max_epi32(_mm_min_epi32(t, _mm_set1_epi32(255)), _mm_setzero_si128());
}

// o[j] = the truncated mix of the two blended columns, clamped to 0 ... 255, eight at a time.
__attribute__((target("avx2"))) int mixColumnsAvx2(const double* blend, const ColumnTerms& c,
                                                   int outWidth, uint8_t* o) {
    int j = 0;
    // The last columns may mix an input column with itself; they are left to the plain loop.
    for (; j + 8 <= outWidth && c.x1[j + 7] == c.x0[j + 7] + 1; j += 8) {
        const __m128i words = _mm_packus_epi32(mixFour(blend, c, j), mixFour(blend, c, j + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(words, words));
    }
    return j;
}

}  // namespace

int bilinearResample(const uint8_t* in, int width, int height, uint8_t* out, int outWidth,
                     int outHeight) {
    if (!in || !out) return 1;
    if (width < 1 || height < 1 || outWidth < 1 || outHeight < 1) return 3;
    // The step divides by the output size, not the output size minus one: the last output
    // pixel falls short of the last input pixel.
    const double xStep = static_cast<double>(width - 1) / outWidth;
    const double yStep = static_cast<double>(height - 1) / outHeight;
    // The column terms are the same on every row: worked out once, with the same arithmetic.
    ColumnTerms columns;
    // The blend of the two input rows, once per input column: each is shared by the output
    // columns beside it, and the sums are the same as blending them pixel by pixel.
    std::vector<double> rowBlend;
    try {
        columns.x0.resize(static_cast<size_t>(outWidth));
        columns.x1.resize(static_cast<size_t>(outWidth));
        columns.w0.resize(static_cast<size_t>(outWidth));
        columns.w1.resize(static_cast<size_t>(outWidth));
        rowBlend.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    for (int j = 0; j < outWidth; ++j) {
        const double fx = j * xStep;
        const int x0 = static_cast<int>(fx);
        const double dx = fx - x0;
        columns.x0[j] = x0;
        columns.x1[j] = x0 + 1 < width ? x0 + 1 : x0;
        columns.w0[j] = 1 - dx;
        columns.w1[j] = dx;
    }
    const bool vector = vectorResampling();
    for (int i = 0; i < outHeight; ++i) {
        const double fy = i * yStep;
        const int y0 = static_cast<int>(fy);
        const double dy = fy - y0;
        // A neighbour beyond the last row only exists for a one-row input, where dy is 0.
        const int y1 = y0 + 1 < height ? y0 + 1 : y0;
        const uint8_t* row0 = in + static_cast<int64_t>(y0) * width;
        const uint8_t* row1 = in + static_cast<int64_t>(y1) * width;
        double* blend = rowBlend.data();
        const double upper = 1 - dy;
        int x = vector ? blendRowsAvx2(row0, row1, width, upper, dy, blend) : 0;
        for (; x < width; ++x) blend[x] = row0[x] * upper + row1[x] * dy;
        uint8_t* o = out + static_cast<int64_t>(i) * outWidth;
        int j = vector ? mixColumnsAvx2(blend, columns, outWidth, o) : 0;
        for (; j < outWidth; ++j) {
            const double v =
                columns.w0[j] * blend[columns.x0[j]] + columns.w1[j] * blend[columns.x1[j]];
            const int t = static_cast<int>(v);
            o[j] = static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
        }
    }
    return 0;
}

int resizedSize(int width, int height, int perMille, int* outWidth, int* outHeight) {
    if (width < 1 || height < 1 || perMille < 1) return 3;
    const double f = 1000.0 / perMille;
    const double w = std::ceil(width * f);
    const double h = std::ceil(height * f);
    constexpr double maxSide = std::numeric_limits<int>::max();
    if (w > maxSide || h > maxSide) return 4;
    const int64_t newWidth = static_cast<int64_t>(w);
    const int64_t newHeight = static_cast<int64_t>(h);
    if (newWidth > std::numeric_limits<int64_t>::max() / newHeight) return 4;
    *outWidth = static_cast<int>(newWidth);
    *outHeight = static_cast<int>(newHeight);
    return 0;
}

int imageResize(const uint8_t* in, int width, int height, int perMille, uint8_t** out,
                int* outWidth, int* outHeight) {
    return vexel::guardExport(4, 5, [&] {
        if (!in || !out || !outWidth || !outHeight) return 1;
        int w = 0, h = 0;
        if (const int result = resizedSize(width, height, perMille, &w, &h); result != 0) {
            return result;
        }
        const int64_t newWidth = w;
        const int64_t newHeight = h;
        MallocBuffer result = mallocBuffer(newWidth * newHeight);
        if (!result) return 4;
        if (bilinearResample(in, width, height, result.get(), static_cast<int>(newWidth),
                             static_cast<int>(newHeight)) != 0) {
            return 5;
        }
        *out = result.release();
        *outWidth = static_cast<int>(newWidth);
        *outHeight = static_cast<int>(newHeight);
        return 0;
    });
}

int imageResizeRGB(const uint8_t* in, int bytesPerRow, int height, int perMille, uint8_t** out,
                   int* outBytesPerRow, int* outHeight) {
    if (!in || !out || !outBytesPerRow || !outHeight) return 1;
    if (bytesPerRow % 3 != 0) return 2;
    const int width = bytesPerRow / 3;
    const int64_t pixels = static_cast<int64_t>(width) * (height > 0 ? height : 0);
    if (pixels > std::numeric_limits<int>::max()) return 3;
    std::vector<uint8_t> planes[3];
    try {
        for (auto& plane : planes) plane.resize(pixels);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    if (splitPlanes(in, static_cast<int>(pixels), planes[0].data(), planes[1].data(),
                    planes[2].data()) != 0) {
        return 4;
    }
    MallocBuffer resized[3];
    int newWidth = 0, newHeight = 0;
    for (int k = 0; k < 3; ++k) {
        uint8_t* plane = nullptr;
        if (imageResize(planes[k].data(), width, height, perMille, &plane, &newWidth, &newHeight) !=
            0) {
            return 3;
        }
        resized[k].reset(plane);
    }
    const int64_t newPixels = static_cast<int64_t>(newWidth) * newHeight;
    if (newPixels > std::numeric_limits<int>::max() / 3) return 4;
    MallocBuffer result = mallocBuffer(3 * newPixels);
    if (!result) return 4;
    if (mergePlanes(resized[0].get(), resized[1].get(), resized[2].get(),
                    static_cast<int>(newPixels), result.get()) != 0) {
        return 3;
    }
    *out = result.release();
    *outBytesPerRow = 3 * newWidth;
    *outHeight = newHeight;
    return 0;
}

}  // namespace vexel

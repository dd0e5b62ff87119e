#include "image_resample.h"

#include <cstddef>

#include "parallel.h"

namespace vexel {
namespace {

template <int F>
int blockReduction(const uint8_t* in, int height, int width, uint8_t* out) {
    if (!in) return 1;
    if (!out) return 2;
    if (height < 2 || width < 2) return 3;
    const int outHeight = height / F;
    const int outWidth = width / F;
    parallelFor(outHeight, [&](int64_t r) {
        uint8_t* outRow = out + r * outWidth;
        const uint8_t* block = in + r * F * static_cast<int64_t>(width);
        for (int c = 0; c < outWidth; ++c) {
            unsigned sum = 0;
            for (int i = 0; i < F; ++i) {
                const uint8_t* p = block + i * static_cast<int64_t>(width) + c * F;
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
    if (!in) return 1;
    if (!out) return 2;
    if (height < 2 || width < 2) return 3;
    const int64_t outWidth = 2 * static_cast<int64_t>(width);
    parallelFor(height, [&](int64_t r) {
        const uint8_t* inRow = in + r * width;
        uint8_t* top = out + 2 * r * outWidth;
        uint8_t* bottom = top + outWidth;
        for (int c = 0; c < width; ++c) {
            top[2 * c] = top[2 * c + 1] = bottom[2 * c] = bottom[2 * c + 1] = inRow[c];
        }
    });
    return 0;
}

// Even output rows and columns take the input pixels, the others the truncated means of
// their two or four input neighbours; the last column and row repeat the ones before them.
int bilinearDouble(const uint8_t* in, int height, int width, uint8_t* out) {
    if (!in) return 1;
    if (!out) return 2;
    if (height < 2 || width < 2) return 3;
    const int64_t outWidth = 2 * static_cast<int64_t>(width);
    const int64_t outHeight = 2 * static_cast<int64_t>(height);
    parallelFor(outHeight - 1, [&](int64_t row) {
        const int64_t r = row / 2;
        const uint8_t* a = in + r * width;
        uint8_t* o = out + row * outWidth;
        if (row % 2 == 0) {
            for (int c = 0; c < width - 1; ++c) {
                o[2 * c] = a[c];
                o[2 * c + 1] = static_cast<uint8_t>((a[c] + a[c + 1]) / 2);
            }
        } else {
            const uint8_t* b = a + width;
            for (int c = 0; c < width - 1; ++c) {
                o[2 * c] = static_cast<uint8_t>((a[c] + b[c]) / 2);
                o[2 * c + 1] = static_cast<uint8_t>((a[c] + a[c + 1] + b[c] + b[c + 1]) / 4);
            }
            o[outWidth - 2] = static_cast<uint8_t>((a[width - 1] + b[width - 1]) / 2);
        }
        if (row % 2 == 0) o[outWidth - 2] = a[width - 1];
        o[outWidth - 1] = o[outWidth - 2];
    });
    const uint8_t* beforeLast = out + (outHeight - 2) * outWidth;
    uint8_t* last = out + (outHeight - 1) * outWidth;
    for (int64_t c = 0; c < outWidth; ++c) last[c] = beforeLast[c];
    return 0;
}

}  // namespace vexel

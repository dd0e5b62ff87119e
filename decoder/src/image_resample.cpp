#include "image_resample.h"

#include <algorithm>
#include <cstddef>

#include "export_guard.h"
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
    parallelFor(outHeight, int64_t{width} * F, [&](int64_t r) {
        const int64_t stride = width;  // local copies: byte stores may alias the captured ones
        const int columns = outWidth;
        uint8_t* outRow = out + r * columns;
        const uint8_t* block = in + r * F * stride;
        for (int c = 0; c < columns; ++c) {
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

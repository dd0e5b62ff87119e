#include "image_filters.h"

#include <cstddef>
#include <new>
#include <vector>

#include "export_guard.h"
#include "kept_scratch.h"
#include "parallel.h"

namespace vexel {
namespace {

uint8_t clampToByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

int kernelConvolution(const uint8_t* in, uint8_t* out, int height, int width, const uint8_t* kernel,
                      int k, int divisor, int offset, int autoDivisor) {
    return vexel::guardExport(2, 2, [&] {
        if (!in || !out || !kernel) return 1;
        if (k < 1) return 3;
        std::vector<int64_t> weights;
        try {
            weights.resize(static_cast<size_t>(k) * k);
        } catch (const std::bad_alloc&) {
            return 2;
        }
        int64_t weightSum = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            weights[i] = static_cast<int64_t>(kernel[i]) + offset;
            weightSum += weights[i];
        }
        int64_t d = autoDivisor ? weightSum : divisor;
        if (d == 0) d = 1;
        // The anchor is one pixel below and right of the centre for odd k.
        const int anchor = (k + 1) / 2;
        for (int r = 0; r < height - k; ++r) {
            uint8_t* o = out + static_cast<int64_t>(r + anchor) * width + anchor;
            for (int c = 0; c < width - k; ++c) {
                int64_t s = 0;
                for (int i = 0; i < k; ++i) {
                    const uint8_t* p = in + static_cast<int64_t>(r + i) * width + c;
                    const int64_t* w = weights.data() + static_cast<int64_t>(i) * k;
                    for (int j = 0; j < k; ++j) s += p[j] * w[j];
                }
                o[c] = clampToByte(s / d);
            }
        }
        return 0;
    });
}

// 33 c - 2 (sum3 - c) - (sum5 - sum3) = 35 c - sum3 - sum5, with sum3 and sum5 the sums of the
// 3x3 and 5x5 blocks centred on c.
int sharpen5x5(const uint8_t* in, uint8_t* out, int width, int height) {
    if (!in || !out) return 1;
    parallelFor(height > 4 ? height - 4 : 0, 4 * int64_t{width}, [&](int64_t i) {
        const int w = width;  // a local copy: byte stores may alias the captured one
        const int64_t y = i + 2;
        const uint8_t* r0 = in + (y - 2) * w;
        const uint8_t* r1 = r0 + w;
        const uint8_t* r2 = r1 + w;
        const uint8_t* r3 = r2 + w;
        const uint8_t* r4 = r3 + w;
        uint8_t* o = out + y * w;
        for (int x = 2; x < w - 2; ++x) {
            const int inner1 = r1[x - 1] + r1[x] + r1[x + 1];
            const int inner2 = r2[x - 1] + r2[x] + r2[x + 1];
            const int inner3 = r3[x - 1] + r3[x] + r3[x + 1];
            const int sum3 = inner1 + inner2 + inner3;
            const int sum5 = sum3 + r0[x - 2] + r0[x - 1] + r0[x] + r0[x + 1] + r0[x + 2] +
                             r4[x - 2] + r4[x - 1] + r4[x] + r4[x + 1] + r4[x + 2] + r1[x - 2] +
                             r1[x + 2] + r2[x - 2] + r2[x + 2] + r3[x - 2] + r3[x + 2];
            const int v = 35 * r2[x] - sum3 - sum5;
            o[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    });
    return 0;
}

int smoothAverage(const uint8_t* in, uint8_t* out, int width, int height) {
    if (!in || !out) return 1;
    parallelFor(height > 2 ? height - 2 : 0, 2 * int64_t{width}, [&](int64_t i) {
        const int w = width;  // a local copy: byte stores may alias the captured one
        const int64_t y = i + 1;
        const uint8_t* r0 = in + (y - 1) * w;
        const uint8_t* r1 = r0 + w;
        const uint8_t* r2 = r1 + w;
        uint8_t* o = out + y * w;
        for (int x = 1; x < w - 1; ++x) {
            const int sum = r0[x - 1] + r0[x] + r0[x + 1] + r1[x - 1] + r1[x] + r1[x + 1] +
                            r2[x - 1] + r2[x] + r2[x + 1];
            const int v = sum / 5;
            o[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    });
    return 0;
}

// The vertical sums (at most 17 x 255) fit 16 bits. Their scratch is the thread's kept one and
// is not cleared: the vertical pass writes every element that the horizontal pass reads.
int blurSeparable(const uint8_t* in, uint8_t* out, int width, int height) {
    if (!in || !out) return 1;
    if (height < 5 || width < 1) return 0;
    thread_local std::vector<uint16_t> kept;
    const size_t count = static_cast<size_t>(height) * static_cast<size_t>(width);
    try {
        if (kept.size() < count) kept.resize(count);
    } catch (const std::bad_alloc&) {
        kept = {};
        return 1;
    }
    const ScratchRelease<uint16_t> release(kept);
    uint16_t* scratch = kept.data();
    parallelFor(height - 4, width, [&](int64_t i) {
        const int64_t w = width;  // a local copy: byte stores may alias the captured one
        const int64_t y = i + 2;
        const uint8_t* p = in + y * w;
        uint16_t* t = scratch + y * w;
        for (int64_t x = 0; x < w; ++x) {
            t[x] = static_cast<uint16_t>(p[x - 2 * w] + 4 * p[x - w] + 7 * p[x] + 4 * p[x + w] +
                                         p[x + 2 * w]);
        }
    });
    parallelFor(height - 4, width, [&](int64_t i) {
        const int64_t w = width;  // a local copy: byte stores may alias the captured one
        const int64_t y = i + 2;
        const uint16_t* t = scratch + y * w;
        uint8_t* o = out + y * w;
        for (int64_t x = 2; x < w - 2; ++x) {
            const int v = (t[x - 2] + 4 * t[x - 1] + 7 * t[x] + 4 * t[x + 1] + t[x + 2]) / 256;
            o[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    });
    return 0;
}

}  // namespace vexel

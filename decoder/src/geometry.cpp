/*
 * Moves the pixels of byte images without changing their values: rectangles are cut out, whole
 * images turned or reversed, and smaller images laid into a canvas. Both crops share one routine
 * and differ only in bytes per pixel. A quarter turn goes through a scratch copy, while a half
 * turn and a reversal onto the same buffer swap bytes in place. No state is kept between calls.
 */
#include "geometry.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "parallel_runs.h"

namespace vexel {
namespace {

// The larger corner is exclusive but must still lie inside the image: x corners 7 and 2 in a width
// of 10 copy columns 2 to 6. Equal corners on either axis copy nothing and still give 0.
int cropPixels(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
               uint8_t* out, int bytesPerPixel) {
    if (!image || !out) return 1;
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int top = std::min(y0, y1), bottom = std::max(y0, y1);
    if (left < 0 || top < 0 || right >= width || bottom >= height) return 3;
    if (right - left >= width || bottom - top >= height) return 2;
    const size_t rowBytes = static_cast<size_t>(right - left) * bytesPerPixel;
    // 64-bit offsets keep y * stride from overflowing int on large images.
    const int64_t stride = static_cast<int64_t>(width) * bytesPerPixel;
    for (int y = top; y < bottom; ++y) {
        std::memcpy(out, image + y * stride + static_cast<int64_t>(left) * bytesPerPixel, rowBytes);
        out += rowBytes;
    }
    return 0;
}

}  // namespace

int rotateImage(uint8_t* image, int rows, int columns, int angle) {
    if (!image) return 1;
    if (angle == 0 || angle == 360 || angle == -360) return 0;
    if (angle != 90 && angle != 180 && angle != 270) return 2;
    const int64_t R = rows > 0 ? rows : 0;
    const int64_t C = columns > 0 ? columns : 0;
    if (angle == 180) {
        // Reversing all the bytes flips the row order and the column order at once, which is a
        // half turn.
        std::reverse(image, image + R * C);
        return 0;
    }
    std::vector<uint8_t> turned;
    try {
        turned.resize(R * C);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    // The result has C rows of R pixels.
    for (int64_t j = 0; j < C; ++j) {
        uint8_t* o = turned.data() + j * R;
        for (int64_t i = 0; i < R; ++i) {
            // With 2 rows of 3 columns, the first result row takes bytes 2 and 5 for 90, and bytes
            // 3 and 0 for 270.
            o[i] = angle == 90 ? image[i * C + (C - 1 - j)] : image[(R - 1 - i) * C + j];
        }
    }
    std::copy(turned.begin(), turned.end(), image);
    return 0;
}

int imageMirror(const uint8_t* in, uint8_t* out, int length) {
    if (!in || !out) return -1;
    if (length < 1) return 2;
    const int64_t last = length - 1;
    if (in == out) {
        // Each pair is swapped once, so runs never touch the same byte; for length 5, 0 swaps with
        // 4, 1 with 3, and 2 stays.
        parallelForRuns(length / 2, [&](int64_t begin, int64_t end) {
            uint8_t* const p = out;
            const int64_t top = last;
            for (int64_t i = begin; i < end; ++i) std::swap(p[i], p[top - i]);
        });
    } else {
        parallelForRuns(length, [&](int64_t begin, int64_t end) {
            const uint8_t* const source = in;
            uint8_t* const target = out + last;
            for (int64_t i = begin; i < end; ++i) target[-i] = source[i];
        });
    }
    return 0;
}

int cropGray(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
             uint8_t* out) {
    return cropPixels(image, width, height, x0, y0, x1, y1, out, 1);
}

int cropRGB(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
            uint8_t* out) {
    return cropPixels(image, width, height, x0, y0, x1, y1, out, 3);
}

void pasteIntoCanvas(const uint8_t* image, int width, int height, uint8_t* canvas, int canvasWidth,
                     int xOffset, int yOffset) {
    // A negative width would turn into a huge size_t in memcpy.
    if (width <= 0) return;
    parallelFor(height, width, [&](int64_t r) {
        std::memcpy(canvas + (yOffset + r) * canvasWidth + xOffset, image + r * width, width);
    });
}

}  // namespace vexel

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "colour_planes.h"
#include "export_guard.h"
#include "image_resample.h"
#include "malloc_buffer.h"

namespace vexel {

int bilinearResample(const uint8_t* in, int width, int height, uint8_t* out, int outWidth,
                     int outHeight) {
    if (!in || !out) return 1;
    if (width < 1 || height < 1 || outWidth < 1 || outHeight < 1) return 3;
    // The step divides by the output size, not the output size minus one: the last output
    // pixel falls short of the last input pixel.
    const double xStep = static_cast<double>(width - 1) / outWidth;
    const double yStep = static_cast<double>(height - 1) / outHeight;
    // The column terms are the same on every row: worked out once, with the same arithmetic.
    struct Column {
        int x0, x1;
        double dx;
    };
    std::vector<Column> columns;
    // The blend of the two input rows, once per input column: each is shared by the output
    // columns beside it, and the sums are the same as blending them pixel by pixel.
    std::vector<double> rowBlend;
    try {
        columns.resize(static_cast<size_t>(outWidth));
        rowBlend.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    for (int j = 0; j < outWidth; ++j) {
        const double fx = j * xStep;
        const int x0 = static_cast<int>(fx);
        columns[static_cast<size_t>(j)] = {x0, x0 + 1 < width ? x0 + 1 : x0, fx - x0};
    }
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
        for (int x = 0; x < width; ++x) blend[x] = row0[x] * upper + row1[x] * dy;
        uint8_t* o = out + static_cast<int64_t>(i) * outWidth;
        const Column* column = columns.data();
        for (int j = 0; j < outWidth; ++j) {
            const double dx = column[j].dx;
            const double v = (1 - dx) * blend[column[j].x0] + dx * blend[column[j].x1];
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

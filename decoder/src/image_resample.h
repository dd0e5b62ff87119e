// Resampling of grey images: block reductions, doublings and bilinear resizing.
// Sizes are (height, width) for the reductions and doublings, (width, height) for the resizes.
#pragma once

#include <cstdint>

namespace vexel {

// out holds floor(h/f) x floor(w/f) block means (truncated); rows and columns beyond the
// last whole block are ignored. 1 in null, 2 out null, 3 h or w < 2, 0 done.
int halfResolution(const uint8_t* in, int height, int width, uint8_t* out);
int thirdResolution(const uint8_t* in, int height, int width, uint8_t* out);
int quarterResolution(const uint8_t* in, int height, int width, uint8_t* out);

// out holds 2h x 2w. 1 in null, 2 out null, 3 h or w < 2, 0 done.
int pixelDouble(const uint8_t* in, int height, int width, uint8_t* out);
int bilinearDouble(const uint8_t* in, int height, int width, uint8_t* out);

// out (outHeight x outWidth, a different buffer from in).
// 1 a pointer null, 3 a size < 1, 0 done.
int bilinearResample(const uint8_t* in, int width, int height, uint8_t* out, int outWidth,
                     int outHeight);

// The sizes imageResize gives: ceil(size * 1000 / perMille). 3 width, height or perMille < 1,
// 4 a result too large to address, 0 done.
int resizedSize(int width, int height, int perMille, int* outWidth, int* outHeight);

// Allocates *out with malloc (the caller frees it): sizes ceil(size * 1000 / perMille).
// 1 in or an out pointer null, 3 width, height or perMille < 1, 4 no memory (or a result
// too large to address), 5 resampling failed, 0 done.
int imageResize(const uint8_t* in, int width, int height, int perMille, uint8_t** out,
                int* outWidth, int* outHeight);

// The same for an RGB image, plane by plane; *out is allocated with malloc.
// 1 a pointer null, 2 bytes per row not a multiple of 3, 3 a plane could not be allocated,
// resized or merged, 4 splitting failed or no memory for the result, 0 done.
int imageResizeRGB(const uint8_t* in, int bytesPerRow, int height, int perMille, uint8_t** out,
                   int* outBytesPerRow, int* outHeight);

}  // namespace vexel

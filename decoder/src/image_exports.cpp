// The exported image routines: thin shells over the routines inside the library.
#include <cstdint>

#include "colour_levels.h"
#include "export_guard.h"
#include "geometry.h"
#include "grey_levels.h"
#include "image_filters.h"
#include "image_resample.h"
#include "vexeldec.h"

extern "C" {

// Gives the library's image routines C linkage, each call running inside guardExport so that an
// exception ends as a status code. The two numbers passed to the guard are the codes for failed
// memory and for other exceptions; where they are equal, the caller can't tell the two apart. Most
// exports hand their arguments straight on, but two take one buffer holding input and output back
// to back and work out the addresses first.
int pixelDouble(const uint8_t* in, int height, int width, uint8_t* out) {
    return vexel::guardExport(3, 3, [&] { return vexel::pixelDouble(in, height, width, out); });
}

int bilinearDouble(const uint8_t* in, int height, int width, uint8_t* out) {
    return vexel::guardExport(3, 3, [&] { return vexel::bilinearDouble(in, height, width, out); });
}

int ZJ_bilinearDouble(int height, int width, uint8_t* buffer) {
    return vexel::guardExport(3, 3, [&] {
        if (!buffer) return -1;
        // Sizes below 2 skip the offset below, so a negative product can't put the output before
        // the buffer.
        if (height < 2 || width < 2) return vexel::bilinearDouble(buffer, height, width, buffer);
        // The result follows the source directly: for 3 x 4 pixels it starts at byte 12.
        return vexel::bilinearDouble(buffer, height, width,
                                     buffer + static_cast<int64_t>(height) * width);
    });
}

int imageResize(const uint8_t* in, int width, int height, int perMille, uint8_t** out,
                int* outWidth, int* outHeight) {
    return vexel::guardExport(4, 5, [&] {
        return vexel::imageResize(in, width, height, perMille, out, outWidth, outHeight);
    });
}

int kernelConvolution(const uint8_t* in, uint8_t* out, int height, int width, const uint8_t* kernel,
                      int k, int divisor, int offset, int autoDivisor) {
    return vexel::guardExport(2, 2, [&] {
        return vexel::kernelConvolution(in, out, height, width, kernel, k, divisor, offset,
                                        autoDivisor);
    });
}

// The buffer holds the k x k kernel, the image, then the result. With k = 3 and 10 x 20 pixels,
// the image starts at byte 9 and the result at byte 209.
int ZJ_KernelConv(int k, int height, int width, int divisor, int offset, uint8_t* buffer) {
    return vexel::guardExport(2, 2, [&] {
        if (!buffer) return 1;
        // Checked before k is squared, since -3 would otherwise pass as 9 kernel bytes.
        if (k < 1) return 3;
        const uint8_t* kernel = buffer;
        const uint8_t* in = kernel + static_cast<int64_t>(k) * k;
        // Two negative sizes would multiply to a positive count, so they count as no pixels.
        const int64_t pixels = height > 0 && width > 0 ? static_cast<int64_t>(height) * width : 0;
        uint8_t* out = buffer + static_cast<int64_t>(k) * k + pixels;
        return vexel::kernelConvolution(in, out, height, width, kernel, k, divisor, offset, 0);
    });
}

int ZJ_GrayAutoLevels(const uint8_t* in, int length, uint8_t* out) {
    return vexel::guardExport(4, 5, [&] { return vexel::grayAutoLevels(in, length, out); });
}

int ZJ_RGBImageFilter(uint8_t* rgb, int count) {
    return vexel::guardExport(2, 4, [&] { return vexel::rgbImageFilter(rgb, count); });
}

// A result of 2 can also come from imageMirror itself, for a length below 1.
int ZJ_imageMirror(const uint8_t* in, uint8_t* out, int length) {
    return vexel::guardExport(2, 2, [&] { return vexel::imageMirror(in, out, length); });
}

int ZJ_imageRotate(void) {
    return vexel::guardExport(0, 0, [&] { return 0; });
}

}  // extern "C"

/*
 * libvexeldec: the symbol decoder library.
 *
 * Plain C functions. Status results are 0 for success; other codes are per function.
 * Conventions a caller must respect:
 *  - Grey images are 8 bits a pixel, row-major, stride = width. RGB images are R,G,B
 *    bytes, stride = 3 * width. A "length" of a per-pixel routine counts pixels.
 *  - Every buffer is allocated by the caller and sized beforehand; the library writes only
 *    into buffers it is given (imageResize alone allocates, and hands its result over).
 *  - No function is re-entrant: calls are made one at a time.
 */
#ifndef VEXELDEC_H
#define VEXELDEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEXELDEC_API __attribute__((visibility("default")))

/* ---- Library frame ---- */

/* ---- Reed-Solomon decoding ---- */

/* ---- Checksums and decompression ---- */

/* ---- Image primitives ---- */

/* Grey images of height x width. out receives 2*height x 2*width pixels: every pixel copied
 * four times, or (bilinearDouble) the truncated means of neighbours between the originals.
 * 1 in null, 2 out null, 3 height or width < 2, 0 done. */
VEXELDEC_API int pixelDouble(const uint8_t* in, int height, int width, uint8_t* out);
VEXELDEC_API int bilinearDouble(const uint8_t* in, int height, int width, uint8_t* out);

/* bilinearDouble on one buffer: height*width input bytes followed by 4*height*width output
 * bytes. -1 buffer null, else as bilinearDouble. */
VEXELDEC_API int ZJ_bilinearDouble(int height, int width, uint8_t* buffer);

/* Bilinear resize of a grey image (note: width before height) to ceil(size * 1000 / perMille)
 * in each direction: perMille 500 doubles, 2000 halves. *out receives a new image allocated
 * with malloc that the caller owns and frees with free(). 1 in, out, outWidth or outHeight
 * null, 3 width, height or perMille < 1, 4 no memory or a result too large, 5 resampling
 * failed, 0 done. */
VEXELDEC_API int imageResize(const uint8_t* in, int width, int height, int perMille,
                             uint8_t** out, int* outWidth, int* outHeight);

/* Convolution of a grey image (height x width) with a k x k kernel of bytes, each weight being
 * kernel[i] + offset. With autoDivisor non-zero the weight sum is the divisor; a divisor of 0
 * becomes 1. The window whose top-left pixel is (r, c), r < height - k, c < width - k, gives
 * out(r + (k + 1) / 2, c + (k + 1) / 2), truncated toward zero and limited to 0 ... 255; other
 * pixels of out (height x width, not in) are left alone.
 * 1 in, out or kernel null, 2 no memory, 3 k < 1, 0 done. */
VEXELDEC_API int kernelConvolution(const uint8_t* in, uint8_t* out, int height, int width,
                                   const uint8_t* kernel, int k, int divisor, int offset,
                                   int autoDivisor);

/* kernelConvolution with autoDivisor 0 on one buffer: k*k kernel bytes, height*width input
 * bytes and height*width output bytes back to back. 1 buffer null, else as kernelConvolution. */
VEXELDEC_API int ZJ_KernelConv(int k, int height, int width, int divisor, int offset,
                               uint8_t* buffer);

/* ---- Grey levels, histograms and gamma ---- */

/* out (length bytes) = in stretched so that the darkest 0.5 % and the brightest 1 % of the
 * pixels reach the ends; in is unchanged. 1 in or out null, 3 length < 9, 4 no memory,
 * 5 levelling failed, 0 done. */
VEXELDEC_API int ZJ_GrayAutoLevels(const uint8_t* in, int length, uint8_t* out);

/* Levels each channel of an RGB image of count pixels (3*count bytes) in place, clipping
 * 0.1 % dark and 10 % bright. 1 image null, 2 count <= 0, 3 levelling failed, 0 done. */
VEXELDEC_API int ZJ_RGBImageFilter(uint8_t* rgb, int count);

/* ---- Image geometry and colour planes ---- */

/* out[length - 1 - i] = in[i] (a grey image turned by 180 degrees); in and out may be the same
 * buffer. -1 in or out null, 2 length < 1, 0 done. */
VEXELDEC_API int ZJ_imageMirror(const uint8_t* in, uint8_t* out, int length);

/* Does nothing. Always 0. */
VEXELDEC_API int ZJ_imageRotate(void);

/* ---- Module sampling ---- */

/* ---- Generated-image decoder ---- */

/* ---- Template correlation and symbol search ---- */

/* ---- Tag location ---- */

/* ---- Marker location and rectification ---- */

/* ---- Colour classification ---- */

/* ---- Pre-decode entry points ---- */

#ifdef __cplusplus
}
#endif

#endif /* VEXELDEC_H */

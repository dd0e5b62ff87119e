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

/* ---- Grey levels, histograms and gamma ---- */

/* ---- Image geometry and colour planes ---- */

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

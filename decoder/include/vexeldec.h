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

/* Copies the version text "0.7.11.0-VC9" with its terminating NUL (13 bytes) into out; give
 * at least 25 bytes. Nothing happens for a null out. */
VEXELDEC_API void GetVexelDecVersion(char* out);

/* Creates or truncates the file path and writes length bytes of data to it, unchanged (a
 * length of 0 or below gives an empty file). Returns 1 path null, 2 data null, 3 the file
 * cannot be opened, 0 done; a failed or short write is not reported. */
VEXELDEC_API int WriteRawGrayImage(const char* path, const uint8_t* data, int length);

/* ---- Reed-Solomon decoding ---- */

/* Reed-Solomon over GF(256) with the field polynomial 0x11D, generator roots alpha^1 ..
 * alpha^nParity, alpha = 2. A codeword is n bytes (1 <= n <= 255): n - nParity data bytes,
 * then nParity parity bytes; its first byte is the highest power. */

/* Gathers codewords of n bytes from a byte-interleaved stream: with count = total / n,
 * out[i*n + j] = in[i + j*count] for every codeword i < count and byte j < n. The last
 * total - count*n bytes are ignored; out must hold count*n bytes.
 * Returns 1 when in or out is null or n is 0, 0 otherwise. */
VEXELDEC_API int ECCDeInterleave(const uint8_t* in, int total, int n, uint8_t* out);

/* Corrects the inLen / n whole codewords of n bytes that follow each other in in (trailing
 * bytes are ignored) and writes the n - nParity data bytes of each to out, which must hold
 * (inLen / n) * (n - nParity) bytes. *outLen receives that count minus padBytes, the filler
 * bytes at the end of the last block (still written, not counted). With useErasures
 * non-zero, erasureMap (inLen bytes, parallel to in) marks unreliable bytes by non-zero
 * values. Requires 0 <= nParity <= 127, nParity < n, 0 <= padBytes < n <= inLen.
 * Returns 0 every codeword decoded; 1 in, out or outLen null, or useErasures set with
 * erasureMap null; 2 no memory; 3 sizes outside the rules above; 4 a codeword is
 * uncorrectable: *outLen is set and out holds the data of the codewords before it.
 * Nothing is written on 1, 2 and 3. */
VEXELDEC_API int ECCDecode(const uint8_t* in, int inLen, int padBytes, uint8_t n, uint8_t nParity,
                           uint8_t useErasures, const uint8_t* erasureMap, uint8_t* out,
                           int* outLen);

/* ---- Checksums and decompression ---- */

/* CRC-16 (reflected polynomial 0x8408, initial value 0xFFFF, no final XOR) of length bytes,
 * in the low 16 bits. A null in or length <= 0 gives 0xFFFF. */
VEXELDEC_API int CRC16(const uint8_t* in, int length);

/* The CRC-32 of zlib and PNG of length bytes, its 32 bits returned as an int. A null in or
 * length <= 0 gives 0. */
VEXELDEC_API int CRC32(const uint8_t* in, int length);

/* The three decompressors take (in, inLength, out, outCapacity, outLength): inLength bytes of
 * payload are expanded into out, which holds outCapacity bytes, and *outLength receives the
 * number of bytes produced. Out's content is undefined after a failure.
 *
 * An LZMA payload is a 9-byte header (properties byte below 225, dictionary size exactly
 * 0x100000 as 4 bytes little-endian, unpacked size as 4 bytes little-endian, not 0) followed
 * by a raw LZMA stream. lzmaUncompress returns -1 a pointer null; 3 inLength < 9 or
 * outCapacity < 0; 2 unpacked size 0; 4 unpacked size above outCapacity (*outLength = that
 * size, INT_MAX for sizes of 2^31 and above); 5 properties byte invalid; 6 dictionary size
 * not 0x100000; 1 corrupt or truncated data (*outLength = 0); 0 decoded. */
VEXELDEC_API int lzmaUncompress(const uint8_t* in, int inLength, uint8_t* out, int outCapacity,
                                int* outLength);

/* A zlib stream (header, deflate data, Adler-32). The inflated size must be strictly below
 * outCapacity, and inLength at most 64 MiB (67,108,864). Returns -1 a pointer null; 3
 * inLength < 0 or outCapacity < inLength; 0 with *outLength = 0 for inLength 0; 1 zlib
 * cannot start; 3 inLength above 64 MiB; 2 corrupt or truncated stream; 4 the output does
 * not fit; 0 inflated. Results 2, 3 and 4 after zlib has started set *outLength to 0. */
VEXELDEC_API int zlibUncompress(const uint8_t* in, int inLength, uint8_t* out, int outCapacity,
                                int* outLength);

/* An LZMA payload as above, anything else as a zlib stream. Requires outCapacity >= inLength.
 * Returns -1 a pointer null; 3 inLength < 0 or outCapacity < inLength; 0 decoded (inLength 0
 * gives 0 bytes); 4 LZMA failure; 5 zlib failure; 6 out too small (*outLength = the unpacked
 * size of an LZMA payload, 0 for zlib: retry with a larger buffer); 2 format test failed. */
VEXELDEC_API int autoUncompress(const uint8_t* in, int inLength, uint8_t* out, int outCapacity,
                                int* outLength);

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
 * pixels reach the ends; in is unchanged. 1 in or out null, 3 length < 9, 5 levelling failed
 * (out untouched), 0 done. */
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

/* Templates: lastTemplate + 1 templates of 12 x 12 grey bytes, template i from byte 144 * i;
 * the centre templates have the same layout. A template is compared with `rows` image rows
 * (12 or 16), and rows past the twelfth are read from the bytes that follow it, so the template
 * bank and the centre bank must carry that padding: at least 144 * lastTemplate + 12 * rows
 * bytes each (48 bytes after the last template for 16 rows).
 * Images: width (the row stride) before height, unlike the other whole-image functions. */

/* Best template for the module near (x, y) in a grey image of stride x height: every window of
 * rows x 12 pixels whose top-left corner is within radius of (max(x, radius), max(y, radius))
 * and that lies inside the image, compared with every template by the sum of squared
 * differences. flags bit 0 adds the centre templates' points at rows and columns 2, 3, 6, 7
 * (only their non-zero points unless bit 1 is set). The first best candidate in the order dy,
 * dx, template wins. Note the argument order: y before x.
 * -1 a pointer null; 1 radius below 0 or lastTemplate below 0; 2 x or y below 0, or no window
 * fits; 0 with the template index and the window's top-left corner written. */
VEXELDEC_API int ZJ_ValutaSimbolo(int* outTemplate, int* outX, int* outY, int flags, int rows,
                                  int lastTemplate, int radius, int y, int x, int stride,
                                  int height, const uint8_t* grey, const uint8_t* templates,
                                  const uint8_t* centres);

/* Samples the body of a rectified symbol (grey, width x height; rgb the same picture in colour,
 * read only for code types 7 and 8): (lastLine + 1) lines of (lastColumn + 1) modules between
 * the markers TL, TR and BL, one value byte per module into out, line by line. Sizes are in
 * units: unitsPerModule, headerUnits, sideUnits and marginUnits; templateRows, lastTemplate and
 * radius as for ZJ_ValutaSimbolo. maxX and maxY bound the forward predictions; anchorX and
 * anchorY are the first header symbol of the top pass (flags bit 2 places the first row without
 * it). *lastIndex receives the index of the last module written; positions, when not null,
 * receives x and y of every module (2 ints each). out holds (lastLine + 1) x (lastColumn + 1)
 * bytes.
 * -1 grey, templates, centres, out or lastIndex null, or rgb null for code types 7 and 8;
 * 2 TL.x = TR.x; 1 lastColumn or lastLine below 1, lastColumn above 4094, codeType above 8,
 * maxX or maxY not above templateRows, no template, or an empty symbol; 100 a module matched
 * no window; 101 a colour cell could not be cropped; 102 no colour index; 0 done. */
VEXELDEC_API int ZJ_DecodeBodyToStream(
    const uint8_t* grey, const uint8_t* rgb, int width, int height, int lastColumn, int lastLine,
    const uint8_t* templates, const uint8_t* centres, int unitsPerModule, int headerUnits,
    int flags, int templateRows, int lastTemplate, int radius, int sideUnits, int marginUnits,
    int topLeftX, int topLeftY, int topRightX, int topRightY, int bottomLeftX, int bottomLeftY,
    int maxX, int maxY, int anchorX, int anchorY, int codeType, uint8_t* out, int* lastIndex,
    int* positions);

/* ---- Generated-image decoder ---- */

/* Decodes a clean generated stamp picture (note: width before height): grey (type 0, one byte a
 * pixel) or RGB (type 1); type 2 returns 0 at once and writes nothing. The picture is cropped to
 * its pixels darker than 10 (for RGB judged on G); the 8 x 8 corner finders, the row of 96 header
 * cells (4 x 4 pixels) and the body cells (3 x 3, or 4 x 4 for code type 2) are matched exactly.
 * The header must carry header type 6 or 7; the blocks are corrected one by one, header type 7
 * checks the CRC-16 of every block and the CRC-32 in front of the payload; a compressed payload
 * is expanded. On 0, out holds *outLength payload bytes (at most outCapacity) and the customer
 * and application codes are written. For the colour code types the colour reference of the
 * library is left holding the ideal colours.
 * -1 picture, out or an output pointer null; 3 width or height below 28, outCapacity below 1,
 * or type above 2; 8 the expanded payload is larger than 250 times the payload; 2 any other
 * failure (no symbol, a header refused or too large for the picture, a body that does not
 * decode, or a payload longer than outCapacity). */
VEXELDEC_API int SynthDecodeVexel(const uint8_t* picture, int width, int height, uint8_t type,
                                  uint8_t* out, int outCapacity, int* outLength,
                                  int* outCustomerCode, uint8_t* outApplicationCode, int debug);

/* ---- Template correlation and symbol search ---- */

/* Finds an n x n template (n >= 2) in a grey image of height x width by normalised
 * cross-correlation. The score of a window is ncc * 127.37 + 146 clamped to 0 ... 255; the
 * highest level above 226 is accepted when fewer than 6 pixels hold it, or fewer than 21 when it
 * is above 235. Then *outPeak is that level and (*outX, *outY) the last pixel in raster order
 * holding it: the top-left corner of the matching window of 2 * (n / 2) pixels. *outPeak is 0
 * unless the result is 0; outX, outY and outPeak must be valid pointers.
 * 0 found; 1 not found (*outX = *outY = 0 when the top level was too crowded); -1 grey or tmpl
 * null; -2 n below 2, height or width < n, or both < n + 1; -3 no memory; 5 the correlation failed;
 * -5 the histogram failed. With debug non-zero the image, the template and the scores are
 * written as raw files in the current directory. */
VEXELDEC_API int ZJ_findSymbol(const uint8_t* grey, int height, int width, const uint8_t* tmpl,
                               int n, int* outX, int* outY, uint8_t* outPeak, int debug);

/* ---- Tag location ---- */

/* Finds the tag of a stamp (the rectangle marked by four corner rings) in a picture of
 * height x width pixels: mode 2 an RGB image (only G is read), any other mode a grey image;
 * mode + 20 accepts no tag. The search runs at half, two-thirds, quarter, third and full
 * resolution in this order. On 0: *outSampling is 2 (half), 4 (quarter), 3 (third) or 1
 * (two-thirds or full); *outAngle the slope of the tag's top edge in radians, positive when its
 * right end is lower; left, top, right, bottom the box of the four corners with a 10-pixel
 * margin, in the picture's pixels. All six outputs are 0 unless the result is 0; all must be
 * valid pointers.
 * 0 found; -1 grey null; -3 height or width < 8; 1 no memory, or the green channel, the grey
 * stretch or the two-thirds resize failed; 2 a reduction failed; 20 not found; another code is
 * the failure of the last full-resolution attempt. With debug non-zero the reduced images, each
 * attempt's input and its scores are written as raw files in the current directory. */
VEXELDEC_API int ZJ_FindTag(const uint8_t* grey, int height, int width, int mode, int debug,
                            int* outSampling, float* outAngle, int* left, int* top, int* right,
                            int* bottom);

/* ---- Marker location and rectification ---- */

/* Finds the four corner markers of a symbol in a picture cropped to its tag (height rows of
 * width pixels), turns the symbol upright, brings it to its nominal scale and writes the
 * doubled, enhanced symbol image to outImg.
 *  - mode: 1 grey (height x width bytes), 2 RGB (height x width pixels of R, G, B); + 10
 *    relaxes the corner checks and skips the scale measurement, + 20 relaxes the corner checks
 *    and keeps the measurement; with either a failing fine search keeps the coarse markers.
 *  - markerType: 1 L-shaped corner marks, 2 rings.
 *  - outImg: at least (2 * height + 48) x (2 * width + 48) bytes for grey, three times that
 *    for RGB (then it receives the calibrated colour image). outColour: required for RGB, the
 *    same size as outImg; it receives the saturated colour image before the plane enhancement.
 *  - Outputs: *outRows x *outCols the output image (pixels); then x and y (x the column) of
 *    the top-left, top-right, bottom-right and bottom-left markers in it; *outAmbiguity the
 *    orientation code of the last attempt (0 settled, 1 more than two crosses, 2 guessed
 *    between 0 and 180 degrees, 3 no cross); *outScale the symbol scale in per mille (written
 *    unless the retries end early with 8, 11 or 12). All output pointers are required.
 * Returns 0 found; -1 outImg or another output null; -2 img null; -4 height or bytes per row
 * 20 or less, or mode or marker type unknown; -5 an RGB plane step or the colour calibration
 * failed; -6 / -7 / -10 no memory or a reduction or the two-thirds resize failed; -8 RGB
 * without outColour; 1 inversion failed; 2 no markers at any resolution; 3 orientation failed;
 * 4 a rotation failed; 5 the enhancement failed; 6 a marker lies outside the output image
 * (outputs written); 8 the symbol is too small (scale below 940 per mille) or a colour plane
 * resize failed; 9 the scale resize failed; 11 no memory; 12 the fine search failed or a retry
 * resize failed; 13 the fine search failed again after the two-thirds retry. */
VEXELDEC_API int ZJ_ImageProcessFindMarkers(int height, int width, int mode, int markerType,
                                            int debug, const uint8_t* img, uint8_t* outImg,
                                            uint8_t* outColour, int* outRows, int* outCols,
                                            int* topLeftX, int* topLeftY, int* topRightX,
                                            int* topRightY, int* bottomRightX, int* bottomRightY,
                                            int* bottomLeftX, int* bottomLeftY,
                                            uint8_t* outAmbiguity, int* outScale);

/* ---- Colour classification ---- */

/* Colour class of an RGB patch of width x height pixels (note: width before height) against
 * the reference colours of the last calibration: the most frequent class among its coloured
 * pixels, 3 ... 6 a reference colour, 8 none. 0 with *outClass set; 1 rgb or outClass null or
 * a size not positive; 2 the colour conversion failed; 3 no memory. */
VEXELDEC_API int GetImageColorCMYK(const uint8_t* rgb, int width, int height, uint8_t* outClass);

/* Colour index of one module cell (RGB, width x height pixels) for code type 7 (index 0 ... 3)
 * or 8 (the class 3 ... 6). -1 rgbCell or outIndex null; 1 width or height below 2, or another
 * code type; 3 no colour found (*outIndex unchanged); 0 done. */
VEXELDEC_API int ZJ_GetSymbolColorIndex(const uint8_t* rgbCell, int width, int height,
                                        uint8_t codeType, uint8_t* outIndex);

/* ---- Pre-decode entry points ---- */

/* Tag search, crop and marker search in one call on a grey picture of height x width. The
 * picture is searched for a tag (ZJ_FindTag on a copy levelled to 10 ... 245); when one is found
 * at half, third or quarter resolution the marker search (ZJ_ImageProcessFindMarkers, grey,
 * markerType 1 or 2) runs on the tag's box, when none is found on the whole picture. outGrey
 * receives the doubled symbol image, at most (2 h + 48) x (2 w + 48) bytes for the h x w image
 * searched; outColour is passed on to the marker search. *outSampling is set to 0 first, then to
 * the tag's sampling code (2 half, 3 third, 4 quarter), or 2 when the whole picture was
 * searched. reserved is not read.
 * -1 grey, outGrey or an output pointer null; -3 height or width below 8; 1 no memory; 200 the
 * tag was found only at two-thirds or full resolution; 100 no memory for the crop; 101 the crop
 * failed; 102 no memory for the marker search; 2 the marker search failed; 0 done, with
 * *outRows x *outCols bytes in outGrey and the four markers (x, y in that image) written. */
VEXELDEC_API int ZJ_PreDecode(const uint8_t* grey, int height, int width, int reserved,
                              int markerType, int debug, int* outSampling, int* topLeftX,
                              int* topLeftY, int* topRightX, int* topRightY, int* bottomRightX,
                              int* bottomRightY, int* bottomLeftX, int* bottomLeftY,
                              uint8_t* outGrey, uint8_t* outColour, int* outRows, int* outCols);

/* Marker search of a picture that shows one ring-marked symbol near a known nominal size: at
 * nominal size the symbol is 2.5 x sizeParam pixels wide and its markers lie 2 x sizeParam
 * apart. img is height x width pixels: mode 1 grey, mode 2 RGB (then outColour is required and
 * receives the saturated colour image, outImg the calibrated one). A picture above 1.5 times the
 * nominal width is first shrunk; a symbol touching the edge is searched again on a frame of its
 * brightest frequent level; a failure is retried on the picture resized to two-thirds. outImg:
 * at least (2 h + 48) x (2 w + 48) pixels of the picture's kind. reserved is not read.
 * -8 a mode other than 1 without outColour; 8 sizeParam below 1 or the picture narrower than 0.7
 * times nominal; -1 outImg or an output pointer null; -2 img null; -4 height or bytes per row 20
 * or less, or a mode other than 1 and 2; 11 no memory; 12 the first resize failed or no fine
 * marker found; 2 the two-thirds resize failed or no markers found; otherwise the result of the
 * marker search (3 orientation, 4 rotation, 5 enhancement, 6 a marker outside the output image,
 * with the outputs written, 9 the scale resize, -5 a colour step); 0 done, with *outRows x
 * *outCols pixels in outImg and the four markers (x, y in that image) written. */
VEXELDEC_API int ZJ_SimplePreDecode(int height, int width, int reserved, int sizeParam, int mode,
                                    int debug, const uint8_t* img, uint8_t* outImg,
                                    uint8_t* outColour, int* outRows, int* outCols, int* topLeftX,
                                    int* topLeftY, int* topRightX, int* topRightY,
                                    int* bottomRightX, int* bottomRightY, int* bottomLeftX,
                                    int* bottomLeftY);

#ifdef __cplusplus
}
#endif

#endif /* VEXELDEC_H */

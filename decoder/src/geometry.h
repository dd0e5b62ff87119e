// Quarter turns, reversal, crops and pastes of images.
#pragma once

#include <cstdint>

namespace vexel {

// Turns a grey image of rows x columns in place by 90 (counter-clockwise: the rightmost
// column becomes the top row), 180 or 270 (clockwise) degrees; after 90 or 270 the image
// has columns rows. 0 for 0, 360 and -360 (nothing changes), 1 image null, 2 any other
// angle, 3 no memory, 0 turned.
int rotateImage(uint8_t* image, int rows, int columns, int angle);

// out[length - 1 - i] = in[i]; in and out may be the same buffer.
// -1 in or out null, 2 length < 1, 0 done.
int imageMirror(const uint8_t* in, uint8_t* out, int length);

// Copies the half-open rectangle [min x, max x) x [min y, max y) row by row into out; the
// corners may come in either order. 1 image or out null, 3 a coordinate below 0 or max x >=
// width or max y >= height, 2 the rectangle as wide or as tall as the image, 0 done.
int cropGray(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
             uint8_t* out);
int cropRGB(const uint8_t* image, int width, int height, int x0, int y0, int x1, int y1,
            uint8_t* out);

// Copies each row of the image into the canvas at (xOffset, yOffset + row). The caller makes
// sure the image fits inside the canvas.
void pasteIntoCanvas(const uint8_t* image, int width, int height, uint8_t* canvas, int canvasWidth,
                     int xOffset, int yOffset);

}  // namespace vexel

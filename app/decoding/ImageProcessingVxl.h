// Narrowing a picture of a scanned or photographed stamp down to its tag, and the grey image of
// each attempt: the library finds the corner markers in the cut picture and hands back the
// rectified symbol image, which becomes GrayMatrix with its corners and marker box.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "GlobalDefinitions.h"
#include "vexel/bitmap/Bitmap.h"

namespace vexel::decoding {

// The library's tag search and marker search, argument for argument.
using TagFinder = int (*)(const uint8_t* grey, int height, int width, int mode, int debug,
                          int* outSampling, float* outAngle, int* left, int* top, int* right,
                          int* bottom);
using MarkerFinder = int (*)(int height, int width, int mode, int markerType, int debug,
                             const uint8_t* img, uint8_t* outImg, uint8_t* outColour, int* outRows,
                             int* outCols, int* topLeftX, int* topLeftY, int* topRightX,
                             int* topRightY, int* bottomRightX, int* bottomRightY, int* bottomLeftX,
                             int* bottomLeftY, uint8_t* outAmbiguity, int* outScale);

// Replace the searches the routines below call (the library's unless a test installs others).
void SetTagFinder(TagFinder finder);
void SetMarkerFinder(MarkerFinder finder);

// Frame added on every side of the picture before the tag search.
inline constexpr int kTagSearchFrame = 10;

// Pads Picture with a white frame, converts it to 32 bits per pixel and searches it for a tag
// with the grey conversion Mode. Returns the search's code: on 0 Picture is replaced by the tag
// rectangle (Left, Top)-(Right, Bottom) of the padded picture; otherwise it stays padded.
int FindTagAndCrop(uint8_t Mode, platform::Bitmap& Picture, int& Sampling, float& Angle, int& Left,
                   int& Top, int& Right, int& Bottom);

// FindTagAndCrop on a picture the caller keeps: on 0 Cut is the tag rectangle, as FindTagAndCrop
// leaves it; otherwise Cut is left as it was (the padded picture is not built).
int FindTagAndCut(uint8_t Mode, const platform::Bitmap& Image, platform::Bitmap& Cut, int& Sampling,
                  float& Angle, int& Left, int& Top, int& Right, int& Bottom);

// Converts Picture (to 32 bits per pixel, in place) to grey with Mode and asks the marker search
// for the rectified symbol image: on success Grey, GrayWidth, GrayHeight, the markers, corners
// and MarkerBox are set and the result is 1, with LastError empty; on failure 0 and the reason
// in LastError.
int AdjustGray(uint8_t Mode, platform::Bitmap& Picture, matrix_byte& Grey);

// The marker search's answer for one grey mode on one picture. The header and the body stage
// both start from grey mode 0 on the same cut picture; the body stage takes the answer the
// header stage got instead of searching again. The caller clears it when the picture changes.
struct MarkerSearchMemo {
    bool valid = false;
    uint8_t mode = 0;
    std::vector<uint8_t> image;  // the symbol image, rows x columns from its start
    int rows = 0;
    int columns = 0;
    IntPoint tl, tr, br, bl;
    uint8_t ambiguity = 0;
    int32_t scale = 0;
};

// AdjustGray that answers from Memo when it holds Mode (the same results, the search not run
// again) and otherwise keeps its successful search there. Memo is not used while debug files
// are saved.
int AdjustGray(uint8_t Mode, platform::Bitmap& Picture, matrix_byte& Grey, MarkerSearchMemo* Memo);

// The failure text of an error raised inside the marker search.
std::string LibraryErrorText(const std::exception* error);

// Turns the Height x Width grey image by 180 degrees in place, with the corners, the markers and
// MarkerBox.
void ImgP_RibaltaImmagineMB(matrix_byte& Grey, int Height, int Width);

// Turns the picture by 180 degrees; it is left at 32 bits per pixel.
void ImgP_RibaltaImmagine(platform::Bitmap& Picture);

}  // namespace vexel::decoding

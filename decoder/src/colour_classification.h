// Colour index of a module: its pixels in hue, saturation and lightness against the nine
// reference colours of the last calibration.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace vexel {

// Class of a pixel that matched no reference colour, and of a patch with no coloured pixel.
inline constexpr uint8_t kNoColourClass = 8;

HslColour rgbToHsl(uint8_t r, uint8_t g, uint8_t b);

// 0 done, 1 a pointer null or count not positive.
int rgbBufferToHsl(int count, const uint8_t* rgb, HslColour* hsl);

// False for a pixel pale enough to be paper: saturation below 0.6 and lightness within 0.3 of
// the paper entry's.
bool isChromatic(const HslColour& pixel, const HslColour& paper);

// The reference entry 3 ... 6 within the lightness and saturation tolerances and nearest in hue
// (entry 6, the black, wins whenever it is within tolerance); kNoColourClass otherwise.
uint8_t classifyHueMode7(const HslColour& pixel, const std::array<HslColour, 9>& reference);
uint8_t classifyHueMode8(const HslColour& pixel, const std::array<HslColour, 9>& reference);

// The most frequent class of the coloured pixels of a width x height RGB patch (the lower class
// on a tie), kNoColourClass when none is coloured.
// 0 done, 1 rgb null or a size not positive, 2 the conversion failed, 3 no memory.
int getImageColorCMYK(const uint8_t* rgb, int width, int height, uint8_t* outClass);
int getImageColorIndex8(int height, const uint8_t* rgb, int width, uint8_t* outClass);

// Index of a cell for the colour code types: 7 the index 0 ... 3 of its class, 8 the class.
// -1 rgbCell or outIndex null, 1 width or height below 2 or another code type, 3 no colour
// found (outIndex unchanged), 0 done.
int getSymbolColorIndex(const uint8_t* rgbCell, int width, int height, uint8_t codeType,
                        uint8_t* outIndex);

}  // namespace vexel

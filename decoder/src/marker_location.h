// Finding the four corner markers of a symbol cropped to its tag, turning it upright, bringing
// it to its nominal scale and handing back the doubled, enhanced symbol image.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "marker_set.h"

namespace vexel {

struct MarkerSearchRequest {
    int rows = 0;
    int bytesPerRow = 0;  // the width for grey, three times the width for RGB
    int mode = 1;         // 1 grey, 2 RGB
    int markerType = 2;   // 1 L-shaped corner marks, 2 rings
    int flag = 0;         // restriction flag 0, 1 or 2
    int debug = 0;
    const uint8_t* image = nullptr;
    uint8_t* outImage = nullptr;   // at least (2 rows + 48) x (2 width + 48) pixels
    uint8_t* outColour = nullptr;  // RGB only, as large as outImage
};

struct MarkerSearchResult {
    int rows = 0;  // of the output image
    int cols = 0;
    MarkerSet markers{};
    // The markers were found on the half-resolution copy of the picture as passed, where a
    // symbol at its nominal scale is found.
    bool atHalfResolution = false;
};

// One run of the search (the results of ZJ_ImageProcessFindMarkers). The scale value and the
// resolution code keep their values unless the run measures a scale (scale) or finds its
// markers at quarter resolution (resolution code 4). The ambiguity is set on entry to 0.
int findMarkers(const MarkerSearchRequest& request, MarkerSearchResult* result, int* scale,
                int* resolutionCode, uint8_t* ambiguity);

// The search with its retries: a frame of paper added around a symbol touching the edge, a
// resize of a symbol found at quarter resolution whose scale was too small, and a two-thirds
// resize when the fine search failed without a measured scale, or when a symbol found at half
// resolution showed neither an orientation cross nor a scale spacing (a symbol printed larger,
// whose quarter-resolution search missed it). *scale receives the symbol
// scale of the library when the run ends after the retries.
int findMarkersWithRetries(const MarkerSearchRequest& request, MarkerSearchResult* result,
                           uint8_t* ambiguity, int* scale);

// True when every marker lies inside an output image of rows x cols towards its outer edges.
bool markersInside(const MarkerSet& m, int rows, int cols);

// The colour planes (rows x cols, before the turn) turned like the grey image and resampled to
// exactly the output size, then calibrated; the calibrated colour image goes to outImage, the
// saturated one to outColour. 0, or 4 a turn failed, 8 a resample failed, 5 no memory,
// -5 merging or calibration failed.
int colourOutput(std::array<std::vector<uint8_t>, 3>& planes, int rows, int cols, int rotation,
                 int outRows, int outCols, const MarkerSet& markers,
                 const MarkerSearchRequest& req);

// Moves the markers with the turn of rotateImage applied to an image of width x height:
// 90 counter-clockwise, 180, 270 clockwise; the order stays top-left, top-right, bottom-right,
// bottom-left in the turned image.
void rotateMarkers(MarkerSet* markers, int rotation, int width, int height);

}  // namespace vexel

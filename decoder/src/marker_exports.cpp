// The exported marker search and colour classification: thin shells over the routines inside
// the library.
#include <cstdint>

#include "colour_classification.h"
#include "export_guard.h"
#include "marker_location.h"
#include "vexeldec.h"

extern "C" {

int ZJ_ImageProcessFindMarkers(int height, int width, int mode, int markerType, int debug,
                               const uint8_t* img, uint8_t* outImg, uint8_t* outColour,
                               int* outRows, int* outCols, int* topLeftX, int* topLeftY,
                               int* topRightX, int* topRightY, int* bottomRightX, int* bottomRightY,
                               int* bottomLeftX, int* bottomLeftY, uint8_t* outAmbiguity,
                               int* outScale) {
    return vexel::guardExport(11, 11, [&] {
        vexel::MarkerSearchRequest request;
        // Splits mode into a flag and a base mode: 12 gives flag 1 and mode 2, 23 gives flag 2 and
        // mode 3. The bounds are exclusive, so 10 stays flag 0 with mode 10, and 20 is flag 1 with
        // mode 10.
        request.flag = mode > 20 ? 2 : mode > 10 ? 1 : 0;
        request.mode = mode - 10 * request.flag;
        // Tested ahead of the other pointers, so a mode 2 request without outColour returns -8
        // even when outImg is null too.
        if (request.mode == 2 && !outColour) return -8;
        if (!outImg) return -1;
        if (!img) return -2;
        if (!outRows || !outCols || !topLeftX || !topLeftY || !topRightX || !topRightY ||
            !bottomRightX || !bottomRightY || !bottomLeftX || !bottomLeftY || !outAmbiguity ||
            !outScale) {
            return -1;
        }
        request.rows = height;
        request.bytesPerRow = request.mode == 2 ? 3 * width : width;
        if (request.mode == 2 && width > INT32_MAX / 3) return -4;
        request.markerType = markerType;
        request.debug = debug;
        request.image = img;
        request.outImage = outImg;
        request.outColour = outColour;

        vexel::MarkerSearchResult result;
        const int code = vexel::findMarkersWithRetries(request, &result, outAmbiguity, outScale);
        // Codes 0 and 6 both deliver the size and corners; after any other code those outputs keep
        // the caller's values. outAmbiguity and outScale are handed to the search itself, so this
        // test does not govern them.
        if (code == 0 || code == 6) {
            *outRows = result.rows;
            *outCols = result.cols;
            // The markers are indexed clockwise from the top left.
            const vexel::MarkerSet& m = result.markers;
            *topLeftX = m[0].x;
            *topLeftY = m[0].y;
            *topRightX = m[1].x;
            *topRightY = m[1].y;
            *bottomRightX = m[2].x;
            *bottomRightY = m[2].y;
            *bottomLeftX = m[3].x;
            *bottomLeftY = m[3].y;
        }
        return code;
    });
}

int GetImageColorCMYK(const uint8_t* rgb, int width, int height, uint8_t* outClass) {
    return vexel::guardExport(3, 2, [&] {
        // Only outClass is checked here; rgb and the sizes are passed on as given.
        if (!outClass) return 1;
        return vexel::getImageColorCMYK(rgb, width, height, outClass);
    });
}

int ZJ_GetSymbolColorIndex(const uint8_t* rgbCell, int width, int height, uint8_t codeType,
                           uint8_t* outIndex) {
    // No argument is checked here, and the routine's own code is returned unchanged.
    return vexel::guardExport(3, 3, [&] {
        return vexel::getSymbolColorIndex(rgbCell, width, height, codeType, outIndex);
    });
}

}  // extern "C"

// The exported symbol and tag searches: thin shells over the routines inside the library.
#include <cstdint>

#include "export_guard.h"
#include "symbol_search.h"
#include "tag_location.h"
#include "vexeldec.h"

extern "C" {

int ZJ_findSymbol(const uint8_t* grey, int height, int width, const uint8_t* tmpl, int n, int* outX,
                  int* outY, uint8_t* outPeak, int debug) {
    return vexel::guardExport(-3, 5, [&] {
        *outPeak = 0;
        // The size n moves from fifth place to first, and the two flags are fixed here, so callers
        // of the export cannot choose them.
        return vexel::findSymbol(n, grey, height, width, tmpl, false, true, outX, outY, outPeak,
                                 debug);
    });
}

int ZJ_FindTag(const uint8_t* grey, int height, int width, int mode, int debug, int* outSampling,
               float* outAngle, int* left, int* top, int* right, int* bottom) {
    // Every output is zeroed before the search, so a search that returns an error leaves zeros and
    // not the values of an earlier call.
    return vexel::guardExport(1, 1, [&] {
        *outSampling = 0;
        *outAngle = 0.0f;
        *left = *top = *right = *bottom = 0;
        vexel::TagLocation location;
        const int result = vexel::findTag(grey, height, width, mode, debug, &location);
        // The search fills a local location, which is copied out only on 0; a partly filled one
        // never reaches the caller.
        if (result != 0) return result;
        *outSampling = location.sampling;
        *outAngle = location.angle;
        *left = location.left;
        *top = location.top;
        *right = location.right;
        *bottom = location.bottom;
        return 0;
    });
}

}  // extern "C"

/*
 * Decides whether a pattern occurs distinctly in an image. Correlation gives a score image, its
 * histogram shows the highest occupied level, and the number of pixels on that level decides: a
 * few mean a distinct peak, many mean the score singles out no place. The image is scanned for the
 * position only after acceptance. With debug set, the inputs and the score image are also dumped
 * under a number from the shared library state.
 */
#include "symbol_search.h"

#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "correlation.h"
#include "debug_dump.h"
#include "histogram.h"
#include "library_state.h"

namespace vexel {
namespace {

void dumpAndAnnounce(const std::string& name, const uint8_t* data, int length) {
    // The flag is fixed at 1 because findSymbol has already tested debug.
    dumpGray(1, name, data, length);
    std::printf("\nScritta immagine di debug %s", name.c_str());
}

// The three files of one search share a number; the counter advances only after the last one.
void dumpSearch(const uint8_t* image, const uint8_t* tmpl, const uint8_t* correlation, int rows,
                int cols, int n) {
    int& counter = libraryState().debugFileCounter;
    std::fflush(stdout);
    dumpAndAnnounce(formatDumpName("c:\\findsymbol-image_%d-W%dxH%d.raw", counter, cols, rows),
                    image, rows * cols);
    dumpAndAnnounce(formatDumpName("c:\\findsymbol-symbol_%d-W%dxH%d.raw", counter, n, n), tmpl,
                    n * n);
    dumpAndAnnounce(
        formatDumpName("c:\\CrossCorrd_findsymbol-image_%d-W%dxH%d.raw", counter, cols, rows),
        correlation, rows * cols);
    std::fflush(stdout);
    ++counter;
}

}  // namespace

// *outPeak is written only on acceptance, and outX and outY are used only with wantPosition.
int findSymbol(int n, const uint8_t* image, int rows, int cols, const uint8_t* tmpl, bool relaxed,
               bool wantPosition, int* outX, int* outY, uint8_t* outPeak, int debug) {
    if (!image || !tmpl) return -1;
    if (n < 2) return -2;
    // At least one dimension must exceed n: for n = 10, 10 x 10 is refused and 10 x 11 accepted.
    if (rows < n || cols < n || (rows < n + 1 && cols < n + 1)) return -2;
    const int floor = relaxed ? 216 : 226;
    const int high = relaxed ? 225 : 235;

    // The product is passed on as an int below, so it must fit one.
    if (static_cast<int64_t>(rows) * cols > std::numeric_limits<int>::max()) return -3;
    std::vector<uint8_t> correlation;
    try {
        correlation.resize(static_cast<size_t>(rows) * cols);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (crossCorrelate(tmpl, image, correlation.data(), rows, cols, n) != 0) return 5;
    if (debug != 0) dumpSearch(image, tmpl, correlation.data(), rows, cols, n);

    Histogram histogram;
    if (histogram256(correlation.data(), rows * cols, &histogram) != 0) return -5;

    // The floor itself never counts: the walk stops there whether or not a pixel holds it, so the
    // lowest usable level is 227, or 217 when relaxed.
    int level = 255;
    while (level > floor && histogram[level] == 0) --level;
    if (level == floor) return 1;
    const uint32_t count = histogram[level];
    // Not relaxed, 15 pixels at level 240 pass because 240 is above 235; 15 at level 230 fail,
    // while 5 there pass.
    if (!(count < 6 || (count < 21 && level > high))) {
        if (wantPosition) *outX = *outY = 0;
        return 1;
    }

    *outPeak = static_cast<uint8_t>(level);
    if (wantPosition) {
        *outX = *outY = 0;
        // Runs to the end without a break, since a later match must replace an earlier one.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (correlation[static_cast<size_t>(r) * cols + c] == level) {
                    *outX = c;
                    *outY = r;
                }
            }
        }
    }
    return 0;
}

}  // namespace vexel

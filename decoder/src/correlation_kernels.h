// The inner loops of the correlation, one row of window positions at a time. Each has a plain
// loop and, on processors that have it, an AVX2 loop giving the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace vexel::kernels {

struct Run {
    int begin;  // first template column of the run
    int end;    // one past its last column
    int32_t weight;
};

// out[c] = sum over the runs of weight * (prefix[c + end] - prefix[c + begin]), c < count,
// modulo 2^32. Runs of equal weight should come together.
void runSums(const uint32_t* prefix, const Run* runs, int runCount, uint32_t* out, int count);

// prefix[j] = pixels[0] + ... + pixels[j - 1] for j = 0 .. width, and the same for the squares.
void rowPrefixes(const uint8_t* pixels, int width, uint32_t* prefix, uint32_t* prefixSquares);

// For one image row entering the windows in place of an older one: the old row's sums in
// pixelSums and squareSums (0 for none) are replaced by pixelSums[c] = prefix[c + width] -
// prefix[c] (and the same for the squares), and the window sums sum and squares updated.
void replaceRowSums(const uint32_t* prefix, const uint32_t* prefixSquares, int width,
                    uint32_t* pixelSums, uint32_t* squareSums, uint32_t* sum, uint32_t* squares,
                    int count);

// What the score of a window needs besides its own sums.
struct WindowConstants {
    uint32_t area;           // n * n, the divisor of the window mean
    uint32_t windowArea;     // w * w, the pixels of the window
    uint32_t baseMinusMean;  // the template level taken out of the rows, less the template mean
    uint32_t templateSum;    // sum of the centred template over the window
    int32_t st;              // sum of the squared centred template
    uint64_t divisionMagic;  // floor(2^32 / area) + 1: the vector loops divide by multiplying
    // When every window sum and 2 * sum - windowArea * mean fit in 16 bits: sum / area =
    // ((sum * shortMagic) >> 16) >> shortShift for every window sum, and the shared pass forms
    // the means and deviations in 16-bit lanes. 0: not so.
    uint32_t shortMagic;
    int shortShift;
};

WindowConstants windowConstants(uint32_t area, uint32_t windowArea, uint32_t baseMinusMean,
                                uint32_t templateSum, int32_t st);

// One row of window positions: terms[i] are the row terms of the window's rows (rowCount of
// them, summed), sum and squares its pixel sums.
struct WindowRow {
    const uint32_t* const* terms;
    int rowCount;
    const uint32_t* sum;
    const uint32_t* squares;
    int count;
};

// out[c] = the score byte of window c.
void rowScores(const WindowRow& row, const WindowConstants& k, uint8_t* out);

struct Candidate {
    int column;
    int32_t cross;
    int32_t deviation;
};

// Appends the windows of the row with cross > 0 and cross^2 >= keepFactor * deviation, with
// their sums, in order. The test runs in single precision: callers leave a margin.
void rowCandidates(const WindowRow& row, const WindowConstants& k, float keepFactor,
                   std::vector<Candidate>* candidates);

// sum over a w x w window of t * (p - mean), modulo 2^32: t row-major (levels -255 ... 255),
// the window's pixels from image with the given row stride, mean 0 ... 255.
int32_t windowDot(const int16_t* t, int w, const uint8_t* image, int stride, int mean);

// ncc = cross / sqrt(sw * st) (0 when cross is 0), byte = ncc * 127.37f + 146 clamped, truncated.
uint8_t scoreByte(int32_t cross, int32_t sw, int32_t st);

// The shared pass over several templates of few levels (correlation_shared.h): 16-bit pixel sums,
// which hold any run or window-row sum exactly, and 16-bit lanes for the sums over the runs.

// prefix[j] = (pixels[0] + ... + pixels[j - 1]) modulo 2^16, prefixSquares[j] as rowPrefixes,
// for j = 0 .. width.
void rowPrefixes16(const uint8_t* pixels, int width, uint16_t* prefix, uint32_t* prefixSquares);

struct Span {
    int begin;  // first column
    int end;    // one past the last
};

// out[c] = sum over the spans of prefix[c + end] - prefix[c + begin], modulo 2^16, for c < count,
// a multiple of 16.
void spanSums16(const uint16_t* prefix, const Span* spans, int spanCount, uint16_t* out, int count);

// replaceRowSums over a 16-bit pixel prefix, the row pixel sums kept in 16 bits; width at most
// 128, count a multiple of 16. The window sums before the change are read from sumBefore and squaresBefore,
// which may be sum and squares themselves.
void replaceRowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width,
                      uint16_t* pixelSums, uint32_t* squareSums, const uint32_t* sumBefore,
                      const uint32_t* squaresBefore, uint32_t* sum, uint32_t* squares, int count);

// The same with the window sums in 16 bits, modulo 2^16: exact where every window sum is below
// 2^16.
void replaceRowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width,
                      uint16_t* pixelSums, uint32_t* squareSums, const uint16_t* sumBefore,
                      const uint32_t* squaresBefore, uint16_t* sum, uint32_t* squares, int count);

struct Hit {
    int x;  // window column
    int y;  // window row
    int32_t cross;
    int32_t deviation;
    uint32_t sum;  // the window's pixel sum
};

// The templates of the shared pass have up to this many levels besides their base level.
inline constexpr int kMaxSpanLevels = 8;

// One level of such a template: its term rows, its weight (the level less the base level) and
// its pixels in the window.
struct SpanLevelRow {
    int terms;
    int32_t weight;
    int pixels;
};

// One template of few levels over one row of window positions: terms[i] + c holds, for the
// window at column c, the sum of its pixels under one level in one window row; the term rows
// come level by level, levels[l].terms of them for level l.
struct SpanFilterRow {
    const uint16_t* const* terms;
    int termCount;
    const SpanLevelRow* levels;
    int levelCount;
    WindowConstants constants;
    float keepFactor;
    std::vector<Hit>* hits;
};

// Working rows of spanRowHits, kept between calls.
struct SpanRowScratch {
    // The blocks of 16 windows with windows of more than one level, the first `kept` of blocks;
    // per window of the k-th of them, at 16 k on: m = sum / area, sum - m * windowArea, and the
    // deviation (in the order of the vector loops).
    std::vector<uint16_t> mean, remainder;
    std::vector<float> deviation;
    std::vector<int> blocks;
    int kept = 0;
};

// The pixel sums of a row of windows, per window column: 32 bits wide, or (narrow) 16 bits where
// every window sum fits them.
struct WindowSumRow {
    const uint32_t* wide = nullptr;
    const uint16_t* narrow = nullptr;
    uint32_t at(int c) const { return narrow ? narrow[c] : wide[c]; }
};

// Whether a row of windows of a template may come with narrow sums: its windows' mean and cross
// term are then formed in 16-bit lanes throughout.
bool narrowSumsHold(const WindowConstants& constants, const SpanLevelRow* levels, int levelCount);

// The sums of a square inside each window, for the test of templates that are one level on the
// frame around it: sum and squares per window column (readable as the window sums), pixels the
// frame's pixel count, limit the share of the window deviation the frame may hold times pixels.
// A window whose frame holds more, pixels * (frame squares) - (frame sum)^2 > limit * deviation
// in single precision, cannot reach the templates' level and is left out.
struct FrameSums {
    WindowSumRow sum;
    const uint32_t* squares;
    uint32_t pixels;
    float limit;
};

// Whether the frame test of spanRowHits is exact for a frame of that many pixels: its integer
// part, pixels * (frame squares) - (frame sum)^2, stays below 2^31.
bool frameTestHolds(uint32_t pixels);

// rowSums[c] = (prefix[c + width] - prefix[c]) modulo 2^16 and rowSquares[c] the same for the
// squares, c < count, a multiple of 16.
void rowSums16(const uint16_t* prefix, const uint32_t* prefixSquares, int width, uint16_t* rowSums,
               uint32_t* rowSquares, int count);

// sum[c] += entering[c] - leaving[c] and squares[c] the same, c < count, a multiple of 16; no
// leaving row when leaving is null.
void moveRowSums(const uint16_t* entering, const uint32_t* enteringSquares, const uint16_t* leaving,
                 const uint32_t* leavingSquares, uint32_t* sum, uint32_t* squares, int count);

// For the windows c < count of one window row (x0 + c, y) with pixel sums sum and square sums
// squares (readable up to count rounded up to 16): appends to each filter's hits the windows
// that rowCandidates keeps, in order. The filters share area, windowArea and divisionMagic, and
// their sums under each level stay below 2^16; with narrow sums, every filter is one that
// narrowSumsHold takes, and the row has no frame test of its own.
// With a frame, the windows its test leaves out may be left out (all of them on the plain
// loops, blocks of 16 where each is left out on the vector loops).
void spanRowHits(WindowSumRow sum, const uint32_t* squares, int count,
                 const SpanFilterRow* filters, int filterCount, int x0, int y,
                 SpanRowScratch* scratch, const FrameSums* frame = nullptr);

// spanRowHits in two steps, so that sums only some blocks need can be formed in between:
// spanRowWindows lists in scratch the blocks of 16 windows that the filters will read (the first
// scratch->kept of scratch->blocks, all of them on the plain loops); spanRowFilters, with the
// same arguments as spanRowHits, then appends the hits.
void spanRowWindows(WindowSumRow sum, const uint32_t* squares, int count,
                    const WindowConstants& constants, SpanRowScratch* scratch,
                    const FrameSums* frame);
void spanRowFilters(WindowSumRow sum, const uint32_t* squares, int count,
                    const SpanFilterRow* filters, int filterCount, int x0, int y,
                    SpanRowScratch* scratch, const FrameSums* frame);

// A run of pixels in one window row: columns [begin, end) of rows[row].
struct RowSpan {
    int row;
    int begin;
    int end;
};

// For each listed block b of 16 windows and each window c of it (16 b <= c < 16 b + 16):
// out[c] = the sum over the spans of rows[row][c + end] - rows[row][c + begin], modulo 2^16.
void blockSpanSums16(const uint16_t* const* rows, const RowSpan* spans, int spanCount,
                     const int* blocks, int blockCount, uint16_t* out);

// Whether the vector loops are in use.
bool vectorLoopsInUse();

// Tests run the plain loops on processors that have AVX2 too.
void useVectorLoops(bool enabled);

}  // namespace vexel::kernels

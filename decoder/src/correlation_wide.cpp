/*
 * Scores a square template against windows of a grey image by normalised correlation, one output
 * byte per window position. The template is centred once and prefix sums of the pixels and their
 * squares are built; each window then gets its deviation from table lookups and its cross sum
 * pixel by pixel, and scoreByte turns these into the byte.
 */
#include "correlation_wide.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "parallel.h"

namespace vexel {

namespace {

constexpr float kScoreGain = 127.37f;
constexpr double kScoreOffset = 146.0;

// A zero cross skips the division, which also covers a flat template or window, where st or sw is
// 0. The result is truncated: ncc 0 gives 146, -1 gives 18, and 1 gives 273.37, capped at 255.
uint8_t scoreByte(int64_t cross, int64_t sw, int64_t st) {
    double ncc = 0.0;
    if (cross != 0)
        ncc = static_cast<double>(cross) /
              std::sqrt(static_cast<double>(sw) * static_cast<double>(st));
    double s = ncc * kScoreGain + kScoreOffset;
    if (!(s >= 0.0)) s = 0.0;
    if (s > 255.0) s = 255.0;
    return static_cast<uint8_t>(s);
}

}  // namespace

int crossCorrelateWide(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                       int n) {
    // The window side is n rounded down to even: 183 gives 182, so the template's last row and
    // column count in meanT and st but not in the cross sum.
    const int w = 2 * (n / 2);
    const int64_t area = int64_t{n} * n;
    std::vector<int64_t> centred, prefix, squares;
    try {
        centred.resize(static_cast<size_t>(area));
        prefix.assign(static_cast<size_t>(rows + 1) * (cols + 1), 0);
        squares.assign(prefix.size(), 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Positions within w of the bottom or right edge are not scored below and keep this 0.
    std::memset(out, 0, static_cast<size_t>(rows) * cols);

    int64_t sum = 0;
    for (int64_t i = 0; i < area; ++i) sum += tmpl[i];
    // Integer division leaves a remainder, so the centred values need not sum to 0;
    // windowTemplateSum carries that into cross.
    const int64_t meanT = sum / area;
    int64_t st = 0;
    for (int64_t i = 0; i < area; ++i) {
        centred[i] = tmpl[i] - meanT;
        st += centred[i] * centred[i];
    }
    int64_t windowTemplateSum = 0;
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < w; ++j) windowTemplateSum += centred[static_cast<size_t>(i) * n + j];

    // Prefix sums of the pixels and their squares: entry (r, c) covers rows < r, columns < c.
    const int64_t stride = int64_t{cols} + 1;
    for (int r = 0; r < rows; ++r) {
        int64_t rowSum = 0, rowSquares = 0;
        for (int c = 0; c < cols; ++c) {
            const int64_t p = image[int64_t{r} * cols + c];
            rowSum += p;
            rowSquares += p * p;
            prefix[(r + 1) * stride + c + 1] = prefix[r * stride + c + 1] + rowSum;
            squares[(r + 1) * stride + c + 1] = squares[r * stride + c + 1] + rowSquares;
        }
    }
    auto box = [&](const std::vector<int64_t>& table, int r, int c) {
        return table[(r + w) * stride + c + w] - table[r * stride + c + w] -
               table[(r + w) * stride + c] + table[r * stride + c];
    };

    const int windowRows = rows - w, windowCols = cols - w;
    if (windowRows <= 0 || windowCols <= 0) return 0;
    parallelFor(windowRows, int64_t{windowCols} * w * w, [&](int64_t row) {
        const int r = static_cast<int>(row);
        for (int c = 0; c < windowCols; ++c) {
            const int64_t s = box(prefix, r, c);
            const int64_t q = box(squares, r, c);
            const int64_t meanW = s / area;
            int64_t weighted = 0;
            for (int i = 0; i < w; ++i) {
                const uint8_t* pixels = image + (int64_t{r} + i) * cols + c;
                const int64_t* t = centred.data() + static_cast<size_t>(i) * n;
                for (int j = 0; j < w; ++j) weighted += t[j] * pixels[j];
            }
            // This equals the sum of t * (pixel - meanW), and sw the sum of (pixel - meanW)
            // squared; both expansions hold for whatever integer meanW is.
            const int64_t cross = weighted - meanW * windowTemplateSum;
            const int64_t sw = q - 2 * meanW * s + int64_t{w} * w * meanW * meanW;
            out[int64_t{r} * cols + c] = scoreByte(cross, sw, st);
        }
    });
    return 0;
}

}  // namespace vexel

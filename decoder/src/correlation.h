// Normalised cross-correlation of a square template against a grey image, one score byte per
// window position. Every location step of the library reads its candidates off these bytes.
//
// Window: with h = n / 2 and w = 2h, the byte at (r, c) scores the w x w window whose top-left
// pixel is (r, c), for r < rows - w and c < cols - w; the last w rows and columns stay 0.
// Score: ncc * 127.37f + 146, clamped to 0 .. 255 and truncated; the means are truncated integer
// means over n * n pixels (also for odd n) and all sums are 32-bit, or 64-bit for templates
// above 181 (correlation_wide.h), where 32 bits no longer hold them.
#pragma once

#include <cstdint>
#include <vector>

namespace vexel {

// 0 done, 1 no working memory.
int crossCorrelateN(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                    int n);

// The same bytes as crossCorrelateN for their size.
int crossCorrelate10(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols);
int crossCorrelate12(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols);
int crossCorrelate14(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols);
int crossCorrelate16(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols);
int crossCorrelate40(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols);

// The fixed-size routine for n when there is one (10, 12, 14, 16, 40), else crossCorrelateN.
int crossCorrelate(const uint8_t* tmpl, const uint8_t* image, uint8_t* out, int rows, int cols,
                   int n);

struct ScorePeak {
    int x;  // column of the window's top-left pixel
    int y;  // its row
    uint8_t level;
};

// The windows whose score byte is minLevel (147 ... 255) or more, in raster order, with the
// bytes that crossCorrelateN gives them; the other windows are not scored in full.
// 0 done, 1 no working memory.
int correlationPeaks(const uint8_t* tmpl, const uint8_t* image, int rows, int cols, int n,
                     int minLevel, std::vector<ScorePeak>* peaks);

// One template of correlationPeaksMany and where its peaks go.
struct PeakRequest {
    const uint8_t* tmpl;
    int n;
    std::vector<ScorePeak>* peaks;
};

// correlationPeaks for several templates over one image; templates of a few levels (and the
// stand-ins of many-level ones) share one pass over the image. 0 done, 1 no working memory.
int correlationPeaksMany(const PeakRequest* requests, int count, const uint8_t* image, int rows,
                         int cols, int minLevel);

// The score byte of one window from its 32-bit sums: cross = sum t * (p - mean_w),
// sw = sum (p - mean_w)^2, st = sum (t - mean_t)^2.
uint8_t correlationScore(int32_t cross, int32_t sw, int32_t st);

}  // namespace vexel

// Tone operations on grey buffers (in place unless said otherwise). Lengths count pixels.
#pragma once

#include <array>
#include <cstdint>

namespace vexel {

using LookupTable = std::array<uint8_t, 256>;

// Replaces every byte v of the buffer by table[v].
void applyLookupTable(uint8_t* buffer, int length, const LookupTable& table);

// v = min(255, floor(max(0, v - lo) x factor x 245 / (hi - lo))); a factor below 0 counts
// as 1. 1 buffer null, 3 hi < lo + 1 or length < 2, 0 done.
int linearStretch(uint8_t* buffer, int length, uint8_t lo, uint8_t hi, float factor);

// Stretches so that the darkest dark% and the brightest bright% of the pixels fall at the ends.
// 1 buffer null, 2 a per cent >= 99.9, 4 histogram failed, 5 stretch failed,
// 0 done (also when both counts round down to 0 and nothing changes).
int grayImageClip(uint8_t* buffer, int length, float darkPercent, float brightPercent);

// Stretches between the first bins from each end that hold at least two pixels.
// 1 buffer null, 4 histogram failed, 5 stretch failed, 0 done.
int grayAutoStretch(uint8_t* buffer, int length);

// out = in stretched as grayAutoStretch stretches it; in is left unchanged. Results as
// grayAutoStretch's (1 in or out null); out is untouched when it fails.
int grayAutoStretchInto(const uint8_t* in, int length, uint8_t* out);

// out = in clipped by 0.5% dark and 1% bright; in is left unchanged.
// 1 in or out null, 3 length < 9, 5 levelling failed (out untouched), 0 done.
int grayAutoLevels(const uint8_t* in, int length, uint8_t* out);

// v = min(255, roundHalfUp(255 (v / 255)^(1 / gamma))), 0 and 255 fixed.
// 1 buffer null, 2 gamma <= 0.01, 0 done.
int gammaCorrect(uint8_t* buffer, int length, float gamma);

// v = 255 - v; with debug set the buffer is dumped before and after. 1 buffer null, 0 done.
int invertGray(int debug, uint8_t* buffer, int length);

// Limits every value to 10 ... 245. 1 buffer null, 0 done.
int clampGray10to245(uint8_t* buffer, int length);

// Values <= 10 become 0, values > 244 become 255. 1 buffer null, 3 length <= 0, 0 done.
int snapGrayExtremes(uint8_t* buffer, int length);

}  // namespace vexel

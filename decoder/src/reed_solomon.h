// The Reed-Solomon codeword decoder with erasures over GF(256).
//
// A codeword is n bytes (1 <= n <= 255); byte k is the coefficient of x^(n-1-k), so the
// "position" of byte k is n - 1 - k. The code has the roots alpha^1 .. alpha^p (p parity
// bytes, 0 <= p <= 127, p < n). The steps share the process-wide working state and
// overwrite it for every codeword, so calls are made one at a time.
#pragma once

#include <cstdint>
#include <span>

#include "reed_solomon_state.h"

namespace vexel {

ReedSolomonState& reedSolomonState();

// S_j = c(alpha^(j+1)) for j = 0 .. nParity-1, into the working state.
void rsSyndromes(std::span<const uint8_t> codeword, int nParity);

// How many of the syndromes of the last rsSyndromes call are non-zero.
int rsSyndromeWeight(int nParity);

// Corrects the codeword in place from the syndromes of the last rsSyndromes call on it;
// erasurePositions are positions (not byte offsets) known to be unreliable. Returns 0 when
// a correction was applied, 1 when the codeword is uncorrectable (more erasures than
// nParity, no error located, more than nParity located, or one outside the codeword).
// The caller checks the corrected codeword's syndromes again.
int rsDecodeCodeword(std::span<uint8_t> codeword, int nParity,
                     std::span<const int> erasurePositions);

}  // namespace vexel

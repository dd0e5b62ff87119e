// Working state of the Reed-Solomon codeword decoder, overwritten by every codeword.
#pragma once

#include <array>
#include <cstdint>

namespace vexel {

struct ReedSolomonState {
    static constexpr int kMaxParity = 127;
    static constexpr int kMaxPositions = 255;

    std::array<uint8_t, kMaxParity> syndromes{};      // S_0 .. S_(p-1)
    std::array<uint8_t, 2 * kMaxParity> locator{};    // Lambda, index = power of x
    std::array<uint8_t, 2 * kMaxParity> evaluator{};  // Omega, index = power of x
    std::array<int, kMaxPositions> erasures{};
    int erasureCount = 0;
    std::array<int, kMaxPositions> errors{};  // found by the Chien search, descending
    int errorCount = 0;
};

}  // namespace vexel

// Arithmetic in GF(2^8) built on x^8 + x^4 + x^3 + x^2 + 1 (0x11D) with alpha = 2.
#pragma once

#include <array>
#include <cstdint>

namespace vexel::gf256 {

struct Tables {
    // exp[i] = alpha^(i mod 255) for every index a sum of two logarithms can reach.
    std::array<uint8_t, 512> exp{};
    // log[alpha^i] = i; log[0] is 0, which makes inverse(0) come out as 1.
    std::array<uint8_t, 256> log{};
    // product[a][b] = a * b, so that multiplying by a fixed factor is one lookup.
    std::array<std::array<uint8_t, 256>, 256> product{};
};

constexpr Tables makeTables() {
    Tables t;
    int x = 1;
    for (int i = 0; i < 255; ++i) {
        t.exp[i] = static_cast<uint8_t>(x);
        t.log[x] = static_cast<uint8_t>(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) t.product[a][b] = t.exp[t.log[a] + t.log[b]];
    }
    return t;
}

// Not constexpr: the product table takes more evaluation steps than clang allows a constant
// expression by default. g++ still initialises it at compile time, clang when the library loads.
inline const Tables kTables = makeTables();

inline uint8_t multiply(uint8_t a, uint8_t b) { return kTables.product[a][b]; }

inline uint8_t inverse(uint8_t a) { return kTables.exp[255 - kTables.log[a]]; }

// alpha^e for 0 <= e < 512.
inline uint8_t alphaPower(int e) { return kTables.exp[e]; }

inline int logarithm(uint8_t a) { return kTables.log[a]; }

}  // namespace vexel::gf256

#include "reed_solomon.h"

#include <algorithm>

#include "gf256.h"
#include "library_state.h"

namespace vexel {

namespace {

using Polynomial = std::array<uint8_t, 2 * ReedSolomonState::kMaxParity>;

bool parityInRange(int nParity) { return nParity >= 0 && nParity <= ReedSolomonState::kMaxParity; }

// Gamma(x) = product over the erasures, in list order, of (1 + alpha^pos x), kept to 2p
// coefficients.
void rsErasureLocator(const ReedSolomonState& state, int nParity, Polynomial& gamma) {
    const int length = 2 * nParity;
    std::fill_n(gamma.begin(), length, 0);
    gamma[0] = 1;
    for (int e = 0; e < state.erasureCount; ++e) {
        const auto& times = gf256::kTables.product[gf256::alphaPower(state.erasures[e])];
        for (int i = length - 1; i >= 1; --i) gamma[i] ^= times[gamma[i - 1]];
    }
}

// Sum over i = 0 .. last of psi_i * S_(r-i).
uint8_t rsDiscrepancy(const ReedSolomonState& state, const Polynomial& psi, int last, int r) {
    uint8_t delta = 0;
    for (int i = 0; i <= last; ++i) delta ^= gf256::multiply(psi[i], state.syndromes[r - i]);
    return delta;
}

// Berlekamp-Massey started from the erasure locator; leaves Lambda in the state.
void rsBerlekampMassey(ReedSolomonState& state, int nParity) {
    const int length = 2 * nParity;
    Polynomial psi{}, next{}, correction{};
    rsErasureLocator(state, nParity, psi);
    correction[0] = 0;
    std::copy_n(psi.begin(), length - 1, correction.begin() + 1);  // x * Gamma

    int k = -1;
    int registerLength = state.erasureCount;  // L
    for (int r = state.erasureCount; r < nParity; ++r) {
        const uint8_t delta = rsDiscrepancy(state, psi, std::min(registerLength, r), r);
        if (delta != 0) {
            const auto& byDelta = gf256::kTables.product[delta];
            for (int i = 0; i < length; ++i) next[i] = psi[i] ^ byDelta[correction[i]];
            if (registerLength < r - k) {
                const int newLength = r - k;
                k = r - registerLength;
                const auto& byInverse = gf256::kTables.product[gf256::inverse(delta)];
                for (int i = 0; i < length; ++i) correction[i] = byInverse[psi[i]];
                registerLength = newLength;
            }
            std::copy_n(next.begin(), length, psi.begin());
        }
        std::copy_backward(correction.begin(), correction.begin() + length - 1,
                           correction.begin() + length);
        correction[0] = 0;
    }
    std::copy_n(psi.begin(), length, state.locator.begin());
}

// Omega = Lambda * S mod x^p; its coefficients p .. 2p-1 are 0.
void rsErrorEvaluator(ReedSolomonState& state, int nParity) {
    for (int i = 0; i < 2 * nParity; ++i) {
        uint8_t sum = 0;
        if (i < nParity) {
            for (int j = 0; j <= i; ++j) {
                sum ^= gf256::multiply(state.locator[j], state.syndromes[i - j]);
            }
        }
        state.evaluator[i] = sum;
    }
}

// Every r = 1 .. 255 with Lambda(alpha^r) = 0 (terms up to x^p) adds position 255 - r; the
// list runs from the highest position down.
void rsChienSearch(ReedSolomonState& state, int nParity) {
    int degree = nParity;
    while (degree > 0 && state.locator[degree] == 0) --degree;

    // Terms kept as logarithms of Lambda_i * alpha^(i*r); absent terms are skipped.
    std::array<int, ReedSolomonState::kMaxParity + 1> power{}, exponentStep{};
    int terms = 0;
    for (int i = 1; i <= degree; ++i) {
        if (state.locator[i] == 0) continue;
        power[terms] = gf256::logarithm(state.locator[i]);
        exponentStep[terms] = i % 255;
        ++terms;
    }
    const uint8_t constant = state.locator[0];

    // The roots of a shortened code lie at low positions, so the search starts at position 0
    // (r = 255) and walks r down; it stops once the degree's worth of roots is found, since
    // there can be no more.
    state.errorCount = 0;
    for (int position = 0; position < 255; ++position) {
        uint8_t sum = constant;
        for (int t = 0; t < terms; ++t) {
            sum ^= gf256::alphaPower(power[t]);
            int e = power[t] - exponentStep[t];
            if (e < 0) e += 255;
            power[t] = e;
        }
        if (sum != 0) continue;
        state.errors[state.errorCount++] = position;
        if (state.errorCount == degree) break;
    }
    std::reverse(state.errors.begin(), state.errors.begin() + state.errorCount);
}

int exponentProduct(int i, int j) { return (i * j) % 255; }

// S_first .. S_(first+Lanes-1) by Horner's rule from the first byte: s = s * alpha^(j+1) XOR b.
// The syndromes are evaluated side by side so that their lookups do not wait on each other.
template <int Lanes>
void hornerSyndromes(std::span<const uint8_t> codeword, int first, uint8_t* syndromes) {
    const uint8_t* byRoot[Lanes];
    uint8_t sum[Lanes];
    for (int k = 0; k < Lanes; ++k) {
        byRoot[k] = gf256::kTables.product[gf256::alphaPower(first + k + 1)].data();
        sum[k] = 0;
    }
    for (const uint8_t b : codeword) {
        for (int k = 0; k < Lanes; ++k) sum[k] = byRoot[k][sum[k]] ^ b;
    }
    for (int k = 0; k < Lanes; ++k) syndromes[first + k] = sum[k];
}

// Forney: magnitude Omega(X^-1) / Lambda'(X^-1) at every located position.
void rsCorrectErrors(const ReedSolomonState& state, int nParity, std::span<uint8_t> codeword) {
    const int n = static_cast<int>(codeword.size());
    for (int e = 0; e < state.errorCount; ++e) {
        const int position = state.errors[e];
        const int inverseLocator = 255 - position;
        uint8_t numerator = 0;
        for (int i = 0; i < 2 * nParity; ++i) {
            if (state.evaluator[i] == 0) continue;
            numerator ^= gf256::multiply(state.evaluator[i],
                                         gf256::alphaPower(exponentProduct(i, inverseLocator)));
        }
        uint8_t denominator = 0;
        for (int i = 1; i < 2 * nParity; i += 2) {
            if (state.locator[i] == 0) continue;
            denominator ^= gf256::multiply(
                state.locator[i], gf256::alphaPower(exponentProduct(i - 1, inverseLocator)));
        }
        codeword[n - 1 - position] ^= gf256::multiply(numerator, gf256::inverse(denominator));
    }
}

}  // namespace

ReedSolomonState& reedSolomonState() { return libraryState().reedSolomon; }

void rsSyndromes(std::span<const uint8_t> codeword, int nParity) {
    uint8_t* syndromes = reedSolomonState().syndromes.data();
    nParity = std::clamp(nParity, 0, ReedSolomonState::kMaxParity);
    int j = 0;
    for (; j + 8 <= nParity; j += 8) hornerSyndromes<8>(codeword, j, syndromes);
    if (j + 4 <= nParity) {
        hornerSyndromes<4>(codeword, j, syndromes);
        j += 4;
    }
    for (; j < nParity; ++j) hornerSyndromes<1>(codeword, j, syndromes);
}

int rsSyndromeWeight(int nParity) {
    const auto& syndromes = reedSolomonState().syndromes;
    nParity = std::clamp(nParity, 0, ReedSolomonState::kMaxParity);
    return static_cast<int>(std::count_if(syndromes.begin(), syndromes.begin() + nParity,
                                          [](uint8_t s) { return s != 0; }));
}

int rsDecodeCodeword(std::span<uint8_t> codeword, int nParity,
                     std::span<const int> erasurePositions) {
    const int n = static_cast<int>(codeword.size());
    if (!parityInRange(nParity) || nParity == 0) return 1;
    if (static_cast<int>(erasurePositions.size()) > nParity) return 1;
    for (const int position : erasurePositions) {
        if (position < 0 || position >= n) return 1;
    }

    auto& state = reedSolomonState();
    std::copy(erasurePositions.begin(), erasurePositions.end(), state.erasures.begin());
    state.erasureCount = static_cast<int>(erasurePositions.size());

    rsBerlekampMassey(state, nParity);
    rsErrorEvaluator(state, nParity);
    rsChienSearch(state, nParity);

    if (state.errorCount == 0 || state.errorCount > nParity) return 1;
    for (int e = 0; e < state.errorCount; ++e) {
        if (state.errors[e] >= n) return 1;
    }
    rsCorrectErrors(state, nParity, codeword);
    return 0;
}

}  // namespace vexel

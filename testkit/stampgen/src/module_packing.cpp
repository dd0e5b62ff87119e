/*
 * Cuts a coded byte stream into small module values, lowest bits first. Code type 6 handles each
 * byte alone with a parity bit; the other types load a whole group of bytes into one integer and
 * slice it. The module count and the packing use the same grouping, so they agree on the length.
 */
#include "module_packing.h"

#include <stdexcept>
#include <string>

namespace stampgen {

namespace {

struct Grouping {
    int bytes;
    int modules;
    int bits;
};

// Bytes times 8 equals modules times bits in every row, so a group leaves no bits over.
Grouping groupingFor(int codeType) {
    switch (codeType) {
        case 0:
        case 2:
            return {1, 4, 2};
        case 1:
        case 5:
            return {3, 8, 3};
        case 7:
            return {5, 8, 5};
        default:
            break;
    }
    throw std::invalid_argument("code type " + std::to_string(codeType) + " has no packing");
}

}  // namespace

int byteParity(uint8_t b) {
    int ones = 0;
    for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
    return ones & 1;
}

int modulesForStream(int bytes, int codeType) {
    if (codeType == 6) return 3 * bytes;
    const Grouping g = groupingFor(codeType);
    // A started group counts in full: 4 bytes of code type 1 need 2 groups, so 16 modules.
    return g.modules * ((bytes + g.bytes - 1) / g.bytes);
}

std::vector<uint8_t> packIntoModules(std::span<const uint8_t> stream, int codeType) {
    std::vector<uint8_t> modules;
    modules.reserve(modulesForStream(static_cast<int>(stream.size()), codeType));
    if (codeType == 6) {
        for (uint8_t b : stream) {
            // The parity becomes bit 8 and makes the number of ones even: 0x07 turns into 0x107
            // and gives modules 7, 0, 4.
            const unsigned nine = b | (byteParity(b) << 8);
            for (int p = 0; p < 3; ++p)
                modules.push_back(static_cast<uint8_t>((nine >> (3 * p)) & 7));
        }
        return modules;
    }
    const Grouping g = groupingFor(codeType);
    const unsigned mask = (1u << g.bits) - 1;
    for (size_t start = 0; start < stream.size(); start += g.bytes) {
        // Must hold 40 bits for code type 7. Bytes missing from the last group stay zero.
        uint64_t acc = 0;
        for (int k = 0; k < g.bytes && start + k < stream.size(); ++k)
            acc |= static_cast<uint64_t>(stream[start + k]) << (8 * k);
        for (int p = 0; p < g.modules; ++p)
            modules.push_back(static_cast<uint8_t>((acc >> (g.bits * p)) & mask));
    }
    return modules;
}

}  // namespace stampgen

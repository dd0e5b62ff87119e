// The module alphabets of the body, indexed by code type 0 ... 8.
#pragma once

#include <array>

namespace vexel {

struct ModuleAlphabet {
    int unitsPerModule;
    int bitsPerModule;
    int templateBits;
    int templates;
    bool coloured() const { return bitsPerModule > templateBits; }
    // Bits of the colour index below the shape bits.
    int colourShift() const { return bitsPerModule - templateBits; }
    int valueMask() const { return (1 << bitsPerModule) - 1; }
};

inline constexpr int kLastCodeType = 8;

constexpr std::array<ModuleAlphabet, kLastCodeType + 1> kModuleAlphabets = {{
    {3, 2, 2, 4},
    {3, 3, 3, 8},
    {4, 2, 2, 4},
    {2, 1, 1, 1},
    {3, 1, 1, 1},
    {3, 3, 3, 8},
    {3, 3, 3, 8},
    {3, 5, 3, 8},
    {3, 6, 3, 8},
}};

// Margin of a colour cell, in units, left out of its crop.
inline constexpr int kCellMarginUnits = 1;

inline bool isKnownCodeType(int codeType) { return codeType >= 0 && codeType <= kLastCodeType; }

}  // namespace vexel

// What the pipeline does with each code type of the stamp header: the templates and sampling
// of its body, how its module values pack into bytes, which header types accept it and how the
// body stage retries it. Indexed by the code type, 0 to 8.
#pragma once

#include <array>
#include <cstdint>

namespace vexel::decoding {

enum class BodyTemplates : uint8_t {
    None,             // no reader has this code type's modules
    SymbolSet,        // the eight templates of each body symbol set
    CellPatterns,     // the 3 x 3 cell patterns, the same for every set
    FourUnitModules,  // the first four templates of each body set over 16-row windows
};

// How many module values the body's coded bytes B take.
enum class ValueCount : uint8_t {
    PerByte,          // values per group x B (groups of one byte)
    WholeGroups,      // values per group x Trunc(B / bytes per group + 0.9)
    CeilingOfValues,  // Ceil(values per group x B / bytes per group)
};

struct CodeTypeRules {
    BodyTemplates templates;
    // Sampling by the library: templates compared (lastTemplate + 1), module pitch in units,
    // rows of the template window, search radius in pixels.
    int templateCount;
    int unitsPerModule;
    int templateRows;
    int radius;
    bool colour;         // the sampler needs the colour copy of the symbol
    bool generatedRoad;  // the generated-image road reads its modules
    // Packing: bits of one module value, values and bytes of a group; a parity bit per group
    // (with one erasure flag per coded byte) instead of more bytes.
    int bitsPerValue;
    int valuesPerGroup;
    int bytesPerGroup;
    bool parityFlags;
    ValueCount valueCount;
    // Header: accepted by header types 0 and 6 (the other types accept code types 0 to 6),
    // and the bits of one module for the capacity of header types 1 to 5.
    bool acceptedByTypes0And6;
    int capacityBits;
    // Body stage: another symbol set is tried after an empty sampling, after a failed
    // correction.
    bool retriesEmptyBody;
    bool retriesEccFailure;
};

inline constexpr int kLastCodeType = 8;

inline constexpr std::array<CodeTypeRules, kLastCodeType + 1> kCodeTypeRules{{
    // 0: four shapes, 2 bits
    {BodyTemplates::SymbolSet, 4, 3, 12, 1, false, true, 2, 4, 1, false, ValueCount::PerByte,
     true, 2, true, true},
    // 1: eight shapes, 3 bits
    {BodyTemplates::SymbolSet, 8, 3, 12, 1, false, true, 3, 8, 3, false,
     ValueCount::WholeGroups, true, 3, true, true},
    // 2: the four shapes of code type 0 on modules of 4 units
    {BodyTemplates::FourUnitModules, 4, 4, 16, 2, false, true, 2, 4, 1, false,
     ValueCount::PerByte, false, 2, true, true},
    // 3, 4: no reader
    {BodyTemplates::None, 0, 0, 0, 0, false, false, 0, 0, 0, false, ValueCount::PerByte, false,
     1, false, false},
    {BodyTemplates::None, 0, 0, 0, 0, false, false, 0, 0, 0, false, ValueCount::PerByte, false,
     1, false, false},
    // 5: eight 3 x 3 cell patterns, 3 bits
    {BodyTemplates::CellPatterns, 8, 3, 12, 1, false, true, 3, 8, 3, false,
     ValueCount::WholeGroups, false, 3, false, false},
    // 6: eight shapes, three values and a parity bit per byte
    {BodyTemplates::SymbolSet, 8, 3, 12, 1, false, true, 3, 3, 1, true, ValueCount::PerByte,
     true, 3, true, true},
    // 7: eight shapes in four colours, 5 bits
    {BodyTemplates::SymbolSet, 8, 3, 12, 1, true, false, 5, 8, 5, false,
     ValueCount::CeilingOfValues, true, 0, false, true},
    // 8: no reader
    {BodyTemplates::None, 0, 0, 0, 0, true, false, 0, 0, 0, false, ValueCount::PerByte, false, 0,
     false, false},
}};

// The rules of a code type, or nullptr above 8.
inline const CodeTypeRules* CodeTypeRulesOf(uint8_t codeType) {
    return codeType <= kLastCodeType ? &kCodeTypeRules[codeType] : nullptr;
}

// The index of the last module value packed for B coded bytes; -1 for a code type that is not
// packed.
int64_t LastValueIndex(uint8_t codeType, int64_t codedBytes);

}  // namespace vexel::decoding

/*
 * Turns a coded byte count into the bound up to which PackSymbols reads module values, by the
 * packing rule of the code type.
 */
#include "CodeTypes.h"

#include <cmath>

#include "GlobalDefinitions.h"

namespace vexel::decoding {

int64_t LastValueIndex(uint8_t codeType, int64_t codedBytes) {
    const CodeTypeRules* rules = CodeTypeRulesOf(codeType);
    if (!rules || rules->bitsPerValue == 0) return -1;
    const int64_t values = rules->valuesPerGroup;
    switch (rules->valueCount) {
        case ValueCount::PerByte:
            return CheckedMul(values, codedBytes);
        case ValueCount::WholeGroups:
            // With 3-byte groups, 10 bytes give 3.33 + 0.9, cut to 4 groups or 32 values; 9 bytes
            // give 3.9 and stay at 3 groups.
            return CheckedMul(values, TruncToInt(static_cast<double>(codedBytes) /
                                                     rules->bytesPerGroup +
                                                 0.9));
        case ValueCount::CeilingOfValues:
            return TruncToInt(std::ceil(static_cast<double>(CheckedMul(values, codedBytes)) /
                                        rules->bytesPerGroup));
    }
    return -1;
}

}  // namespace vexel::decoding

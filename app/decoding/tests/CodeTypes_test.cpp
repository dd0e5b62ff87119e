#include <gtest/gtest.h>

#include "CodeTypes.h"

namespace vexel::decoding {
namespace {

TEST(CodeTypes, LastValueIndexByCodeType) {
    struct Case {
        uint8_t codeType;
        int64_t codedBytes, lastValue;
    } cases[] = {
        {0, 10, 40}, {2, 10, 40}, {1, 10, 32}, {5, 10, 32}, {1, 9, 24}, {6, 10, 30},
        // Ceil(8 x 11 / 5) = 18, where whole groups would give 24.
        {7, 10, 16}, {7, 11, 18}, {3, 10, -1}, {4, 10, -1}, {8, 10, -1}, {9, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastValueIndex(c.codeType, c.codedBytes), c.lastValue) << int(c.codeType);
}

// Every code type with a reader has one template per shape value (a colour value carries two
// colour bits besides its shape), windows of its module at 4 pixels per unit, and packing.
TEST(CodeTypes, EveryReadCodeTypeHasSamplingAndPacking) {
    for (int ct = 0; ct <= kLastCodeType; ++ct) {
        const CodeTypeRules& r = kCodeTypeRules[static_cast<size_t>(ct)];
        if (r.templates == BodyTemplates::None) {
            EXPECT_FALSE(r.retriesEmptyBody || r.retriesEccFailure || r.generatedRoad) << ct;
            continue;
        }
        EXPECT_GT(r.templateCount, 0) << ct;
        EXPECT_EQ(1 << (r.colour ? r.bitsPerValue - 2 : r.bitsPerValue), r.templateCount) << ct;
        EXPECT_EQ(r.templateRows, 4 * r.unitsPerModule) << ct;
        EXPECT_GT(r.bytesPerGroup, 0) << ct;
    }
    EXPECT_EQ(CodeTypeRulesOf(9), nullptr);
}

}  // namespace
}  // namespace vexel::decoding

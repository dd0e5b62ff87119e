/*
 * Compares the two exported checksums with known values, and the 32-bit one also with zlib's own
 * crc32 on pseudo-random data.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "vexeldec.h"

namespace {

TEST(Checksums, CheckValuesAndEmptyInput) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CRC16(digits, 9), 0x6F91);
    EXPECT_EQ(static_cast<uint32_t>(CRC32(digits, 9)), 0xCBF43926u);
    // A zero or negative length, like a null pointer below, counts as empty input: 0xFFFF from
    // CRC16, 0 from CRC32.
    for (const int length : {0, -1}) {
        EXPECT_EQ(CRC16(digits, length), 0xFFFF);
        EXPECT_EQ(CRC32(digits, length), 0);
    }
    EXPECT_EQ(CRC16(nullptr, 9), 0xFFFF);
    EXPECT_EQ(CRC32(nullptr, 9), 0);
}

TEST(Checksums, Crc32AgreesWithZlib) {
    // The fixed seed gives the same engine output on each run, so a failing length can be
    // repeated.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int length : {1, 2, 3, 255, 1000, 65537}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = static_cast<uint8_t>(byte(rng));
        const auto expected = static_cast<uint32_t>(::crc32(0, data.data(), data.size()));
        EXPECT_EQ(static_cast<uint32_t>(CRC32(data.data(), length)), expected) << length;
    }
}

}  // namespace

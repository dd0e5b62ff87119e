#include "lookup_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image_test_support.h"

namespace {

using vexel::kernels::lookupBytes;
using vexel::kernels::useVectorLookup;
using vexel::test::randomBytes;

// The vector loop against the table read byte by byte, over lengths around its 64-byte steps,
// in place and into another buffer, on tables whose halves and quarters differ.
TEST(LookupBytes, VectorLoopGivesTheBytesOfTheTable) {
    const std::vector<uint8_t> table = randomBytes(256, 3);
    for (const int64_t count : {int64_t{1}, int64_t{63}, int64_t{64}, int64_t{65}, int64_t{127},
                                int64_t{128}, int64_t{1000}, int64_t{16384}, int64_t{16447}}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> source = randomBytes(static_cast<size_t>(count), 11);
        // Every byte value at least once where there is room.
        for (int64_t i = 0; i < count && i < 256; ++i)
            source[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        std::vector<uint8_t> expected(source.size());
        for (size_t i = 0; i < source.size(); ++i) expected[i] = table[source[i]];

        std::vector<uint8_t> copied(source.size(), 0);
        lookupBytes(source.data(), copied.data(), count, table.data());
        EXPECT_EQ(copied, expected);
        std::vector<uint8_t> inPlace = source;
        lookupBytes(inPlace.data(), inPlace.data(), count, table.data());
        EXPECT_EQ(inPlace, expected);

        useVectorLookup(false);
        std::vector<uint8_t> plain = source;
        lookupBytes(plain.data(), plain.data(), count, table.data());
        useVectorLookup(true);
        EXPECT_EQ(plain, expected);
    }
}

TEST(LookupBytes, NothingIsTouchedPastTheCount) {
    const std::vector<uint8_t> table(256, 9);
    std::vector<uint8_t> bytes(200, 1);
    lookupBytes(bytes.data(), bytes.data(), 70, table.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 70), std::vector<uint8_t>(70, 9));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 70, bytes.end()), std::vector<uint8_t>(130, 1));
    lookupBytes(bytes.data(), bytes.data(), 0, table.data());
    EXPECT_EQ(bytes[70], 1);
}

}  // namespace

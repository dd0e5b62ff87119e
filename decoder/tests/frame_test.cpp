#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "parallel.h"
#include "rounding.h"

namespace {

TEST(RoundHalfUp, HalvesGoUpOnBothSidesOfZero) {
    struct Case {
        double x;
        int expected;
    };
    const Case cases[] = {{2.5, 3}, {2.4999, 2}, {-2.5, -2}, {-2.6, -3}, {0.0, 0}, {-0.5, 0}};
    for (const auto& c : cases) EXPECT_EQ(vexel::roundHalfUp(c.x), c.expected) << c.x;
}

TEST(ParallelFor, SameResultOnOneThreadAndMany) {
    for (int count : {1, 7, 1001}) {
        std::vector<int> serial(count), parallel(count);
        for (int i = 0; i < count; ++i) serial[i] = i * i % 251;
        omp_set_num_threads(8);
        vexel::parallelFor(count, [&](int64_t i) { parallel[i] = int(i * i % 251); });
        EXPECT_EQ(serial, parallel) << count;
    }
}

}  // namespace

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "image_test_support.h"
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
        vexel::test::ThreadCount many(8);
        vexel::parallelFor(count, 1, [&](int64_t i) { parallel[i] = int(i * i % 251); });
        EXPECT_EQ(serial, parallel) << count;
    }
}

// Small loops stay on the calling thread; large ones take threads by their work, at most as
// many as the runtime allows.
TEST(ParallelThreads, FollowTheWork) {
    omp_set_num_threads(8);
    EXPECT_EQ(vexel::parallelThreads(0), 1);
    EXPECT_EQ(vexel::parallelThreads(2 * vexel::kWorkPerThread - 1), 1);
    for (int64_t units : {2, 5, 100}) {
        const int threads = vexel::parallelThreads(units * vexel::kWorkPerThread);
        EXPECT_GE(threads, 1) << units;
        EXPECT_LE(threads, std::min<int64_t>(units, 8)) << units;
    }
#pragma omp parallel num_threads(2)
    {
        // Inside a parallel region every loop runs on its own thread.
        if (vexel::parallelThreads(100 * vexel::kWorkPerThread) != 1) {
#pragma omp critical
            ADD_FAILURE() << "nested loop split";
        }
    }
}

}  // namespace

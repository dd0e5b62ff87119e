// Helpers shared by the image tests: random images and a fixed thread count for a scope.
#pragma once

#include <omp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "parallel.h"

namespace vexel::test {

inline std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(byte(generator));
    return bytes;
}

// Loops of more than one iteration are split over that many threads, whatever their size.
class ThreadCount {
  public:
    explicit ThreadCount(int threads) : previous_(omp_get_max_threads()) {
        omp_set_num_threads(threads);
        forceParallelLoops(threads > 1);
    }
    ~ThreadCount() {
        omp_set_num_threads(previous_);
        forceParallelLoops(false);
    }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

  private:
    int previous_;
};

// Runs `operation` once on one thread and once on many, each on its own copy of `input`,
// and returns both results.
template <typename Operation>
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> onOneThreadAndMany(
    const std::vector<uint8_t>& input, Operation operation) {
    std::vector<uint8_t> serial = input, parallel = input;
    {
        ThreadCount one(1);
        operation(serial);
    }
    {
        ThreadCount many(7);
        operation(parallel);
    }
    return {serial, parallel};
}

}  // namespace vexel::test

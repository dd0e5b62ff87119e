// Whole-page image operations on a 2480 x 3508 grey page (A4 at 300 dpi), each beside a plain
// memcpy of the same page bytes: every row carries memcpy_ms, the best time of a page memcpy
// taken right after the operation's own iterations, so the two can be compared under the same
// machine load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "histogram.h"
#include "image_filters.h"
#include "image_resample.h"
#include "vexeldec.h"

namespace {

// Measures image operations that read one shared page of random grey bytes and write to a buffer
// owned by the running benchmark. Each benchmark hands its operation to runOnPage as a lambda;
// runOnPage times it, reports throughput and then adds the memcpy figure. The input is shared by
// all of them, so an operation must leave it unchanged.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// Widening the first factor makes the product 64-bit. The value is 8,699,840, which still fits the
// int that some operations take as a length.
constexpr int64_t kPageBytes = int64_t{kWidth} * kHeight;

// The page is built once, on first use, which runOnPage makes before its timed loop. The fixed
// seed gives every run the same bytes, taken from the top 8 bits of each 32-bit random number.
const std::vector<uint8_t>& page() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kPageBytes);
        std::mt19937 generator(2480);
        for (auto& v : b) v = static_cast<uint8_t>(generator() >> 24);
        return b;
    }();
    return bytes;
}

template <typename Operation>
void runOnPage(benchmark::State& state, Operation operation) {
    const std::vector<uint8_t>& in = page();
    // The vector is zero-filled here, so its memory has already been written once before timing
    // starts.
    std::vector<uint8_t> out(kPageBytes);
    for (auto _ : state) {
        operation(in.data(), out.data());
        // Together these two calls make the compiler treat the output as used, so it cannot drop
        // the writes.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Throughput counts input bytes, also for the operations that produce a smaller picture.
    state.SetBytesProcessed(state.iterations() * kPageBytes);
    // The start value is far above any real copy time in milliseconds, so the first copy replaces
    // it. Taking the minimum of 20 copies discards those slowed by other work on the machine.
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(out.data(), in.data(), kPageBytes);
        benchmark::ClobberMemory();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    state.counters["memcpy_ms"] = best;
}

void PageMemcpy(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) { std::memcpy(out, in, kPageBytes); });
}

void HalfResolution(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) {
        // The resolution functions take height before width, while the filters below take width
        // before height. Both are int, so a swap would compile without complaint.
        vexel::halfResolution(in, kHeight, kWidth, out);
    });
}

void ThirdResolution(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) {
        vexel::thirdResolution(in, kHeight, kWidth, out);
    });
}

void QuarterResolution(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) {
        vexel::quarterResolution(in, kHeight, kWidth, out);
    });
}

void BlurSeparable(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) {
        vexel::blurSeparable(in, out, kWidth, kHeight);
    });
}

void Sharpen5x5(benchmark::State& state) {
    runOnPage(state,
              [](const uint8_t* in, uint8_t* out) { vexel::sharpen5x5(in, out, kWidth, kHeight); });
}

void GrayAutoLevels(benchmark::State& state) {
    runOnPage(state, [](const uint8_t* in, uint8_t* out) {
        ZJ_GrayAutoLevels(in, static_cast<int>(kPageBytes), out);
    });
}

void Histogram(benchmark::State& state) {
    // The result goes to counts and not to the page buffer, so the lambda needs its own
    // DoNotOptimize; the one in runOnPage covers the unused output alone.
    vexel::Histogram counts;
    runOnPage(state, [&](const uint8_t* in, uint8_t*) {
        vexel::histogram256(in, static_cast<int>(kPageBytes), &counts);
        benchmark::DoNotOptimize(counts.data());
    });
}

}  // namespace

// Real time: the operations run on the library's worker threads.
BENCHMARK(PageMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HalfResolution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThirdResolution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QuarterResolution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlurSeparable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sharpen5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GrayAutoLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();

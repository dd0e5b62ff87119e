// Flat per-pixel loops run as static-schedule parallel loops over fixed runs of pixels: each
// run is a plain loop whose pointers and bounds the compiler can keep in registers (byte
// stores may alias anything reached through the loop body's captures). Every pixel is still
// written by exactly one iteration, so the bytes equal those of the serial loop.
#pragma once

#include <algorithm>
#include <cstdint>

#include "parallel.h"

namespace vexel {

inline constexpr int64_t kPixelRun = 16384;

// Calls body(begin, end) for consecutive runs covering 0 ... count - 1.
template <typename Body>
void parallelForRuns(int64_t count, Body&& body) {
    if (count <= 0) return;
    parallelFor((count + kPixelRun - 1) / kPixelRun, kPixelRun, [&](int64_t run) {
        const int64_t begin = run * kPixelRun;
        body(begin, std::min(count, begin + kPixelRun));
    });
}

}  // namespace vexel

// Static-schedule parallel loops.
//
// The range 0 .. count-1 is cut into one contiguous chunk per thread; each iteration must
// write only its own output elements, so the result equals the serial loop's byte for byte.
#pragma once

#include <cstdint>

namespace vexel {

template <typename Body>
void parallelFor(int64_t count, Body&& body) {
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < count; ++i) {
        body(i);
    }
}

}  // namespace vexel

// Static-schedule parallel loops.
//
// The range 0 .. count-1 is cut into one contiguous chunk per thread; each iteration must
// write only its own output elements, so the result equals the serial loop's byte for byte,
// whatever the number of threads.
//
// Every loop states its work (about one unit per pixel it touches). Small loops run on the
// calling thread: waking the runtime's threads costs more than they would save, and on a busy
// machine a woken thread may wait for a processor while the others wait for it. Larger loops
// take one thread per kWorkPerThread units, no more than the runtime allows and no more than
// the processors that are idle at the time.
#pragma once

#include <cstdint>

namespace vexel {

inline constexpr int64_t kWorkPerThread = int64_t{1} << 18;

// Threads for a loop of the given work: 1 (run it serially) or more.
int parallelThreads(int64_t work);

// For tests: while on, every loop of more than one iteration takes the runtime's thread count,
// whatever its work and the machine's load, so that the split loops are the ones tested.
void forceParallelLoops(bool on);

template <typename Body>
void parallelFor(int64_t count, int64_t workPerIteration, Body&& body) {
    if (count <= 0) return;
    const int threads = parallelThreads(count * workPerIteration);
    if (threads <= 1) {
        for (int64_t i = 0; i < count; ++i) body(i);
        return;
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < count; ++i) {
        body(i);
    }
}

}  // namespace vexel

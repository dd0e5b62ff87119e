// The body of every export runs inside guardExport, so that no C++ exception crosses the C
// boundary: a failed allocation anywhere below ends the call with the export's no-memory code,
// any other escaping exception with its failure code.
#pragma once

#include <new>
#include <utility>

namespace vexel {

template <typename Body>
int guardExport(int noMemory, int failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return noMemory;
    } catch (...) {
        return failure;
    }
}

// For an export without a result: whatever escapes ends the call.
template <typename Body>
void guardExport(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace vexel

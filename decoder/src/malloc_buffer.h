// Buffers from malloc: the form in which the library hands an image over to its caller.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vexel {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

inline MallocBuffer mallocBuffer(int64_t bytes) {
    if (bytes < 0) return nullptr;
    return MallocBuffer(static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1)));
}

}  // namespace vexel

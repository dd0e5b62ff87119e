// Working buffers of picture size that a thread keeps between calls: a fresh buffer has every
// one of its pages faulted in again on each picture, which for the doubled symbol image costs
// about as much as the filter that fills it. A buffer grown beyond kKeptScratchBytes is given
// back when the call ends.
#pragma once

#include <cstddef>
#include <vector>

namespace vexel {

inline constexpr size_t kKeptScratchBytes = size_t{64} << 20;

// Gives the buffer back at the end of the scope when it has grown too large to keep.
template <typename T>
class ScratchRelease {
  public:
    explicit ScratchRelease(std::vector<T>& scratch) : scratch_(scratch) {}
    ~ScratchRelease() {
        if (scratch_.capacity() * sizeof(T) > kKeptScratchBytes) scratch_ = {};
    }
    ScratchRelease(const ScratchRelease&) = delete;
    ScratchRelease& operator=(const ScratchRelease&) = delete;

  private:
    std::vector<T>& scratch_;
};

}  // namespace vexel

// Per-user locks that tell whether the program runs: a lock file in a folder only the user may
// enter, locked with flock. The kernel releases the lock when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vexel::platform {

class InstanceLock {
  public:
    // Exclusive hold of the named lock; nullopt when another process of this user holds it.
    // Throws std::system_error when the lock file cannot be made.
    static std::optional<InstanceLock> TryAcquire(std::string_view name);

    // A shared hold that only marks the program as running; never refused by another marker.
    static std::optional<InstanceLock> HoldMarker(std::string_view name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// $XDG_RUNTIME_DIR/DecoderVexel, or DecoderVexel/locks in the cache folder when that is unset;
// made with mode 0700.
std::filesystem::path InstanceLockFolder();

}  // namespace vexel::platform

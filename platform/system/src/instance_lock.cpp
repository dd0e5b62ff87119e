/*
 * Lets processes exclude or notice each other through flock on one file per lock name. TryAcquire
 * asks for the exclusive lock and HoldMarker for the shared one, so many markers can coexist, but
 * none beside an exclusive holder. The lock belongs to the open descriptor that an InstanceLock
 * owns, and closing that descriptor releases it; the file itself stays behind.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "vexel/system/InstanceLock.h"
#include "vexel/system/UserFolders.h"

namespace vexel::platform {
namespace fs = std::filesystem;

namespace {

// Lock names are program constants; anything that could leave the folder becomes "_".
std::string LockFileName(std::string_view name) {
    std::string file;
    for (char c : name) {
        // a/b.c becomes a_b_c.lock, so names that differ only in replaced characters share one
        // lock.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        file += plain ? c : '_';
    }
    return file + ".lock";
}

int OpenLockFile(std::string_view name) {
    const fs::path file = InstanceLockFolder() / LockFileName(name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), file.string());
    return fd;
}

std::optional<int> LockWith(std::string_view name, int operation) {
    const int fd = OpenLockFile(name);
    int result;
    do {
        // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of waiting;
        // callers see that as nullopt, while other errors throw.
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        throw std::system_error(error, std::generic_category(), "locking " + std::string(name));
    }
    return fd;
}

}  // namespace

fs::path InstanceLockFolder() {
    // Processes that end up in different folders do not see each other's locks.
    const fs::path runtime = SpecialFolderPath(SpecialFolder::Runtime);
    if (!runtime.empty()) return EnsurePrivateFolder(runtime / "DecoderVexel");
    return PrivateProgramFolder("locks");
}

std::optional<InstanceLock> InstanceLock::TryAcquire(std::string_view name) {
    const auto fd = LockWith(name, LOCK_EX);
    if (!fd) return std::nullopt;
    return InstanceLock(*fd);
}

std::optional<InstanceLock> InstanceLock::HoldMarker(std::string_view name) {
    const auto fd = LockWith(name, LOCK_SH);
    if (!fd) return std::nullopt;
    return InstanceLock(*fd);
}

// -1 marks an object that owns nothing, so the destructor of the moved-from lock closes no
// descriptor.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is released before the new one is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vexel::platform

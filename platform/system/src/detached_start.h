// Starting a program that runs on its own: through an intermediate child that ends at once, so
// the program is adopted by init and never left as a zombie, and a pipe that tells whether the
// exec succeeded. Used by the process starters of this layer.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vexel::platform::detail {

// Runs exec() in the grandchild once every descriptor above 2 but keepFd is closed; exec must
// only change folder and exec (the child of a threaded process may do nothing else), and
// returns the errno of its failure. True when the exec succeeded.
template <typename Exec>
bool StartDetached(int keepFd, Exec exec) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != report[1] && fd != keepFd) ::close(fd);
            const int error = exec();
            [[maybe_unused]] const auto n = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const auto n = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data when exec succeeded.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

}  // namespace vexel::platform::detail

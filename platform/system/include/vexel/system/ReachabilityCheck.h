// A connection check run on a short-lived thread of its own, whose answer the caller waits
// for a bounded time. A check that has not answered by then goes on by itself; until it ends,
// every further question is answered "unreachable" without starting another.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace vexel::platform {

// The flags shared by the asking thread and the checking thread. The checking thread writes
// result before done and done before running, with release order; the asking thread reads
// done and then result with acquire order.
struct ReachabilityFlags {
    std::atomic<bool> running{false};
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
};

// Starts probe on a new thread unless a check is still running, and waits up to wait for its
// answer (less when it answers sooner). False when a check was running, the thread could not
// start, or the answer did not come in time; else the probe's answer. Calls come from one
// thread at a time.
bool AskReachability(ReachabilityFlags& flags, std::function<bool()> probe,
                     std::chrono::milliseconds wait);

// The flags of the program's own check, cleared at start.
ReachabilityFlags& ProgramReachabilityFlags();

}  // namespace vexel::platform

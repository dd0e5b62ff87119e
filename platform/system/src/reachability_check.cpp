/*
 * Runs a probe on a detached thread and waits a limited time for its answer. The flags carry the
 * state between caller and thread: running bars a second probe, done says that result is valid.
 * False can mean a negative answer, a probe already running, a thread that did not start or a wait
 * that ran out. A late probe goes on and still writes to the flags, so they must outlive it.
 */
#include "vexel/system/ReachabilityCheck.h"

#include <system_error>
#include <thread>

namespace vexel::platform {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);

}  // namespace

bool AskReachability(ReachabilityFlags& flags, std::function<bool()> probe,
                     std::chrono::milliseconds wait) {
    if (flags.running.load(std::memory_order_acquire)) return false;
    // Cleared before the wait below, which could otherwise see done from an earlier probe and
    // return its old result.
    flags.done.store(false, std::memory_order_relaxed);
    // Marked running before the thread starts, so no second thread can slip in before the
    // first one has begun.
    flags.running.store(true, std::memory_order_release);
    try {
        std::thread([&flags, probe = std::move(probe)] {
            flags.done.store(false, std::memory_order_relaxed);
            flags.result.store(false, std::memory_order_relaxed);
            bool answer = false;
            try {
                // An exception leaving the thread's function would end the program, so it counts
                // as false.
                answer = probe();
            } catch (...) {
                answer = false;
            }
            // result is stored before done, so whoever sees done also sees this probe's result.
            flags.result.store(answer, std::memory_order_release);
            flags.done.store(true, std::memory_order_release);
            flags.running.store(false, std::memory_order_release);
        }).detach();
    } catch (const std::system_error&) {
        flags.running.store(false, std::memory_order_release);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!flags.done.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollStep);
    if (!flags.done.load(std::memory_order_acquire)) return false;
    return flags.result.load(std::memory_order_acquire);
}

ReachabilityFlags& ProgramReachabilityFlags() {
    // Static, so it outlasts a probe that overruns its wait.
    static ReachabilityFlags flags;
    return flags;
}

}  // namespace vexel::platform

#include "parallel.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace vexel {
namespace {

// How long one look at the machine's load is used before the next.
constexpr int64_t kLoadSampleNanoseconds = 20'000'000;

int processorsOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return omp_get_num_procs();
    return std::max(1, CPU_COUNT(&set));
}

// Processors that no other runnable thread of the machine holds: /proc/loadavg's fourth field
// counts the runnable threads now, this one included. Unknown load counts as idle.
int idleProcessorsNow() {
    const int processors = processorsOfThisProcess();
    std::FILE* f = std::fopen("/proc/loadavg", "re");
    if (!f) return processors;
    double a = 0, b = 0, c = 0;
    int running = 0, total = 0;
    const int read = std::fscanf(f, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &total);
    std::fclose(f);
    if (read != 5 || running < 1) return processors;
    return std::clamp(processors - (running - 1), 1, processors);
}

std::atomic<bool> forced{false};

int idleProcessors() {
    static std::atomic<int64_t> sampledAt{INT64_MIN};
    static std::atomic<int> idle{1};
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = sampledAt.load(std::memory_order_relaxed);
    if ((last == INT64_MIN || now - last >= kLoadSampleNanoseconds) &&
        sampledAt.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
        idle.store(idleProcessorsNow(), std::memory_order_relaxed);
    }
    return idle.load(std::memory_order_relaxed);
}

}  // namespace

void forceParallelLoops(bool on) { forced.store(on, std::memory_order_relaxed); }

int parallelThreads(int64_t work) {
    if (omp_in_parallel()) return 1;
    if (forced.load(std::memory_order_relaxed)) return work > 1 ? omp_get_max_threads() : 1;
    if (work < 2 * kWorkPerThread) return 1;
    const int64_t byWork = work / kWorkPerThread;
    const int64_t allowed = std::min<int64_t>(omp_get_max_threads(), idleProcessors());
    return static_cast<int>(std::max<int64_t>(1, std::min(byWork, allowed)));
}

}  // namespace vexel

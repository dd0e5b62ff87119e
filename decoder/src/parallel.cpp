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
// How long the runtime's threads may stay runnable after a loop, waiting for the next one.
constexpr int64_t kWorkerSpinNanoseconds = 10'000'000;

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int processorsOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return omp_get_num_procs();
    return std::max(1, CPU_COUNT(&set));
}

// Processors that other work of the machine leaves free, from /proc/loadavg: its fourth field
// counts the threads runnable now (this one and up to ownWorkers of the runtime's threads,
// still waiting runnable after the last loop, among them), its first the mean number over the
// last minute, which keeps a machine that is busy most of the time from looking idle at a
// quiet moment. Unknown load counts as idle.
int idleProcessorsNow(int ownWorkers) {
    const int processors = processorsOfThisProcess();
    std::FILE* f = std::fopen("/proc/loadavg", "re");
    if (!f) return processors;
    double minute = 0, five = 0, fifteen = 0;
    int running = 0, total = 0;
    const int read =
        std::fscanf(f, "%lf %lf %lf %d/%d", &minute, &five, &fifteen, &running, &total);
    std::fclose(f);
    if (read != 5 || running < 1) return processors;
    const int now = std::max(0, running - 1 - ownWorkers);
    const int busy = std::max(now, static_cast<int>(minute));
    return std::clamp(processors - busy, 1, processors);
}

std::atomic<bool> forced{false};
// When the last loop on several threads was started, and on how many.
std::atomic<int64_t> lastSplitAt{INT64_MIN / 2};
std::atomic<int> lastSplitThreads{1};

int idleProcessors() {
    static std::atomic<int64_t> sampledAt{INT64_MIN / 2};
    static std::atomic<int> idle{1};
    const int64_t now = nowNanoseconds();
    int64_t last = sampledAt.load(std::memory_order_relaxed);
    if ((last == INT64_MIN || now - last >= kLoadSampleNanoseconds) &&
        sampledAt.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
        const bool workersAwake =
            now - lastSplitAt.load(std::memory_order_relaxed) < kWorkerSpinNanoseconds;
        const int ownWorkers =
            workersAwake ? lastSplitThreads.load(std::memory_order_relaxed) - 1 : 0;
        idle.store(idleProcessorsNow(ownWorkers), std::memory_order_relaxed);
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
    const int threads = static_cast<int>(std::max<int64_t>(1, std::min(byWork, allowed)));
    if (threads > 1) {
        lastSplitAt.store(nowNanoseconds(), std::memory_order_relaxed);
        lastSplitThreads.store(threads, std::memory_order_relaxed);
    }
    return threads;
}

}  // namespace vexel

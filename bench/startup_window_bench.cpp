// Process start to the first paint of the main window, on the offscreen platform: the program
// beside a minimal Qt Widgets program with one window, each started fresh per iteration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A private runtime folder, so that the program's single-instance lock is the benchmark's own.
const std::string& RuntimeFolder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "vexel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        return pattern;
    }();
    return folder;
}

// An empty scanner configuration folder: no scanner backend is asked for devices.
const std::string& NoScannerBackends() {
    static const std::string folder = [] {
        const std::string f = RuntimeFolder() + "/sane";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Seconds from the spawn to the child's first-paint byte; the child then ends by itself.
double StartToFirstPaint(const char* program, bool scannerBackends) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                    "XDG_RUNTIME_DIR=" + RuntimeFolder(),
                                    "VEXEL_BENCH_READY_FD=" + std::to_string(pipeFds[1]),
                                    "OMP_NUM_THREADS=2"};
    if (!scannerBackends) env.push_back("SANE_CONFIG_DIR=" + NoScannerBackends());
    for (const char* keep : {"PATH", "HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        if (const char* v = ::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) throw std::runtime_error("spawn failed");
    pollfd p{pipeFds[0], POLLIN, 0};
    char byte = 0;
    const bool painted = ::poll(&p, 1, 60000) == 1 && ::read(pipeFds[0], &byte, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    ::close(pipeFds[0]);
    int status = 0;
    if (!painted) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (!painted) throw std::runtime_error(std::string(program) + " never painted");
    return std::chrono::duration<double>(end - start).count();
}

void Run(benchmark::State& state, const char* program, bool scannerBackends) {
    for (auto _ : state) state.SetIterationTime(StartToFirstPaint(program, scannerBackends));
}

// The program as this machine starts it: the scanner list asks every configured backend.
void DecoderVexelWindow(benchmark::State& state) { Run(state, STARTUP_CHILD, true); }
// The program without scanner backends: the window's own start.
void DecoderVexelWindowNoScannerBackends(benchmark::State& state) {
    Run(state, STARTUP_CHILD, false);
}
void MinimalQtWindow(benchmark::State& state) { Run(state, MINIMAL_PEER, false); }
// The same with one line of text: what a window's first text costs by itself.
void MinimalQtWindowWithText(benchmark::State& state) { Run(state, MINIMAL_TEXT_PEER, false); }

}  // namespace

BENCHMARK(DecoderVexelWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(DecoderVexelWindowNoScannerBackends)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(MinimalQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MinimalQtWindowWithText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

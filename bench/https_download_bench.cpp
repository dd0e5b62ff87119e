// A 50 MB download from the loopback HTTPS test server through the program's download layer,
// beside the curl command-line tool fetching the same file from the same server.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>

#include "scratch_folder.h"
#include "test_servers.h"
#include "vexel/https/HttpsClient.h"

// Times the same 50 MB transfer done two ways: inside this process through
// vexel::platform::Download, and by a curl process started anew for each iteration. Both
// benchmarks take the server, its URL and its CA file from one shared Fixture, and each writes to
// its own file in the scratch folder. An iteration passes when the transfer reports success and
// the file on disk has exactly kFileSize bytes.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using vexel::platform::testing::ScratchFolder;
using vexel::platform::testing::TestServers;

constexpr std::uint64_t kFileSize = 50ull * 1000 * 1000;

// The member order matters: servers is built from folder, and url from servers. Destruction runs
// in reverse, so the servers go before the folder they were given.
struct Fixture {
    ScratchFolder folder;
    TestServers servers{folder.path(), folder.path()};
    std::string url = servers.Url("/bytes/" + std::to_string(kFileSize));
};

// The static is built on the first call, which both benchmarks make before their timed loop, so
// server start-up is never timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void OurDownload(benchmark::State& state) {
    Fixture& f = fixture();
    vexel::platform::DownloadRequest r;
    r.url = f.url;
    r.destination = f.folder / "ours.bin";
    r.userAgent = "DecoderVexel/bench";
    r.trustedRoots = f.servers.caFile();
    int pieces = 0;
    // The count runs on over all iterations and is divided by their number after the loop.
    r.onData = [&pieces] { ++pieces; };  // where the window processes its messages
    for (auto _ : state) {
        const auto result = vexel::platform::Download(r);
        if (result.outcome != vexel::platform::DownloadOutcome::Ok ||
            fs::file_size(r.destination) != kFileSize)
            state.SkipWithError(("download failed: " + result.errorText).c_str());
    }
    state.counters["pieces_per_download"] =
        static_cast<double>(pieces) / static_cast<double>(state.iterations());
    Finish(state);
}

void CurlCommandLine(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string out = (f.folder / "curl.bin").string();
    const std::string ca = f.servers.caFile().string();
    std::vector<std::string> argv = {"curl", "-s", "-o", out, "--cacert", ca, f.url};
    // These pointers lead into the strings of argv, so argv must stay unchanged while args is in
    // use. The closing null marks the end of the list for posix_spawnp.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, args.data(), environ) != 0) {
            state.SkipWithError("curl did not start");
            break;
        }
        int status = 0;
        // Waiting inside the loop puts curl's whole life into the measured time and reaps the
        // child.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(out) != kFileSize)
            state.SkipWithError("curl failed");
    }
    Finish(state);
}

// Real time is needed for the comparison, since curl's work is not in this process's CPU time.
BENCHMARK(OurDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

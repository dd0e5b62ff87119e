/*
 * Starts the Python test servers as a child process and gives tests their addresses. The
 * constructor first runs the certificate script to its end, then starts the servers with pipes on
 * standard input and output and reads one line of JSON with their ports. The input pipe stays open
 * for the object's life; the destructor closes it, sends SIGTERM and collects the child. The
 * proxy's log is a file in the same folder, read afresh at each request.
 */
#include "test_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vexel::platform::testing {
namespace fs = std::filesystem;

namespace {

const fs::path kTestingDir = VEXEL_HTTPS_TESTING_DIR;

// A negative descriptor leaves the parent's stream in place. The duplicates on 0 and 1 survive the
// exec although the pipe ends themselves are close-on-exec.
int Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Repeats when a signal interrupts the wait, so the pid must be a child not yet collected. The
// result is the raw status for WIFEXITED and its kin.
int WaitFor(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

int PortOf(const std::string& json, const std::string& name) {
    // The quotes keep "http" from matching "https". The 3 below skips both quotes and the colon,
    // and stoi stops at the first character after the number.
    const size_t at = json.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no port for " + name + " in " + json);
    return std::stoi(json.substr(at + name.size() + 3));
}

}  // namespace

TestServers::TestServers(const fs::path& folder, const fs::path& siteRoot) : folder_(folder) {
    const int made = WaitFor(
        Spawn({"bash", (kTestingDir / "make-test-ca.sh").string(), (folder_ / "certs").string()},
              -1, -1));
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0)
        throw std::runtime_error("make-test-ca.sh failed");

    // Close-on-exec keeps the child from inheriting the parent's end of its input pipe, which
    // would hide the end of input from it.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_ = Spawn({"python3", (kTestingDir / "test_servers.py").string(),
                  (folder_ / "certs").string(), siteRoot.string(),
                  (folder_ / "proxy.log").string()},
                 in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    // The system closes this end too if the test process dies, so the child sees the end of its
    // input even when no destructor runs.
    stdinFd_ = in[1];

    // Blocks until the child has printed its line. If it exits early the read ends, and PortOf
    // throws for the missing port.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    httpsPort = PortOf(line, "https");
    wrongHostPort = PortOf(line, "wrong_host");
    untrustedPort = PortOf(line, "untrusted");
    httpPort = PortOf(line, "http");
    proxyPort = PortOf(line, "proxy");
}

TestServers::~TestServers() {
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        WaitFor(pid_);
    }
}

// Port 0 stands for the trusted server's port.
std::string TestServers::Url(std::string_view path, int port) const {
    return "https://127.0.0.1:" + std::to_string(port ? port : httpsPort) + std::string(path);
}

std::string TestServers::HttpUrl(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(httpPort) + std::string(path);
}

// A log that does not exist yet gives an empty list.
std::vector<std::string> TestServers::ProxyLog() const {
    std::vector<std::string> lines;
    std::ifstream log(folder_ / "proxy.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

void TestServers::ClearProxyLog() const {
    std::error_code ec;
    fs::remove(folder_ / "proxy.log", ec);
}

std::string PatternBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

}  // namespace vexel::platform::testing

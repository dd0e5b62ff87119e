// Runs a real tool for a test fixture or an oracle: argv only, no shell, standard output
// captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace vexel::platform::testing {

struct ToolResult {
    int exitCode = -1;  // -1 when the tool could not be started or did not exit normally
    std::string output;  // standard output
};

inline ToolResult RunTool(const std::vector<std::string>& argv,
                          const std::filesystem::path& folder = {}) {
    ToolResult result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (auto& a : copies) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) result.output.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR) break;
        }
    }
    ::close(pipeFds[0]);
    if (spawned != 0) return result;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Every path under folder (relative, sorted), with the size of each file: a picture of the
// folder to compare before and after.
inline std::vector<std::string> ListTree(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string line = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) line += " -> link";
        else if (it->is_regular_file()) line += " " + std::to_string(it->file_size());
        else if (it->is_directory()) line += "/";
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace vexel::platform::testing

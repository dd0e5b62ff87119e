/*
 * Starts other programs in two ways. RunProcessAndWait spawns a direct child, polls until it ends
 * and reaps it; StartProcess hands over to StartDetached and returns once the exec has succeeded
 * or failed, with OpenWithDesktop built on it. Neither way reports the program's exit code.
 */
#include "vexel/system/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "detached_start.h"

extern char** environ;

namespace vexel::platform {

namespace {

// Destroys the actions only if their init succeeded, so ok must be checked before get is used.
class SpawnActions {
  public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

}  // namespace

// Quotes group text and are dropped, and there is no escape for them: a "b c"d "" gives a, b cd
// and an empty argument. inArgument is what lets the empty quoted argument count. An unclosed
// quote runs to the end of the text.
std::vector<std::string> SplitParameters(std::string_view parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false, inArgument = false;
    for (char c : parameters) {
        if (c == '"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArgument) arguments.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

bool RunProcessAndWait(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& workFolder,
                       const std::function<void()>& whileWaiting) {
    SpawnActions actions;
    if (!actions.ok()) return false;
    if (!workFolder.empty() &&
        posix_spawn_file_actions_addchdir_np(actions.get(), workFolder.c_str()) != 0)
        return false;
    // Keeps the child from inheriting descriptors from 3 up; 0, 1 and 2 are shared with this
    // process.
    if (posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) return false;

    std::string programText = program.string();
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv;
    argv.push_back(programText.data());
    for (auto& a : argumentCopies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, programText.c_str(), actions.get(), nullptr, argv.data(), environ) != 0)
        return false;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, which leads to the callback and a 20 ms pause.
        // The callback runs on this thread, so a slow one delays noticing the child's end.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) break;
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

// argv for exec, built before any fork so the child only calls async-signal-safe functions.
struct ArgumentVector {
    // pointers refer into texts, so texts is filled first; a copy of this object would still point
    // at the original's strings.
    ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& args)
        : texts{program.string()} {
        texts.insert(texts.end(), args.begin(), args.end());
        for (auto& t : texts) pointers.push_back(t.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

}  // namespace

bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workFolder) {
    ArgumentVector argv(program, arguments);
    const std::string folder = workFolder.string();
    // folder is converted before this call because the child must not allocate. -1 keeps no extra
    // descriptor open. A failed chdir is returned like a failed exec, so the program does not
    // start in the wrong folder.
    return detail::StartDetached(-1, [&] {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) return errno;
        ::execv(argv.pointers[0], argv.pointers.data());
        return errno;
    });
}

bool OpenWithDesktop(std::string_view target) {
    // True from here on means only that xdg-open was started, not that the target could be opened.
    if (target.empty()) return false;
    return StartProcess("/usr/bin/xdg-open", {std::string(target)}, {});
}

}  // namespace vexel::platform

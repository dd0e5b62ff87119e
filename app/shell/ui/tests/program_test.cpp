// The built program itself: a stamp picture on the command line is decoded at start, SIGTERM
// ends the program with its clean-up, and a second start of the same user is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramEntry.h"
#include "scratch_folder.h"

extern char** environ;

namespace vexel::ui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of the program in a folder of its own, so that its settings, work folder and logs are
// the test's; the per-user folders point into the same folder.
class ProgramCopy {
  public:
    ProgramCopy() {
        program_ = scratch_.path() / "bin" / "DecoderVexel";
        fs::create_directories(program_.parent_path());
        fs::copy_file(VEXEL_PROGRAM, program_);
        for (const char* folder : {"run", "cache", "config", "home", "sane"})
            fs::create_directories(scratch_.path() / folder);
        fs::permissions(scratch_.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path Folder() const { return program_.parent_path(); }
    fs::path Scratch() const { return scratch_.path(); }
    std::string Log() const { return ReadFile(Folder() / "Log" / "LOG.LOG"); }

    // Starts the program with its output in out.txt and err.txt of the folder; extraEnvironment
    // is added to (and for the same names replaces) the environment below.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& tag,
                const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> env = {
            "QT_QPA_PLATFORM=offscreen",
            "XDG_RUNTIME_DIR=" + (scratch_.path() / "run").string(),
            "XDG_CACHE_HOME=" + (scratch_.path() / "cache").string(),
            "XDG_CONFIG_HOME=" + (scratch_.path() / "config").string(),
            "HOME=" + (scratch_.path() / "home").string(),
            "LANG=en_GB.UTF-8",
            "OMP_NUM_THREADS=2",
        };
        // No scanner backends unless told: the machine's scanners are not probed.
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [](const std::string& e) { return e.starts_with("SANE_CONFIG_DIR="); }))
            env.push_back("SANE_CONFIG_DIR=" + (scratch_.path() / "sane").string());
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        if (const char* path = ::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program_.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (Folder() / (tag + ".out")).string();
        const std::string err = (Folder() / (tag + ".err")).string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        return pid;
    }

  private:
    platform::testing::ScratchFolder scratch_;
    fs::path program_;
};

// Waits until what() holds, for at most limit; a wait, not a measurement.
template <typename F>
bool WaitFor(F what, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (what()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return what();
}

int WaitExit(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, DecodesTheCommandLineStampAndEndsCleanlyOnSigterm) {
    ProgramCopy copy;
    // The command line reads .bmp, .jpg and .tif pictures: ImageMagick makes one of the sample.
    const fs::path stamp = copy.Folder() / "stamp.bmp";
    ASSERT_EQ(std::system(("convert '" + (fs::path(VEXEL_SAMPLES_DIR) / "printed-ht6-ct1-2px.png").string() +
                           "' '" + stamp.string() + "'").c_str()),
              0);
    const pid_t pid = copy.Start({stamp.string()}, "first");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return copy.Log().find("CheckWhatInsideTag") != std::string::npos; }, 120s))
        << copy.Log() << ReadFile(copy.Folder() / "first.err");
    const std::string log = copy.Log();
    EXPECT_NE(log.find("TFormMain.DecodeInFile"), std::string::npos);
    EXPECT_NE(log.find("Payload of 770 bytes (decompressed) handed over"), std::string::npos);
    // A file the document left in the work folder goes at close; the program ends even while
    // the payload handler still waits on a box or dialog.
    std::ofstream(copy.Folder() / "xsl" / "temp.xml") << "<doc/>";
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, 60s), 0) << ReadFile(copy.Folder() / "first.err");
    EXPECT_NE(copy.Log().find("TFormMain.FormClose"), std::string::npos);
    EXPECT_FALSE(fs::exists(copy.Folder() / "xsl" / "temp.xml"));
}

TEST(Program, EndsWithoutWaitingForAScannerListThatDoesNotArrive) {
    ProgramCopy copy;
    // The only scanner backend answers its device listing in a minute at the earliest.
    const fs::path sane = copy.Scratch() / "sane-waiting";
    fs::create_directories(sane);
    std::ofstream(sane / "dll.conf") << "vexelwait\n";
    const fs::path stamp = copy.Folder() / "stamp.bmp";
    ASSERT_EQ(std::system(("convert '" + (fs::path(VEXEL_SAMPLES_DIR) / "printed-ht6-ct1-2px.png").string() +
                           "' '" + stamp.string() + "'").c_str()),
              0);
    const pid_t pid = copy.Start({stamp.string()}, "waiting",
                                 {"SANE_CONFIG_DIR=" + sane.string(),
                                  "LD_LIBRARY_PATH=" VEXEL_SANE_WAITING_BACKEND_DIR,
                                  "VEXEL_SANE_WAIT_RELEASE=" + (sane / "never").string()});
    ASSERT_GT(pid, 0);
    // The window starts and decodes the command line meanwhile.
    ASSERT_TRUE(WaitFor([&] { return copy.Log().find("CheckWhatInsideTag") != std::string::npos; }, 50s))
        << copy.Log() << ReadFile(copy.Folder() / "waiting.err");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Ended with its clean-up well before the backend answers.
    EXPECT_EQ(WaitExit(pid, 30s), 0) << ReadFile(copy.Folder() / "waiting.err");
    EXPECT_NE(copy.Log().find("TFormMain.FormClose"), std::string::npos);
}

TEST(Program, SecondStartOfTheSameUserIsRefused) {
    ProgramCopy copy;
    const pid_t first = copy.Start({}, "first");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor([&] { return copy.Log().find("TFormMain.FormCreate") != std::string::npos; }, 60s));
    const pid_t second = copy.Start({}, "second");
    ASSERT_GT(second, 0);
    // The second start warns (on standard error as well as in its box) and makes no window.
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(copy.Folder() / "second.err").find("There is already an active instance") !=
               std::string::npos;
    }, 60s));
    ::kill(second, SIGKILL);
    WaitExit(second, 30s);
    const std::string log = copy.Log();
    EXPECT_EQ(log.find("TFormMain.FormCreate"), log.rfind("TFormMain.FormCreate"));
    // The first keeps running until told to end.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
    ::kill(first, SIGINT);
    EXPECT_EQ(WaitExit(first, 60s), 0) << copy.Log() << ReadFile(copy.Folder() / "first.err");
}

TEST(Program, InstanceWarningInTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* text;
    };
    const Case cases[] = {
        {"Italiano (Italia)", "Attenzione! E'già attiva un'istanza del DecoderVexel."},
        {"Italiano (Svizzera)", "Warning! There is already an active instance of DecoderVexel."},
        {"English (United Kingdom)", "Warning! There is already an active instance of DecoderVexel."},
        {"", "Warning! There is already an active instance of DecoderVexel."},
    };
    for (const Case& c : cases) EXPECT_EQ(InstanceWarningText(c.language), c.text) << c.language;
}

}  // namespace
}  // namespace vexel::ui

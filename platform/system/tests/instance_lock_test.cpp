/*
 * Checks that a named lock excludes other processes, that markers can be held side by side, and
 * where the lock files lie. Rivals are forked children that report through their exit code, since
 * the exclusion under test is between processes. The fixture points the runtime folder at a
 * scratch folder, which keeps the tests apart from a running program's locks.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scoped_environment.h"
#include "scratch_folder.h"
#include "vexel/system/InstanceLock.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

// Exit code of a child process that tries the lock: 0 acquired, 1 refused, 2 error.
int TryInAnotherProcess(const char* name, bool marker = false) {
    // The child leaves through _exit, so it does not run on into the remaining tests or remove the
    // scratch folder it shares with the parent. An exception leaves code at 2.
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 2;
        try {
            const auto lock =
                marker ? InstanceLock::HoldMarker(name) : InstanceLock::TryAcquire(name);
            code = lock ? 0 : 1;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 3 stands for a child that did not exit normally, for instance one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override { env_.Set("XDG_RUNTIME_DIR", scratch_.path().string()); }
    // Declared before env_, so the variable is restored before the folder it names is removed.
    testing::ScratchFolder scratch_;
    testing::ScopedEnvironment env_;
};

TEST_F(InstanceLockTest, ASecondProcessIsRefusedWhileTheLockIsHeld) {
    {
        // The inner block bounds the lock's life: inside it the child gets 1, after it 0. Another
        // name is free throughout.
        auto lock = InstanceLock::TryAcquire("DecoderVexelClient");
        ASSERT_TRUE(lock);
        EXPECT_EQ(TryInAnotherProcess("DecoderVexelClient"), 1);
        EXPECT_EQ(TryInAnotherProcess("OtherName"), 0);
    }
    EXPECT_EQ(TryInAnotherProcess("DecoderVexelClient"), 0);
}

TEST_F(InstanceLockTest, TheKernelReleasesTheLockOfAnEndedProcess) {
    const pid_t holder = ::fork();
    if (holder == 0) {
        auto lock = InstanceLock::TryAcquire("DecoderVexelClient");
        ::_exit(lock ? 0 : 1);  // ends without releasing anything itself
    }
    int status = 0;
    ::waitpid(holder, &status, 0);
    // Proves that the child did get the lock; otherwise the acquisition below would show nothing.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(InstanceLock::TryAcquire("DecoderVexelClient"));
}

TEST_F(InstanceLockTest, MarkersDoNotExcludeEachOther) {
    auto marker = InstanceLock::HoldMarker("DecoderVexel");
    ASSERT_TRUE(marker);
    // The parent still holds its marker here, so 0 means both processes hold it at once.
    EXPECT_EQ(TryInAnotherProcess("DecoderVexel", true), 0);
    auto global = InstanceLock::HoldMarker("Global\\DecoderVexel");
    EXPECT_TRUE(global);
}

TEST_F(InstanceLockTest, TheLockFolderIsPrivateAndNamesStayInside) {
    // Dots, slashes and the backslash each become an underscore: "../" gives three, and the name
    // ends up as one file, ___escape_Global_x.lock, inside the folder.
    auto lock = InstanceLock::TryAcquire("../escape/Global\\x");
    ASSERT_TRUE(lock);
    const fs::path folder = scratch_ / "DecoderVexel";
    EXPECT_EQ(InstanceLockFolder(), folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(folder / "___escape_Global_x.lock"));
    EXPECT_FALSE(fs::exists(scratch_ / "escape"));
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheCacheFolderIsUsed) {
    // The fixture has set this variable, so it must be removed for the fallback to be reached.
    env_.Unset("XDG_RUNTIME_DIR");
    env_.Set("XDG_CACHE_HOME", (scratch_ / "cache").string());
    auto lock = InstanceLock::TryAcquire("DecoderVexelClient");
    ASSERT_TRUE(lock);
    EXPECT_EQ(InstanceLockFolder(), scratch_ / "cache" / "DecoderVexel" / "locks");
    EXPECT_EQ(TryInAnotherProcess("DecoderVexelClient"), 1);
}

}  // namespace
}  // namespace vexel::platform

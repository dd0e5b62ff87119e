/*
 * Checks the splitting of parameter texts and the two ways to start a program, waited for and on
 * its own. Small system tools such as touch and sleep serve as programs, and the files they leave
 * in a scratch folder show which arguments and work folder they received.
 */
#include "vexel/system/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "scratch_folder.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

TEST(SplitParameters, BlanksSeparateAndQuotesGroup) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    // Empty text gives no argument, while a pair of quotes gives one empty argument. Quotes may
    // open inside a word: pre"fix one"post stays a single argument. Shell characters pass through
    // as plain text.
    const Case cases[] = {
        {"", {}},
        {"  a  b ", {"a", "b"}},
        {"\"C:\\dir with blank\\f.fo\" \"out dir\"", {"C:\\dir with blank\\f.fo", "out dir"}},
        {"\"\"", {""}},
        {"a;rm -rf $HOME `x` | y", {"a;rm", "-rf", "$HOME", "`x`", "|", "y"}},
        {"pre\"fix one\"post", {"prefix onepost"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.text), c.arguments) << c.text;
}

TEST(RunProcessAndWait, RunsInTheGivenFolderWithoutAShell) {
    testing::ScratchFolder scratch;
    int waits = 0;
    ASSERT_TRUE(RunProcessAndWait("/usr/bin/touch", {"made here", "$(echo x)"}, scratch.path(),
                                  [&waits] { ++waits; }));
    // A shell would have expanded the second name, and splitting at blanks would have made two
    // files of the first.
    EXPECT_TRUE(fs::exists(scratch / "made here"));
    EXPECT_TRUE(fs::exists(scratch / "$(echo x)"));

    // 0.2 seconds leave room for about ten calls at one every 20 ms; the check asks for just one,
    // so a slow machine does not fail it.
    ASSERT_TRUE(RunProcessAndWait("/bin/sleep", {"0.2"}, scratch.path(), [&waits] { ++waits; }));
    EXPECT_GT(waits, 0);
}

TEST(RunProcessAndWait, AMissingProgramOrFolderIsNotStarted) {
    testing::ScratchFolder scratch;
    int waits = 0;
    EXPECT_FALSE(RunProcessAndWait(scratch / "missing", {}, scratch.path(), [&] { ++waits; }));
    EXPECT_FALSE(RunProcessAndWait("/usr/bin/true", {}, scratch / "no-folder", [&] { ++waits; }));
    // The callback must not run at all when the start fails.
    EXPECT_EQ(waits, 0);
}

}  // namespace
}  // namespace vexel::platform

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

TEST(StartProcess, ReturnsAtOnceAndTheProgramRunsOnItsOwn) {
    testing::ScratchFolder scratch;
    ASSERT_TRUE(StartProcess("/usr/bin/touch", {"started"}, scratch.path()));
    // Nothing waits for the program, so its file is polled for, up to 200 times 10 ms, about two
    // seconds.
    for (int i = 0; i < 200 && !fs::exists(scratch / "started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(scratch / "started"));

    // A missing program or work folder must be reported by the call itself, although the program
    // would run detached.
    EXPECT_FALSE(StartProcess(scratch / "missing", {}, scratch.path()));
    EXPECT_FALSE(StartProcess("/usr/bin/true", {}, scratch / "no-folder"));
    EXPECT_FALSE(OpenWithDesktop(""));
}

}  // namespace
}  // namespace vexel::platform

// Modules of the program: the first candidate that loads and has the entry gives it; a module
// that is missing or lacks its entry is a clear failure naming what cannot be started.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vexel/system/LibraryFront.h"
#include "vexel/system/ProgramModule.h"

namespace vexel::platform {
namespace {

std::string FailureOf(const std::string& file, const std::string& builtPath, const char* entry) {
    try {
        LoadProgramModule(file, builtPath, entry, "The viewer");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(ProgramModule, LoadsTheEntryOrSaysWhyNot) {
    // A library the system finds by name stands for a module where the build put it.
    EXPECT_NE(LoadProgramModule("libvexel_none.so", "libm.so.6", "cos", "The viewer"), nullptr);
    struct Case {
        const char* builtPath;
        const char* entry;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent/libvexel_none.so", "Entry", "libvexel_none.so"},
        {"", "Entry", "libvexel_none.so"},
        {"libm.so.6", "NoSuchEntry", "has no NoSuchEntry"},
    };
    for (const Case& c : cases) {
        const std::string failure = FailureOf("libvexel_none.so", c.builtPath, c.entry);
        EXPECT_TRUE(failure.starts_with("The viewer cannot be started: ")) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    }
}

// A library's front loads it with the first symbol asked for, from the first candidate that
// loads; a library that does not load or lacks the symbol is a failure naming what it is.
TEST(LibraryFront, LoadsTheFirstCandidateOrSaysWhyNot) {
    LibraryFront maths({"", "/nonexistent/libvexel_none.so", "libm.so.6"}, "The maths library");
    auto* cosine = reinterpret_cast<double (*)(double)>(maths.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(maths.Symbol("cos"), reinterpret_cast<void*>(cosine));

    struct Case {
        std::vector<std::string> candidates;
        const char* symbol;
        const char* reason;
    };
    const Case cases[] = {
        {{"/nonexistent/libvexel_none.so"}, "cos", "libvexel_none.so"},
        {{}, "cos", "no library to load"},
        {{"libm.so.6"}, "NoSuchSymbol", "has no NoSuchSymbol"},
    };
    for (const Case& c : cases) {
        LibraryFront front(c.candidates, "The maths library");
        std::string failure;
        try {
            front.Symbol(c.symbol);
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        EXPECT_TRUE(failure.starts_with("The maths library cannot be started: ")) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    }
}

TEST(ProgramModule, IsLookedForBesideTheExecutableThenWhereTheBuildPutIt) {
    const auto candidates = ProgramModuleCandidates("libvexel_none.so", "/built/libvexel_none.so");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_TRUE(candidates[0].ends_with("/libvexel_none.so")) << candidates[0];
    EXPECT_NE(candidates[0], "/built/libvexel_none.so");
    EXPECT_EQ(candidates[1], "/built/libvexel_none.so");
    EXPECT_EQ(ProgramModuleCandidates("libvexel_none.so", "").size(), 1u);
}

}  // namespace
}  // namespace vexel::platform

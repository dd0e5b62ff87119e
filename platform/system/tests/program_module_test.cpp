// Modules of the program: the first candidate that loads and has the entry gives it; a module
// that is missing or lacks its entry is a clear failure naming what cannot be started.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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

}  // namespace
}  // namespace vexel::platform

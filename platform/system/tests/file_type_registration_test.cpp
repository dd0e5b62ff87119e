/*
 * Checks the Exec line made for a program path and the files that registering a file type writes.
 * The registration test points the XDG folders into a scratch folder, so the user's real settings
 * stay untouched, then reads the written texts back. It also needs the system's mime database tool
 * to be installed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "scoped_environment.h"
#include "scratch_folder.h"
#include "vexel/system/FileTypeRegistration.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DesktopExecLine, QuotesThePathAsDesktopEntriesRequire) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // Two layers of escaping add up: quoting puts a backslash before a quote, backtick, dollar
    // sign or backslash, and the entry file's string rules then double each backslash. One
    // backslash in the path therefore becomes four, and a dollar sign gets two in front. A percent
    // sign is doubled because it starts a field code such as %f.
    const Case cases[] = {
        {"/opt/dv/DecoderVexel", "\"/opt/dv/DecoderVexel\" %f"},
        {"/opt/my dir/DecoderVexel", "\"/opt/my dir/DecoderVexel\" %f"},
        {"/opt/$x`y`/a\"b", "\"/opt/\\\\$x\\\\`y\\\\`/a\\\\\"b\" %f"},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\" %f"},
        {"/opt/100%/dv", "\"/opt/100%%/dv\" %f"},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecLine(c.program), c.exec) << c.program;
}

TEST(RegisterFileType, WritesOnlyIntoTheUsersDataFolder) {
    // Declared before scratch, so the folder is removed first and the variables are restored last.
    testing::ScopedEnvironment env;
    testing::ScratchFolder scratch;
    env.Set("XDG_DATA_HOME", (scratch / "data").string());
    env.Set("XDG_CONFIG_HOME", (scratch / "config").string());
    FileTypeRegistration r;
    r.mimeType = "application/x-decodervexel-script";
    r.extension = "qusc";
    r.description = "DecoderVexel Scripting File";
    r.entryName = "decodervexel-script.desktop";
    r.appName = "DecoderVexel";
    r.program = "/opt/my dir/DecoderVexel";
    ASSERT_TRUE(RegisterFileType(r));

    // The package file shares its stem with entryName, decodervexel-script, not with the MIME
    // type.
    const std::string package =
        ReadAll(scratch / "data" / "mime" / "packages" / "decodervexel-script.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-decodervexel-script\">"),
              std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.qusc\"/>"), std::string::npos);
    const std::string entry =
        ReadAll(scratch / "data" / "applications" / "decodervexel-script.desktop");
    // The line breaks at both ends make this match a whole line, so extra text before or after the
    // command would fail.
    EXPECT_NE(entry.find("\nExec=\"/opt/my dir/DecoderVexel\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-decodervexel-script;\n"), std::string::npos);

    // The mime database of the user was rebuilt by the real tool from the package.
    EXPECT_TRUE(
        fs::exists(scratch / "data" / "mime" / "application" / "x-decodervexel-script.xml"));
}

}  // namespace
}  // namespace vexel::platform

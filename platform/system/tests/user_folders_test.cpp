/*
 * Checks the per-user folder lookup, the owner-only folder maker and the program's own version
 * data against the real file system. Each folder test works in a scratch directory, and the lookup
 * test also redirects the environment variables, so expected paths are built from values set a few
 * lines earlier.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "scoped_environment.h"
#include "scratch_folder.h"
#include "vexel/system/ProgramInfo.h"
#include "vexel/system/UserFolders.h"

namespace vexel::platform {
namespace {
namespace fs = std::filesystem;

TEST(SpecialFolders, FollowTheBaseDirectoryVariables) {
    testing::ScopedEnvironment env;
    testing::ScratchFolder scratch;
    env.Set("HOME", (scratch / "home").string());
    env.Set("XDG_CONFIG_HOME", (scratch / "cfg").string());
    // The Base Directory rules accept absolute paths only, so the lookup must drop this value and
    // fall back to .cache under HOME.
    env.Set("XDG_CACHE_HOME", "relative/is/ignored");
    env.Unset("XDG_DATA_HOME");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Config), scratch / "cfg");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Cache), scratch / "home" / ".cache");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Data), scratch / "home" / ".local/share");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Documents), scratch / "home" / "Documents");

    fs::create_directories(scratch / "cfg");
    // The lookup above ran before this file existed and gave the plain default. The same call must
    // now see the file, so an answer may not be cached between calls.
    std::ofstream(scratch / "cfg" / "user-dirs.dirs")
        << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n";
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Documents), scratch / "home" / "Documenti");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Desktop), "/srv/desk");
}

TEST(EnsurePrivateFolder, MakesOwnerOnlyFoldersAndRefusesLinks) {
    testing::ScratchFolder scratch;
    const fs::path made = EnsurePrivateFolder(scratch / "a" / "private");
    // Masking with perms::all drops the set-id and sticky bits, leaving 0700 to compare.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    fs::create_directories(scratch / "open");
    fs::permissions(scratch / "open", fs::perms::all);
    EnsurePrivateFolder(scratch / "open");
    EXPECT_EQ(fs::status(scratch / "open").permissions() & fs::perms::all, fs::perms::owner_all);

    // The target was accepted just above, so the link itself has to cause the refusal.
    fs::create_directory_symlink(scratch / "open", scratch / "link");
    EXPECT_THROW(EnsurePrivateFolder(scratch / "link"), std::system_error);
    std::ofstream(scratch / "file") << "x";
    EXPECT_THROW(EnsurePrivateFolder(scratch / "file"), std::system_error);
}

TEST(ProgramInfo, TheRunningExecutableCarriesTheBuildVersion) {
    const auto version = FileVersionOf(ExecutablePath());
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, ProgramVersion());
    EXPECT_EQ(ProgramFolder(), ExecutablePath().parent_path());
    EXPECT_FALSE(FileVersionOf("/etc/hostname"));
    EXPECT_FALSE(FileVersionOf("/no/such/file"));
}

}  // namespace
}  // namespace vexel::platform

/*
 * Covers the routines that touch the operating system: running a program and waiting for it,
 * naming the user's language, marking a running instance, registering a file type and handling
 * files. Each test works in a temporary folder, and where a routine takes its location from the
 * environment, the variable is pointed there first. Results are then judged by the files left
 * behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "FileRoutines.h"
#include "RecordingMainView.h"
#include "SystemRoutines.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using testing::ReadTextFile;
using testing::TempFolder;
using testing::WriteTextFile;

// A small program of the test's own, made by copying a system tool into the folder.
fs::path CopyTool(const fs::path& folder, const char* tool, const char* name) {
    // copy_file does not create the target's folder, so it has to exist first.
    fs::create_directories(folder);
    fs::copy_file(tool, folder / name);
    return folder / name;
}

TEST(RunAndWait, RunsInTheProgramsFolderAndPumpsMessages) {
    TempFolder folder;
    const fs::path touch = CopyTool(folder / "tools dir", "/usr/bin/touch", "touch");
    testing::RecordingMainView view;
    // The names are relative, so finding the files in the tools folder proves that it was the
    // working folder. The quotes keep "first file" together as one argument.
    ASSERT_TRUE(RunAndWait(touch, "\"first file\" second", 1, &view));
    EXPECT_TRUE(fs::exists(folder / "tools dir" / "first file"));
    EXPECT_TRUE(fs::exists(folder / "tools dir" / "second"));

    const fs::path sleep = CopyTool(folder / "tools dir", "/bin/sleep", "sleep");
    // The sleep keeps the program alive long enough for the wait loop to pump messages at least
    // once.
    ASSERT_TRUE(RunAndWait(sleep, "0.2", 1, &view));
    EXPECT_GT(view.processMessagesCount, 0);
}

TEST(RunAndWait, RefusesMissingProgramsAndOverlongCommandLines) {
    TempFolder folder;
    testing::RecordingMainView view;
    EXPECT_FALSE(RunAndWait(folder / "Ostrinel", "\"a.fo\" \"w\"", 1, &view));
    // A missing program is refused before any waiting starts.
    EXPECT_EQ(view.processMessagesCount, 0);

    const fs::path touch = CopyTool(folder.path(), "/usr/bin/touch", "touch");
    // Parameters that fill the command line exactly: file names of at most 100 characters.
    std::string params;
    std::string lastName;
    // The command line is the program's path, one space and the parameters, so this is what
    // remains for the parameters.
    const size_t room = kMaxCommandLine - touch.string().size() - 1;
    // Each round adds a separating space and a name of up to 100 equal letters. With room for 250
    // characters that gives 100 a's, 100 b's and 48 c's, plus two spaces.
    for (char letter = 'a'; params.size() < room; ++letter) {
        if (!params.empty()) params += ' ';
        lastName = std::string(std::min<size_t>(100, room - params.size()), letter);
        params += lastName;
    }
    ASSERT_EQ(params.size(), room);
    EXPECT_TRUE(RunAndWait(touch, params, 1, nullptr));
    EXPECT_TRUE(fs::exists(folder / lastName));
    // Cleared so that the refused run below can be shown to have created nothing.
    fs::remove(folder / lastName);
    // One more character is refused, never cut.
    EXPECT_FALSE(RunAndWait(touch, params + "x", 1, nullptr));
    EXPECT_FALSE(fs::exists(folder / lastName));
    EXPECT_FALSE(fs::exists(folder / (lastName + "x")));
}

TEST(CurrentLanguageName, NamesTheUsersLocale) {
    platform::testing::ScopedEnvironment env;
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the caller would
    // hide the one set here.
    env.Unset("LC_ALL");
    env.Unset("LC_MESSAGES");
    env.Set("LANG", "it_IT.UTF-8");
    EXPECT_EQ(CurrentLanguageName(), "Italiano (Italia)");
    env.Set("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(CurrentLanguageName(), "English (United States)");
}

TEST(CreateInstanceMutex, MarksTheProgramAsRunningForThisUser) {
    platform::testing::ScopedEnvironment env;
    TempFolder folder;
    env.Set("XDG_RUNTIME_DIR", folder.path().string());
    CreateInstanceMutex("DecoderVexel");
    EXPECT_TRUE(fs::exists(folder / "DecoderVexel" / "DecoderVexel.lock"));
    EXPECT_TRUE(fs::exists(folder / "DecoderVexel" / "Global_DecoderVexel.lock"));
}

TEST(RegisterScriptFileType, RegistersQuscForThisUserOnly) {
    platform::testing::ScopedEnvironment env;
    TempFolder folder;
    env.Set("XDG_DATA_HOME", (folder / "data").string());
    env.Set("XDG_CONFIG_HOME", (folder / "config").string());
    RegisterScriptFileType("/opt/Decoder Vexel/DecoderVexel");
    const std::string entry =
        ReadTextFile(folder / "data" / "applications" / "decodervexel-script.desktop");
    // The path contains a space and must be quoted; %f is where the desktop puts the opened file.
    EXPECT_NE(entry.find("Exec=\"/opt/Decoder Vexel/DecoderVexel\" %f"), std::string::npos);
    EXPECT_NE(entry.find("Comment=DecoderVexel Scripting File"), std::string::npos);
    EXPECT_NE(ReadTextFile(folder / "data" / "mime" / "packages" / "decodervexel-script.xml")
                  .find("*.qusc"),
              std::string::npos);
}

TEST(FileRoutines, CopyOpenAndFolders) {
    platform::testing::ScopedEnvironment env;
    TempFolder folder;
    WriteTextFile(folder / "src.txt", "new");
    WriteTextFile(folder / "dst.txt", "old");
    // The last argument decides what happens to an existing target: 0 refuses and leaves it as it
    // was, 1 overwrites it. A target that does not exist is created with either.
    EXPECT_FALSE(CopyFileTo(folder / "src.txt", folder / "dst.txt", 0));
    EXPECT_EQ(ReadTextFile(folder / "dst.txt"), "old");
    EXPECT_TRUE(CopyFileTo(folder / "src.txt", folder / "dst.txt", 1));
    EXPECT_EQ(ReadTextFile(folder / "dst.txt"), "new");
    EXPECT_TRUE(CopyFileTo(folder / "src.txt", folder / "fresh.txt", 0));
    EXPECT_FALSE(CopyFileTo(folder / "missing", folder / "x", 1));

    EXPECT_TRUE(FileCanBeOpened(folder / "src.txt"));
    EXPECT_FALSE(FileCanBeOpened(folder / "missing"));
    ::chmod((folder / "src.txt").c_str(), 0400);
    if (::geteuid() != 0) {  // the superuser opens it anyway
        // A file that can be read but not written does not count as openable.
        EXPECT_FALSE(FileCanBeOpened(folder / "src.txt"));
    }

    env.Set("TMPDIR", folder.path().string());
    EXPECT_EQ(GetTempDir(), folder.path().string() + "/");
    env.Set("HOME", folder.path().string());
    env.Unset("XDG_CONFIG_HOME");
    // Without a configured location, Documents is taken to lie directly under HOME.
    EXPECT_EQ(GetSpecialFolder(platform::SpecialFolder::Documents),
              (folder / "Documents").string());
}

}  // namespace
}  // namespace vexel::shell

/*
 * Checks the log from the layout of one line up to the rotation of whole files, and the version
 * text that goes into each line. LogFileTest points the log at a temporary folder and initialises
 * it before each test; the rotation tests skip that and hand RotateLogFiles a folder and a fixed
 * time. File ages are set by hand, so the results do not depend on the day of the run. The folder
 * test uses the real place beside the program and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

#include "LogUtil.h"
#include "VersionRoutines.h"
#include "temp_folder.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::shell {
namespace {
namespace fs = std::filesystem;
using std::chrono::system_clock;
using testing::ReadTextFile;
using testing::TempFolder;
using testing::WriteTextFile;

// std::tm counts years from 1900 and months from 0, so March 2026 goes in as 126 and 2. With
// tm_isdst at -1, mktime works out summer time itself. The milliseconds are added afterwards
// because time_t holds whole seconds here.
system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                   int millisecond = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(millisecond);
}

// last_write_time works in file_clock, whose epoch may differ from that of system_clock, so the
// time has to be converted.
void SetLastWrite(const fs::path& file, system_clock::time_point when) {
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The path must be set before InitLog, which creates the folder it names.
        SetLogPath(folder_ / "logs");
        InitLog();
    }
    TempFolder folder_;
};

TEST_F(LogFileTest, InitLogCreatesTheFolderAndTakesTheBuildVersion) {
    EXPECT_TRUE(fs::is_directory(folder_ / "logs"));
    EXPECT_EQ(LogDir(), folder_ / "logs");
    // InitLog also moves the working directory to the program's folder, so relative paths in later
    // code start from there.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), platform::ProgramFolder()));
    const auto v = platform::ProgramVersion();
    EXPECT_EQ(SWVersion(), std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                               std::to_string(v[2]) + "." + std::to_string(v[3]));
}

// The category is padded to 16 characters and followed by one space: "Msg" gets 13 + 1 = 14
// spaces. Kind 2 indents the text by two more, giving 16. A longer category is not cut and still
// gets its separating space. Kinds 0 and 3 give an empty line.
TEST_F(LogFileTest, LineLayoutByKind) {
    const auto when = LocalTime(2015, 8, 27, 14, 3, 9, 123);
    const std::string version = SWVersion();
    EXPECT_EQ(FormatLogLine("Msg", 1, "DecodeVexel", when),
              "2015/08/27 14:03:09:123 SW Ver:" + version + "  Msg              DecodeVexel");
    EXPECT_EQ(FormatLogLine("Msg", 2, "detail", when),
              "2015/08/27 14:03:09:123 SW Ver:" + version + "  Msg                detail");
    EXPECT_EQ(FormatLogLine("ACategoryLongerThan16", 1, "x", when),
              "2015/08/27 14:03:09:123 SW Ver:" + version + "  ACategoryLongerThan16 x");
    EXPECT_EQ(FormatLogLine("ACategoryLongerThan16", 2, "x", when),
              "2015/08/27 14:03:09:123 SW Ver:" + version + "  ACategoryLongerThan16   x");
    EXPECT_EQ(FormatLogLine("Msg", 0, "ignored", when), "");
    EXPECT_EQ(FormatLogLine("Msg", 3, "ignored", when), "");
}

// Kinds 0 and 3 both format to nothing, but they differ in the file: kind 0 writes an empty line
// and kind 3 leaves the file untouched.
TEST_F(LogFileTest, WriteLogCreatesThenAppendsOneLinePerCall) {
    const fs::path log = folder_ / "logs" / "LOG.LOG";
    ASSERT_FALSE(fs::exists(log));
    WriteLog("Msg", 1, "first");
    ASSERT_TRUE(fs::exists(log));
    WriteLog("Msg", 0, "no text for kind 0");
    // Taken after the call with kind 0, so the comparison below isolates the call with kind 3.
    const std::string beforeKind3 = ReadTextFile(log);
    WriteLog("Msg", 3, "not written");
    EXPECT_EQ(ReadTextFile(log), beforeKind3);
    WriteLog("Msg", 2, "second");

    const std::string text = ReadTextFile(log);
    const std::regex layout(
        "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} SW Ver:[0-9.]+  Msg {14}first\r\n"
        "\r\n"
        "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} SW Ver:[0-9.]+  Msg {16}second\r\n");
    // regex_match must cover the whole text, so an extra line or a missing CR LF fails as well.
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

// WriteLog does not create the folder again; it reports the loss to the caller as an exception.
TEST_F(LogFileTest, WriteLogRaisesWhenTheFolderIsGone) {
    fs::remove_all(folder_ / "logs");
    EXPECT_THROW(WriteLog("Msg", 1, "x"), std::system_error);
}

// Age counts in days before now, 3 March 10:00. 24 February is day seven and is kept; 20 February
// is past the week and is deleted. Only LOG.LOG and names of the form Log_, 14 digits, .Log take
// part, so Log_today.Log stays although it is just as old.
TEST(LogRotation, RenamesEarlierDaysDeletesOlderThanAWeekAndLeavesOtherFiles) {
    TempFolder folder;
    const auto now = LocalTime(2026, 3, 3, 10, 0, 0);
    const auto threeDaysAgo = LocalTime(2026, 2, 28, 9, 15, 30);
    const auto sevenDaysAgo = LocalTime(2026, 2, 24, 23, 59, 0);
    const auto twelveDaysAgo = LocalTime(2026, 2, 20, 8, 0, 0);

    struct File {
        const char* name;
        system_clock::time_point written;
    };
    const File files[] = {
        {"LOG.LOG", threeDaysAgo},
        {"Log_20260224235900.Log", sevenDaysAgo},  // renamed at an earlier start
        {"Log_20260220080000.Log", twelveDaysAgo},
        {"other.log", twelveDaysAgo},      // not the program's: left alone
        {"notes.LOG", threeDaysAgo},       // likewise
        {"Log_today.Log", twelveDaysAgo},  // not a name the rotation gives
    };
    for (const File& f : files) {
        // Each file holds its own first name, so its origin can still be told after a rename.
        WriteTextFile(folder / f.name, f.name);
        // Must follow the writing, which would set the time to the present again.
        SetLastWrite(folder / f.name, f.written);
    }

    RotateLogFiles(folder.path(), now);

    const std::string renamed = DatedLogName(threeDaysAgo);
    // The name comes from the file's last write, 28 February 09:15:30, and not from the time of
    // the rotation.
    EXPECT_EQ(renamed, "Log_20260228091530.Log");
    EXPECT_FALSE(fs::exists(folder / "LOG.LOG"));
    EXPECT_EQ(ReadTextFile(folder / renamed), "LOG.LOG");
    EXPECT_EQ(ReadTextFile(folder / "Log_20260224235900.Log"), "Log_20260224235900.Log");
    EXPECT_FALSE(fs::exists(folder / "Log_20260220080000.Log"));
    EXPECT_TRUE(fs::exists(folder / "other.log"));
    EXPECT_TRUE(fs::exists(folder / "notes.LOG"));
    EXPECT_TRUE(fs::exists(folder / "Log_today.Log"));

    // The renamed file keeps its time: the next start leaves it as it is.
    RotateLogFiles(folder.path(), now);
    EXPECT_TRUE(fs::exists(folder / renamed));
}

// Two rotations on the same file: written today it stays, and dated yesterday it is renamed over a
// file that already has the target name.
TEST(LogRotation, TodaysLogStaysAndARenameReplacesAnEqualName) {
    TempFolder folder;
    const auto now = LocalTime(2026, 3, 3, 10, 0, 0);
    const auto today = LocalTime(2026, 3, 3, 8, 0, 0);
    const auto yesterday = LocalTime(2026, 3, 2, 8, 0, 0);
    WriteTextFile(folder / "LOG.LOG", "today");
    SetLastWrite(folder / "LOG.LOG", today);
    RotateLogFiles(folder.path(), now);
    EXPECT_EQ(ReadTextFile(folder / "LOG.LOG"), "today");

    SetLastWrite(folder / "LOG.LOG", yesterday);
    WriteTextFile(folder / DatedLogName(yesterday), "older copy");
    SetLastWrite(folder / DatedLogName(yesterday), yesterday);
    RotateLogFiles(folder.path(), now);
    // The content "today" is what LOG.LOG held, so the older copy has been replaced.
    EXPECT_EQ(ReadTextFile(folder / DatedLogName(yesterday)), "today");
}

// The target is dated 1 January, old enough to be rotated if the link were followed. Both the
// target's content and the link must be left as they are.
TEST(LogRotation, SymbolicLinksAreNotFollowed) {
    TempFolder folder;
    const auto now = LocalTime(2026, 3, 3, 10, 0, 0);
    WriteTextFile(folder / "elsewhere" / "target.txt", "keep");
    SetLastWrite(folder / "elsewhere" / "target.txt", LocalTime(2026, 1, 1, 0, 0, 0));
    fs::create_directories(folder / "logs");
    fs::create_symlink(folder / "elsewhere" / "target.txt", folder / "logs" / "LOG.LOG");
    RotateLogFiles(folder / "logs", now);
    EXPECT_EQ(ReadTextFile(folder / "elsewhere" / "target.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "logs" / "LOG.LOG"));
}

// Works on the real LOG folder beside the test program and deletes it with all its contents at the
// end.
TEST(LogFolder, EmptySettingUsesTheLogFolderBesideTheProgram) {
    SetLogPath({});
    InitLog();
    EXPECT_EQ(LogDir(), platform::ProgramFolder() / "LOG");
    EXPECT_TRUE(fs::is_directory(LogDir()));
    fs::remove_all(LogDir());
}

// An empty precision, %.d, prints like %d, while %.3d fills up with zeros, so 7 becomes 007. A
// file without version data gives an empty text.
TEST(VersionText, FormatsTheFourWords) {
    const auto exe = platform::ExecutablePath();
    const auto v = platform::ProgramVersion();
    const std::string dotted = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                               std::to_string(v[2]) + "." + std::to_string(v[3]);
    EXPECT_EQ(GetFileVersionText(exe, "%d.%d.%d.%d"), dotted);
    EXPECT_EQ(GetFileVersionText(exe, "%.d.%.d.%.d.%.d"), dotted);
    // Holds only while the second number has at most three digits: with four, the unsigned 3 -
    // size would wrap to a huge length.
    EXPECT_EQ(GetFileVersionText(exe, "v%d.%.3d"),
              "v" + std::to_string(v[0]) + "." + std::string(3 - std::to_string(v[1]).size(), '0') +
                  std::to_string(v[1]));
    EXPECT_EQ(GetExeVersion(), dotted);
    EXPECT_EQ(GetExeVersionStrict(), dotted);
    EXPECT_EQ(GetFileVersionText("/etc/hostname", "%d.%d.%d.%d"), "");
}

}  // namespace
}  // namespace vexel::shell

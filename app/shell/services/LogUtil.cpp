/*
 * Keeps the program's text log: lines are formatted here, appended to one file, and files of
 * earlier days are renamed or removed. One LogSettings instance is shared by the whole file.
 * SetLogPath has to come before InitLog, which fixes folder and version text and then rotates;
 * WriteLog, LogDir and FormatLogLine read what it stored. Writing failures surface as
 * std::system_error, while rotation skips a file it cannot handle and goes on.
 */
#include "LogUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "VersionRoutines.h"
#include "local_time.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::shell {
namespace fs = std::filesystem;

namespace {

struct LogSettings {
    fs::path logPath;
    fs::path logDir;
    std::string swVersion;
};

// Built on the first call, so a caller that runs during static initialisation still finds a
// constructed object.
LogSettings& settings() {
    static LogSettings values;
    return values;
}

constexpr std::string_view kLogFileName = "LOG.LOG";
constexpr std::string_view kLineEnd = "\r\n";

// Local time with milliseconds after a colon, as in "2024/03/05 09:07:02:045"; tm counts years
// from 1900 and months from 0, hence the additions.
std::string TimeStamp(std::chrono::system_clock::time_point when) {
    const LocalTime local = ToLocalTime(when);
    const std::tm& t = local.fields;
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%03d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, local.milliseconds);
    return text;
}

void AppendToFile(const fs::path& file, std::string_view bytes) {
    // O_APPEND places every write at the current end of the file, so lines added by another
    // process are not overwritten.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), file.string());
    // write may take only part of the bytes, so the loop goes on with the rest; a call interrupted
    // by a signal is repeated.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may change errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), file.string());
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), file.string());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Only "LOG.LOG" and the dated names the rotation gives; other *.log files of the folder
// belong to someone else.
bool IsOwnLogFile(std::string_view name) {
    if (EqualsIgnoringCase(name, kLogFileName)) return true;
    constexpr std::string_view prefix = "Log_", suffix = ".Log";
    // The length, 4 + 14 + 4 = 22, is tested first: it keeps the substr calls in range and prefix,
    // digits and suffix from overlapping. Unlike "LOG.LOG", dated names must match in case.
    if (name.size() != prefix.size() + 14 + suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    if (name.substr(name.size() - suffix.size()) != suffix) return false;
    for (char c : name.substr(prefix.size(), 14))
        if (c < '0' || c > '9') return false;
    return true;
}

void ChangeFolder(const fs::path& folder) {
    if (::chdir(folder.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

}  // namespace

std::string FormatLogLine(std::string_view category, int kind, std::string_view text,
                          std::chrono::system_clock::time_point when) {
    if (kind != kLogEntry && kind != kLogDetail) return {};
    std::string line = TimeStamp(when);
    line += " SW Ver:";
    line += settings().swVersion;
    line += "  ";
    line += category;
    // Pads the category to 16 columns so that texts line up: a name of 6 characters gets 10
    // spaces, a longer one is kept whole and shifts its text.
    if (category.size() < 16) line.append(16 - category.size(), ' ');
    // Details stand two columns further in than entries.
    line += kind == kLogEntry ? " " : "   ";
    line += text;
    return line;
}

void WriteLog(std::string_view category, int kind, std::string_view text) {
    // Before InitLog the folder is empty, so the path is plain "LOG.LOG" in the current folder.
    const fs::path file = settings().logDir / kLogFileName;
    std::string bytes;
    if (kind == kLogEmptyLine) {
        bytes = kLineEnd;
    } else if (kind == kLogEntry || kind == kLogDetail) {
        bytes = FormatLogLine(category, kind, text, std::chrono::system_clock::now());
        bytes += kLineEnd;
    }
    // For an unknown kind bytes is empty: the file is still opened, and created if absent, but
    // gains nothing.
    AppendToFile(file, bytes);
}

// Only stores the path; the folder in use changes at the next InitLog.
void SetLogPath(const fs::path& configured) { settings().logPath = configured; }

const fs::path& LogDir() { return settings().logDir; }

const std::string& SWVersion() { return settings().swVersion; }

fs::path ScanImageLogFile() { return settings().logDir / "DecoderVexelScan.jpg"; }

std::string DatedLogName(std::chrono::system_clock::time_point lastWrite) {
    const std::tm& t = ToLocalTime(lastWrite).fields;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return std::string("Log_") + stamp + ".Log";
}

void RotateLogFiles(const fs::path& folder, std::chrono::system_clock::time_point now) {
    const long today = LocalDayNumber(now);
    std::error_code ec;
    // Names are gathered first because renaming during the listing could make a file turn up twice
    // or not at all.
    std::vector<fs::path> candidates;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // is_regular_file follows links, so links need their own test to be left alone.
        if (IsOwnLogFile(name) && entry.is_regular_file(ec) && !entry.is_symlink(ec))
            candidates.push_back(entry.path());
    }
    for (const fs::path& file : candidates) {
        const auto written = fs::last_write_time(file, ec);
        if (ec) continue;
        const auto writtenAt = ToSystemTime(written);
        const long day = LocalDayNumber(writtenAt);
        // With today as day 100, a file of day 92 is deleted, one of day 93 is renamed and one of
        // day 100 stays. A day later than today is renamed as well.
        if (day < today - 7) {
            fs::remove(file, ec);
        } else if (day != today) {
            const fs::path target = folder / DatedLogName(writtenAt);
            // Renaming keeps the last-write time, so an already dated file gives its own name
            // again; without this test the next line would delete it.
            if (target.filename() == file.filename()) continue;
            fs::remove(target, ec);
            fs::rename(file, target, ec);
        }
    }
}

void InitLog() {
    LogSettings& s = settings();
    s.swVersion = GetFileVersionText(platform::ExecutablePath(), "%d.%d.%d.%d");
    s.logDir = s.logPath.empty() ? platform::ProgramFolder() / "LOG" : s.logPath;
    std::error_code ec;
    if (!fs::is_directory(s.logDir, ec)) {
        fs::create_directories(s.logDir, ec);
        if (ec) throw std::system_error(ec, s.logDir.string());
    }
    ChangeFolder(s.logDir);
    RotateLogFiles(s.logDir, std::chrono::system_clock::now());
    // The process is left in the program folder, whatever its current folder was before.
    ChangeFolder(platform::ProgramFolder());
}

}  // namespace vexel::shell

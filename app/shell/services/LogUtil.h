// The program's plain-text trace: "LOG.LOG" in the log folder, one line per call, and the
// rotation of earlier days' files at start-up.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexel::shell {

// Line kinds of WriteLog.
inline constexpr int kLogEmptyLine = 0;
inline constexpr int kLogEntry = 1;   // a routine's name on entry
inline constexpr int kLogDetail = 2;  // details while it works

// Appends one line to LogDir()/"LOG.LOG", opening and closing the file on every call.
// Kind 0 writes an empty line, kinds 1 and 2 a stamped line, any other kind nothing.
// Throws std::system_error when the file cannot be opened or written.
void WriteLog(std::string_view category, int kind, std::string_view text);

// The configured log folder (setting LogPathDir); read by InitLog. May be empty.
void SetLogPath(const std::filesystem::path& configured);

// Fixes the log folder and the version text, creates the folder when missing and renames or
// deletes the files of earlier days. Throws std::system_error when the folder cannot be made.
void InitLog();

// Set by InitLog; empty before.
const std::filesystem::path& LogDir();
const std::string& SWVersion();

// The file that keeps the picture of the last decode attempt or paste.
std::filesystem::path ScanImageLogFile();

// The line WriteLog writes for one call at the given time, without its line end; empty for
// kind 0 and for kinds it does not write.
std::string FormatLogLine(std::string_view category, int kind, std::string_view text,
                          std::chrono::system_clock::time_point when);

// The rotation step of InitLog on its own, with "today" given, so it can be checked against
// files with chosen times.
void RotateLogFiles(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

// "Log_" + last-write time as yyyymmddhhnnss + ".Log": the name of an earlier day's log.
std::string DatedLogName(std::chrono::system_clock::time_point lastWrite);

}  // namespace vexel::shell

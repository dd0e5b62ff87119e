// Local broken-down time of a clock reading, for the log's time stamps and day arithmetic.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>

namespace vexel::shell {

struct LocalTime {
    std::tm fields{};
    int milliseconds = 0;
};

LocalTime ToLocalTime(std::chrono::system_clock::time_point when);

// Days since the epoch of the local calendar date of a clock reading.
long LocalDayNumber(std::chrono::system_clock::time_point when);

std::chrono::system_clock::time_point ToSystemTime(std::filesystem::file_time_type fileTime);

}  // namespace vexel::shell

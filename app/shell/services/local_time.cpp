/*
 * Converts clock readings to local calendar fields and day numbers, and file times to system clock
 * times. LocalDayNumber takes its date from ToLocalTime, so both follow the same time zone.
 */
#include "local_time.h"

namespace vexel::shell {

LocalTime ToLocalTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    LocalTime result;
    const std::time_t seconds = system_clock::to_time_t(when);
    localtime_r(&seconds, &result.fields);
    auto sinceSecond = when - system_clock::from_time_t(seconds);
    auto ms = duration_cast<milliseconds>(sinceSecond).count();
    if (ms < 0) ms = 0;  // to_time_t may round up on some clocks
    result.milliseconds = static_cast<int>(ms % 1000);
    return result;
}

long LocalDayNumber(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Binding the reference to a member keeps the whole temporary LocalTime alive to the end of
    // the function.
    const std::tm& t = ToLocalTime(when).fields;
    const year_month_day date{year{t.tm_year + 1900}, month{static_cast<unsigned>(t.tm_mon + 1)},
                              day{static_cast<unsigned>(t.tm_mday)}};
    // Counts calendar dates, not elapsed hours: 2 January 1970 gives 1, whatever the time of day.
    return static_cast<long>(sys_days{date}.time_since_epoch().count());
}

std::chrono::system_clock::time_point ToSystemTime(std::filesystem::file_time_type fileTime) {
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(fileTime));
}

}  // namespace vexel::shell

/*
 * Reads the version words of a file and writes them through a small format interpreter. The dotted
 * form, the executable's version and its strict variant are built on each other, so a missing
 * version travels up as an empty text until GetExeVersionStrict turns it into an exception.
 */
#include "VersionRoutines.h"

#include <stdexcept>

#include "vexel/system/ProgramInfo.h"

namespace vexel::shell {

namespace {

// Only the integer conversions a version format needs; any other text is copied as it stands.
std::string ApplyVersionFormat(std::string_view format, const platform::VersionWords& words) {
    // Here next counts the words used and moves on only when a "%d" is filled in; once they run
    // out, a further "%d" is copied as it stands.
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // The scan looks ahead with j and moves i only when a conversion is complete.
        size_t j = i + 1;
        int minDigits = 0;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                minDigits = minDigits * 10 + (format[j++] - '0');
        }
        if (j < format.size() && format[j] == 'd' && next < words.size()) {
            // Pads with zeros on the left and never shortens: "%.3d" turns 7 into "007" and leaves
            // 1234 whole.
            std::string digits = std::to_string(words[next++]);
            if (static_cast<int>(digits.size()) < minDigits)
                digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
            out += digits;
            i = j;
        } else if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
        } else {
            // i stays on the "%", so the characters after it are copied by the next rounds: "%x"
            // comes out as "%x".
            out += '%';
        }
    }
    return out;
}

}  // namespace

std::string GetFileVersionText(const std::filesystem::path& file, std::string_view format) {
    const auto words = platform::FileVersionOf(file);
    if (!words) return {};
    return ApplyVersionFormat(format, *words);
}

std::string GetFileVersionDotted(const std::filesystem::path& file) {
    return GetFileVersionText(file, "%d.%d.%d.%d");
}

std::string GetExeVersion() { return GetFileVersionDotted(platform::ExecutablePath()); }

std::string GetExeVersionStrict() {
    std::string version = GetExeVersion();
    if (version.empty()) throw std::runtime_error("the executable has no version information");
    return version;
}

}  // namespace vexel::shell

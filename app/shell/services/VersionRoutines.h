// The program's version as the log, the update check and the About box show it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexel::shell {

// The format applied to the four version words of the file (major, minor, release, build);
// each "%d" or "%.Nd" takes the next word. Empty when the file has no version information.
std::string GetFileVersionText(const std::filesystem::path& file, std::string_view format);

// The four version words joined by "."; empty when the file has no version information.
std::string GetFileVersionDotted(const std::filesystem::path& file);

// GetFileVersionDotted of the running executable.
std::string GetExeVersion();

// "%d.%d.%d.%d" of the running executable; throws std::runtime_error when it has no version.
std::string GetExeVersionStrict();

}  // namespace vexel::shell

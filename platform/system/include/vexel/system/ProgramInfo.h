// Where the running program lives and which version it is.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace vexel::platform {

// The four version numbers in the order major, minor, release, build.
using VersionWords = std::array<int, 4>;

// The path of the running executable.
std::filesystem::path ExecutablePath();

// The folder of the running executable: the program folder of the portable layout.
std::filesystem::path ProgramFolder();

// The version the program was built with.
VersionWords ProgramVersion();

// The version of a file: the program's own version for the running executable, none for any
// other file (only the program's own files carry one).
std::optional<VersionWords> FileVersionOf(const std::filesystem::path& file);

}  // namespace vexel::platform

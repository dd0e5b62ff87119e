/*
 * Answers questions about the running program from the /proc/self/exe link and the version
 * constants of the build.
 */
#include <system_error>

#include "build_version.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::platform {

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::system_error(ec, "reading the executable path");
    return exe;
}

std::filesystem::path ProgramFolder() { return ExecutablePath().parent_path(); }

VersionWords ProgramVersion() {
    return {build::kVersionMajor, build::kVersionMinor, build::kVersionPatch, build::kVersionTweak};
}

std::optional<VersionWords> FileVersionOf(const std::filesystem::path& file) {
    std::error_code ec;
    // Compares file identity, so a symbolic or hard link to the running program matches too; a
    // different or missing file gives nullopt.
    if (!std::filesystem::equivalent(file, ExecutablePath(), ec) || ec) return std::nullopt;
    return ProgramVersion();
}

}  // namespace vexel::platform

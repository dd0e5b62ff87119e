/*
 * Thin wrappers over the file system and the platform's folder lookups that report failure as
 * false.
 */
#include "FileRoutines.h"

#include <fcntl.h>
#include <unistd.h>

namespace vexel::shell {
namespace fs = std::filesystem;

bool CopyFileTo(const fs::path& source, const fs::path& destination, std::uint8_t overwrite) {
    std::error_code ec;
    // Any value other than 1 keeps an existing destination; the copy then fails and the result is
    // false.
    const auto options =
        overwrite == 1 ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    return fs::copy_file(source, destination, options, ec) && !ec;
}

bool FileCanBeOpened(const fs::path& file) {
    // Without O_CREAT a missing file makes this fail instead of being created.
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string GetTempDir() {
    std::string folder = platform::TempFolder().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string GetSpecialFolder(platform::SpecialFolder folder) {
    return platform::SpecialFolderPath(folder).string();
}

}  // namespace vexel::shell

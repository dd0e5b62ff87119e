/*
 * Turns a folder kind into a path by asking an XDG variable first, then the user's home, and can
 * create folders closed to other users. The lookups hand back an empty path when nothing is known,
 * while the two functions that make folders throw std::system_error. PrivateProgramFolder joins
 * both halves: it takes the cache folder from the lookup and passes each level it adds to
 * EnsurePrivateFolder.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "vexel/system/UserFolders.h"

namespace vexel::platform {
namespace fs = std::filesystem;

namespace {

// Unset, empty and relative values all give an empty path, so callers have a single test for "not
// usable" and never depend on the current folder.
fs::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    fs::path p(value);
    return p.is_absolute() ? p : fs::path();
}

fs::path HomeFolder() {
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

fs::path BaseFolder(const char* variable, const char* belowHome) {
    if (fs::path p = AbsoluteFromEnvironment(variable); !p.empty()) return p;
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / belowHome;
}

// A user directory from user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
fs::path UserDirectory(std::string_view key, const char* fallback) {
    // The environment is not asked for key itself, only for the config folder. Without a readable
    // file the loop does not run and the fallback below home is used.
    const fs::path home = HomeFolder();
    std::ifstream dirs(BaseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(std::string(key) + "=\"", 0) != 0 || line.back() != '"') continue;
        // Skips key, the equals sign and the opening quote, and drops the closing one. For
        // XDG_DESKTOP_DIR="$HOME/Desktop" (31 characters, key 15) it takes 13 characters from
        // position 17: $HOME/Desktop.
        std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        // relative_path drops the leading slash of "/Documents"; joining an absolute path would
        // replace home instead of extending it.
        if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
        if (fs::path(value).is_absolute()) return value;
    }
    return home.empty() ? fs::path() : home / fallback;
}

}  // namespace

fs::path SpecialFolderPath(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::Home:
            return HomeFolder();
        case SpecialFolder::Documents:
            return UserDirectory("XDG_DOCUMENTS_DIR", "Documents");
        case SpecialFolder::Desktop:
            return UserDirectory("XDG_DESKTOP_DIR", "Desktop");
        case SpecialFolder::Config:
            return BaseFolder("XDG_CONFIG_HOME", ".config");
        case SpecialFolder::Cache:
            return BaseFolder("XDG_CACHE_HOME", ".cache");
        case SpecialFolder::Data:
            return BaseFolder("XDG_DATA_HOME", ".local/share");
        case SpecialFolder::Runtime:
            return AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    }
    return {};
}

fs::path TempFolder() {
    fs::path tmp = AbsoluteFromEnvironment("TMPDIR");
    return tmp.empty() ? fs::path("/tmp") : tmp;
}

fs::path EnsurePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    // An error here is left to mkdir below, which then fails with its own errno. Parents get
    // default permissions; only the last folder is made 0700.
    if (!folder.parent_path().empty()) fs::create_directories(folder.parent_path(), ec);
    // An existing entry is no failure yet: the checks below decide whether it is acceptable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), folder.string());
    struct stat info {};
    // lstat describes a symbolic link itself rather than its target, so the folder test below
    // turns it down.
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw std::system_error(EPERM, std::generic_category(),
                                folder.string() + " is not a private folder of this user");
    // Tightens a folder that was there already: 0755 & 077 is 055, not zero, so it becomes 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
    return folder;
}

fs::path PrivateProgramFolder(std::string_view purpose) {
    const fs::path cache = SpecialFolderPath(SpecialFolder::Cache);
    if (cache.empty()) throw std::system_error(ENOENT, std::generic_category(), "no cache folder");
    const fs::path program = cache / "DecoderVexel";
    // Made on its own first, because as a mere parent of the purpose folder it would be created
    // with default permissions.
    EnsurePrivateFolder(program);
    return EnsurePrivateFolder(program / purpose);
}

}  // namespace vexel::platform

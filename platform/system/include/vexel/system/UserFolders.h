// The user's folders, as the freedesktop base-directory and user-directory rules name them.
#pragma once

#include <filesystem>
#include <string_view>

namespace vexel::platform {

enum class SpecialFolder {
    Home,
    Documents,
    Desktop,
    Config,   // $XDG_CONFIG_HOME or ~/.config
    Cache,    // $XDG_CACHE_HOME or ~/.cache
    Data,     // $XDG_DATA_HOME or ~/.local/share
    Runtime,  // $XDG_RUNTIME_DIR; empty when unset
};

// Empty when the folder cannot be told.
std::filesystem::path SpecialFolderPath(SpecialFolder folder);

// $TMPDIR when set and absolute, else /tmp.
std::filesystem::path TempFolder();

// Makes (when missing) a folder only its owner may enter (mode 0700) and returns it. Refuses,
// with std::system_error, a path that is a symbolic link, not a folder, or owned by another
// user.
std::filesystem::path EnsurePrivateFolder(const std::filesystem::path& folder);

// The program's own private folder for one purpose under the user's cache folder, made 0700.
std::filesystem::path PrivateProgramFolder(std::string_view purpose);

}  // namespace vexel::platform

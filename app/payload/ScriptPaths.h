// Where the paths a script names lead. A script comes from outside, so every file or folder
// one of its commands names must lie inside the work folder once backslashes are read as
// folder separators, "." and ".." are resolved and symbolic links are followed; drive letters
// and the work folder itself are never inside.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vexel::payload {

// The path a script argument names: relative names are taken from workFolder, an absolute
// path is taken as it stands. nullopt when the text is empty, holds a drive letter or a NUL,
// or does not resolve inside workFolder.
std::optional<std::filesystem::path> ResolveScriptPath(const std::filesystem::path& workFolder,
                                                       std::string_view text);

// The same for a folder argument that may name the work folder itself (empty text included).
std::optional<std::filesystem::path> ResolveScriptFolder(const std::filesystem::path& workFolder,
                                                         std::string_view text);

}  // namespace vexel::payload

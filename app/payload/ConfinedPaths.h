// Whether a path that a payload names stays inside the work folder. Every file a payload
// names (a digest reference, a style-sheet href, an archive entry) is used only when it
// resolves inside the work folder; anything else counts as missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vexel::payload {

// True when path, relative paths taken from the work folder, lies inside workFolder once "."
// and ".." and every symbolic link are resolved. The work folder itself is not inside.
bool IsInsideWorkFolder(const std::filesystem::path& workFolder, const std::filesystem::path& path);

// The path a payload's reference names, taken from folder (the folder of the file that carries
// it); nullopt when it is empty, holds a backslash, a drive letter or a scheme ("x://"), or does
// not resolve inside workFolder.
std::optional<std::filesystem::path> ResolveReference(const std::filesystem::path& workFolder,
                                                      const std::filesystem::path& folder,
                                                      std::string_view reference);

}  // namespace vexel::payload

// File routines shared by the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "vexel/system/UserFolders.h"

namespace vexel::shell {

// Copies the file; an existing destination is replaced only when overwrite is 1.
bool CopyFileTo(const std::filesystem::path& source, const std::filesystem::path& destination,
                std::uint8_t overwrite);

// True when the file can be opened for reading and writing; it is closed again at once.
bool FileCanBeOpened(const std::filesystem::path& file);

// The user's temporary folder, with its trailing separator.
std::string GetTempDir();

// The path of one of the user's folders; empty when it cannot be told.
std::string GetSpecialFolder(platform::SpecialFolder folder);

}  // namespace vexel::shell

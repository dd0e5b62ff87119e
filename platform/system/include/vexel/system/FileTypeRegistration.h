// Per-user registration of a file type with the desktop: a shared-mime-info package for the
// extension, a desktop entry that opens such files with the program, the user's default for
// the type, and the refresh of the user's databases. Nothing outside the user's folders is
// written.
#pragma once

#include <filesystem>
#include <string>

namespace vexel::platform {

struct FileTypeRegistration {
    std::string mimeType;     // "application/x-..."
    std::string extension;    // without the dot
    std::string description;  // the type's comment
    std::string entryName;    // desktop entry file name, "....desktop"
    std::string appName;      // the entry's Name
    std::filesystem::path program;
    std::filesystem::path icon;  // empty: none
};

// True when both files were written; the database refreshes are best effort.
bool RegisterFileType(const FileTypeRegistration& registration);

// The Exec value for a program: the path quoted as desktop entries require, then "%f".
std::string DesktopExecLine(const std::filesystem::path& program);

}  // namespace vexel::platform

// The clean-up between documents: the envelope copies, the work folder's temporary and
// extracted files, and the files and folders that payload archives left (FilesToDelete).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexel::shell {

struct WorkFolders {
    std::string P7mFileDirectory;  // ends with a path separator
    std::filesystem::path XSLDirPath;
    std::filesystem::path CertDirPath;
    std::filesystem::path ProgramFolder;
};

// Deletes the temporary and extracted files and empties filesToDelete (entries are file paths,
// or folder paths ending with a separator; only entries inside the work folder are touched).
// Leaves the work folder as the process's current folder. Throws std::system_error when the
// work folder cannot become the current folder, and std::invalid_argument, before deleting
// anything, for a work folder that is empty, "/", the home folder or the program folder.
void DeleteFiles(const WorkFolders& folders, std::vector<std::string>& filesToDelete);

// Deletes every file in folder and in all its subfolders; the folders stay. Symbolic links are
// removed themselves, never followed.
void DeleteDirTree(const std::filesystem::path& folder);

}  // namespace vexel::shell

/*
 * Clears away what one document left behind before the next is handled. DeleteFiles first refuses
 * a work folder that must not be emptied, then removes the envelope copies, the contents of the
 * work folder, a few files with fixed names, and last the entries listed by the caller. Listed
 * entries are resolved against the work folder and skipped when they lie outside it. Most single
 * deletions ignore errors, so one stubborn file does not stop the rest.
 */
#include "WorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "TextRoutines.h"
#include "vexel/system/UserFolders.h"

namespace vexel::shell {
namespace fs = std::filesystem;

namespace {

constexpr const char* kEnvelopeCopies[] = {"temp.rtf.p7m", "temp.html.p7m", "temp.xml.p7m",
                                           "temp.sxml.p7m", "temp.qubs.p7m"};
constexpr const char* kWorkFiles[] = {"temp.sxml",  "temp.qubs",    "temp.xml", "temp.rtf",
                                      "start.qusc", "temp.html",    "temp.htm", "temp.txt",
                                      "temp.pdf",   "temp.2dxqubs", "temp.fo"};

// Compares the folders themselves and not their spelling, so a symbolic link to the home folder
// counts as the home folder. An empty path or a failed comparison counts as different.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec) && !ec;
}

void RefuseDangerousWorkFolder(const WorkFolders& folders) {
    const fs::path& work = folders.XSLDirPath;
    if (work.empty()) throw std::invalid_argument("the work folder is not set");
    if (SameFolder(work, "/") ||
        SameFolder(work, platform::SpecialFolderPath(platform::SpecialFolder::Home)) ||
        SameFolder(work, folders.ProgramFolder))
        throw std::invalid_argument("refusing to clean " + work.string() + " as the work folder");
}

// Removes a file or a symbolic link (not what it points to); folders are left alone.
void RemoveFileEntry(const fs::path& entry) {
    std::error_code ec;
    // symlink_status looks at the entry itself; with status a link to a folder would be taken for
    // a folder and left behind.
    const auto status = fs::symlink_status(entry, ec);
    if (ec || fs::is_directory(status)) return;
    fs::remove(entry, ec);
}

// Style sheets and their archives stay: the lower-cased name ends with its first ".xsl.zip",
// or with its first ".xsl".
bool IsKeptStyleSheet(const std::string& name) {
    const std::string lower = LowerAscii(name);
    for (std::string_view ending : {std::string_view(".xsl.zip"), std::string_view(".xsl")}) {
        // Only the first occurrence is tested: "Style.XSL" is kept, while in "a.xsl.xsl" the first
        // ".xsl" ends at 5 of 9 characters, so that file is not.
        const size_t first = lower.find(ending);
        if (first != std::string::npos && first + ending.size() == lower.size()) return true;
    }
    return false;
}

// The entry as an absolute path when it lies inside the work folder (its folder resolved, its
// last part not followed); nothing otherwise.
std::optional<fs::path> InsideWorkFolder(const fs::path& entry, const fs::path& work) {
    std::error_code ec;
    const fs::path absolute = entry.is_absolute() ? entry : work / entry;
    // Resolving the parent removes links and ".." before the comparison, so an entry cannot leave
    // the work folder through either. The last part stays unresolved, so that a listed link is
    // deleted itself and not its target.
    fs::path parent = fs::weakly_canonical(absolute.parent_path(), ec);
    if (ec) return std::nullopt;
    const fs::path root = fs::weakly_canonical(work, ec);
    if (ec) return std::nullopt;
    // With the work folder "/w", the entry "sub/a.xml" gives "sub" and "a.xml" gives ".", both
    // accepted; "../a.xml" gives ".." and is refused.
    const fs::path relative = parent.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    const fs::path name = absolute.filename();
    if (name == "..") return std::nullopt;
    // An entry ending in a separator or "." stands for the folder itself, which is the resolved
    // parent.
    return name.empty() || name == "." ? parent : parent / name;
}

void DeleteListedFile(const fs::path& file, const fs::path& work) {
    std::error_code ec;
    const auto status = fs::symlink_status(file, ec);
    if (ec || fs::is_directory(status)) return;
    if (fs::is_regular_file(status) &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    // Only a refused permission gets a second try; after success or another error there is nothing
    // more to do here.
    if (::unlink(file.c_str()) == 0 || errno != EACCES) return;
    // A read-only folder of an extracted archive keeps its files from being deleted.
    const fs::path parent = file.parent_path();
    // The folder's permissions are changed only when it is the work folder or lies within it.
    if (!InsideWorkFolder(parent / ".", work)) return;
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::add, ec);
    ::unlink(file.c_str());
}

// Works in two passes, files before folders, because rmdir removes only empty folders. An entry
// without a last name part, such as "sub/", is a folder.
void DeleteListedEntries(std::vector<std::string>& filesToDelete, const fs::path& work) {
    for (const std::string& entry : filesToDelete) {
        const fs::path path(entry);
        if (path.filename().empty()) continue;
        if (const auto inside = InsideWorkFolder(path, work)) DeleteListedFile(*inside, work);
    }
    // Folders go in list order and a failed rmdir is ignored, so a subfolder has to be listed
    // before its parent for both to disappear.
    for (const std::string& entry : filesToDelete) {
        const fs::path path(entry);
        if (!path.filename().empty()) continue;
        const auto inside = InsideWorkFolder(path / ".", work);
        // An entry such as "./" resolves to the work folder, which has to stay.
        if (!inside || SameFolder(*inside, work)) continue;
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(*inside, ec))) ::rmdir(inside->c_str());
    }
    // The list is emptied even when some entries could not be deleted, so they are not tried
    // again.
    filesToDelete.clear();
}

void MakeCurrentFolder(const fs::path& folder) {
    if (::chdir(folder.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

}  // namespace

void DeleteDirTree(const fs::path& folder) {
    std::error_code ec;
    // The entries are collected before anything is deleted, so the removals cannot disturb a
    // running iteration. A folder that cannot be opened yields no entries.
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry);
    for (const auto& entry : entries) {
        const auto status = entry.symlink_status(ec);
        if (ec) continue;
        if (fs::is_directory(status))
            DeleteDirTree(entry.path());
        else
            fs::remove(entry.path(), ec);
    }
}

void DeleteFiles(const WorkFolders& folders, std::vector<std::string>& filesToDelete) {
    RefuseDangerousWorkFolder(folders);
    const fs::path envelopes(folders.P7mFileDirectory);
    if (!folders.P7mFileDirectory.empty())
        for (const char* name : kEnvelopeCopies) RemoveFileEntry(envelopes / name);

    const fs::path& work = folders.XSLDirPath;
    // A failure here throws before the work folder is touched, but after the envelope copies are
    // gone.
    MakeCurrentFolder(work);
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(work, ec)) entries.push_back(entry);
    for (const auto& entry : entries)
        if (fs::is_directory(entry.symlink_status(ec))) DeleteDirTree(entry.path());

    MakeCurrentFolder(work);
    for (const auto& entry : entries) {
        const auto status = entry.symlink_status(ec);
        if (ec || fs::is_directory(status)) continue;
        if (!IsKeptStyleSheet(entry.path().filename().string())) fs::remove(entry.path(), ec);
    }

    for (const char* name : kWorkFiles) RemoveFileEntry(work / name);
    if (!folders.CertDirPath.empty()) RemoveFileEntry(folders.CertDirPath / "sign.der");
    if (!folders.ProgramFolder.empty())
        RemoveFileEntry(folders.ProgramFolder / "KarvoDigitale.jpg");

    // Comes last because the listed folders can be removed only once DeleteDirTree has emptied
    // them.
    if (!filesToDelete.empty()) DeleteListedEntries(filesToDelete, work);
}

}  // namespace vexel::shell

// What the save commands of the main window write: the archive of "Save all" (the document,
// its style sheets and the shortcut file, with a comment naming the program), the settings of
// the save dialog for each command, and the copies they make. A copy over an existing file is
// made under a temporary name beside it and renamed, so a failure leaves the old file whole;
// a copy that must not replace anything is created exclusively.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "MainView.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::payload {

// The shortcut file of the work folder that every archive carries.
inline constexpr std::string_view kShortcutFile = "DecoderVexel.url";

// "SavedData" + date ("yyyy-mm-dd") + ".zip".
std::string SavedArchiveName(std::string_view isoDate);

// The archive comment: two lines and the download address, CR LF between them, no final line
// end. version is the program's "%d.%d.%d.%d", shortDate today in the user's short format,
// productFolder the update site's product folder (its scheme is replaced by "http://").
std::string SavedArchiveComment(std::string_view lang, std::string_view version,
                                std::string_view shortDate, std::string_view productFolder);

// The members of the "Save all" archive of currentDocFile, stored under their names without
// folders: the document's style sheets from the work folder, the document, the shortcut file;
// each only when it is a regular file (not a link), a name that is not a plain file name is
// left out, and so is a second member of a name already taken. Reading the document's XML
// raises its error (std::system_error, std::runtime_error) when the document cannot be read.
// Verifying the pinned reference of an envelope's content deletes a file that does not match.
std::vector<platform::zip::ArchiveMember> SaveAllMembers(shell::MainView& view,
                                                         const std::filesystem::path& workFolder,
                                                         const std::filesystem::path& currentDocFile);

// The folder where the program builds its temporary save files: its own 0700 folder under the
// user's cache folder.
std::filesystem::path PrivateSaveFolder();

// Removes a file when it goes out of scope (the temporary archive, in every case).
class RemoveOnExit {
  public:
    explicit RemoveOnExit(std::filesystem::path file) : file_(std::move(file)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

// Copies source to destination, replacing it: the bytes go to a new file beside destination,
// which is renamed over it once complete. False (destination untouched, nothing left behind)
// when source cannot be read or the copy cannot be written.
bool ReplaceFileWith(const std::filesystem::path& source, const std::filesystem::path& destination);

// Copies source to destination only when destination does not exist yet (created exclusively,
// links not followed). False when it exists or the copy fails (then nothing is left behind).
bool CopyWithoutReplacing(const std::filesystem::path& source,
                          const std::filesystem::path& destination);

// The settings each save command gives the main window's save dialog. The dialog keeps the
// values of its previous use, so each changes only its own fields of dialog.

// "Save all", also for a package saved unchanged.
void SetSaveAllDialog(shell::FileDialogRequest& dialog, const std::filesystem::path& documents,
                      std::string_view title, std::string_view archiveName);

// "Save p7m": false (dialog unchanged) for a document it does not save; caption is then set
// to the caption of its messages.
bool SetSaveP7mDialog(shell::FileDialogRequest& dialog, const std::filesystem::path& currentDocFile,
                      std::string_view p7mFolder, std::string_view infoTitle, std::string& caption);

// What "Save data" does with a document.
enum class SaveDataKind { Nothing, Extract, Copy };
struct SaveDataPlan {
    SaveDataKind kind = SaveDataKind::Nothing;
    bool noInnerExtension = false;  // the warning comes before the dialog
};
SaveDataPlan SetSaveDataDialog(shell::FileDialogRequest& dialog,
                               const std::filesystem::path& currentDocFile,
                               std::string_view p7mFolder);

// "File: " + the file's name without folder + " " + saved.
std::string SavedMessage(const std::filesystem::path& chosen, std::string_view saved);

}  // namespace vexel::payload

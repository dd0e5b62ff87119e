/*
 * Prepares what the save commands need and does their copying; building the archive is left to the
 * caller. SaveAllMembers gathers the style sheets first, then the document and the shortcut file,
 * and the dialog functions derive names and filters from the document's extensions. Both copy
 * functions open and check the source before they create anything at the destination, and they
 * share Descriptor and CopyBytes. A failed copy comes back as false, while an error in reading the
 * XML leaves SaveAllMembers as an exception.
 */
#include "SavedDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "HandlerSteps.h"
#include "LogUtil.h"
#include "ReferencedFiles.h"
#include "StyleSheetReferences.h"
#include "TextRoutines.h"
#include "vexel/system/UserFolders.h"

namespace vexel::payload {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "Msg";

// The extension of a file name from its last ".", dot included; empty without one.
std::string ExtensionOf(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string WithoutExtension(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The link itself is judged, not what it points to, so a link is refused even when it leads to a
// regular file; a missing file is refused too.
bool IsRegularNotLink(const fs::path& file) {
    std::error_code ec;
    return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

// Owns a file descriptor and closes it once. A negative value, from a failed open, is held as
// well, so callers test get() right after construction.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Clears fd_ first so that the destructor does not close the same number again, which by then
    // could belong to another file. The result matters because a write error may be reported only
    // at close.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Every byte of in into out; false at the first read or write error.
bool CopyBytes(int in, int out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than it was given, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// The mode an ordinary new file of the user gets.
mode_t NewFileMode() {
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int OpenSource(const fs::path& source) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The test is made on the open descriptor, not on the path, so the file checked is the file
    // copied. Folders and devices are refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A style sheet named by the document, as a member when it is a plain name of the work folder.
void AddMember(std::vector<platform::zip::ArchiveMember>& members, std::set<std::string>& names,
               const fs::path& folder, const std::string& name) {
    if (!IsPlainFileName(name)) {
        if (!name.empty())
            shell::WriteLog(kLogCategory, shell::kLogDetail, "Not saved (not a plain name): " + name);
        return;
    }
    const fs::path file = folder / name;
    // The name is claimed last, after the file proved usable, so a missing file does not block a
    // later one of the same name.
    if (!IsRegularNotLink(file) || !names.insert(name).second) return;
    members.push_back({name, file});
}

}  // namespace

std::string SavedArchiveName(std::string_view isoDate) {
    return "SavedData" + std::string(isoDate) + ".zip";
}

std::string SavedArchiveComment(std::string_view lang, std::string_view version,
                                std::string_view shortDate, std::string_view productFolder) {
    const bool italian = lang == "IT";
    std::string address(productFolder);
    if (const size_t scheme = address.find("://"); scheme != std::string::npos)
        address.erase(0, scheme + 3);
    std::string comment = italian ? "File dati creato dal DecoderVexel " : "File created by DecoderVexel ";
    comment += std::string(version) + " " + std::string(shortDate) + "\r\n";
    comment += italian ? "I file contenuti nello zip possono essere correttamente visualizzati tramite "
                         "il software scaricabile al seguente indirizzo: "
                       : "The files in the zip can be properly viewed through the software "
                         "downloadable at the following address: ";
    comment += "\r\nhttp://" + address + "/hp.php?section=407";
    return comment;
}

std::vector<platform::zip::ArchiveMember> SaveAllMembers(shell::MainView& view,
                                                         const fs::path& workFolder,
                                                         const fs::path& currentDocFile) {
    shell::WriteLog(kLogCategory, shell::kLogEntry, "SaveAllMembers");
    std::vector<platform::zip::ArchiveMember> members;
    std::set<std::string> names;
    std::string name = currentDocFile.filename().string();
    if (shell::LowerAscii(ExtensionOf(name)) != ".p7m") {
        std::string styleSheet;
        // The XML is read from the work folder under the document's name, while the document
        // itself is archived from currentDocFile.
        ParserSXMLforSXSLFileName(workFolder / name, styleSheet);
        if (!styleSheet.empty()) AddMember(members, names, workFolder, styleSheet + ".xsl");
    } else {
        name.resize(name.size() - 4);
        std::string styleSheet;
        if (IsPlainFileName(name)) {
            const std::string verified = FindVerifiedReference(view, workFolder, workFolder / name);
            if (!verified.empty()) {
                // The verified file is named by its path; only one right in the work folder
                // is taken.
                const fs::path file(verified);
                // A path elsewhere is passed on whole; AddMember then finds that it is no plain
                // name, logs it and leaves it out.
                styleSheet = file.parent_path().lexically_normal() == workFolder.lexically_normal()
                                 ? file.filename().string()
                                 : verified;
            } else {
                ParserSXMLforSXSLFileName(workFolder / name, styleSheet);
                if (!styleSheet.empty()) styleSheet += ".xsl";
            }
        }
        if (!styleSheet.empty()) {
            AddMember(members, names, workFolder, styleSheet);
            if (IsPlainFileName(styleSheet)) {
                // For "s.xsl" this also tries "s.xslt" and "s.xsl.zip". AddMember skips those that
                // do not exist, and names stops a repeat when the sheet already ends in ".xslt".
                AddMember(members, names, workFolder, fs::path(styleSheet).replace_extension(".xslt").string());
                AddMember(members, names, workFolder, styleSheet + ".zip");
            }
        }
    }
    const std::string document = currentDocFile.filename().string();
    // AddMember would look in the work folder, but currentDocFile may lie elsewhere, so the same
    // tests are made here on its own path.
    if (IsRegularNotLink(currentDocFile) && IsPlainFileName(document) && names.insert(document).second)
        members.push_back({document, currentDocFile});
    AddMember(members, names, workFolder, std::string(kShortcutFile));
    return members;
}

fs::path PrivateSaveFolder() { return platform::PrivateProgramFolder("save"); }

RemoveOnExit::~RemoveOnExit() {
    std::error_code ec;
    fs::remove(file_, ec);
}

bool ReplaceFileWith(const fs::path& source, const fs::path& destination) {
    Descriptor in(OpenSource(source));
    if (in.get() < 0) return false;
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    // mkostemp writes the chosen name back into pattern, so "out.zip" is built as ".out.zip." and
    // six characters. Being in the destination's folder keeps the rename within one file system,
    // where it swaps the files in one step.
    std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
    Descriptor out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.get() < 0) return false;
    RemoveOnExit temporary{fs::path(pattern)};
    // mkostemp creates the file for the owner alone, so the mode is widened to that of an ordinary
    // new file. fsync comes before the rename, otherwise a crash could leave the final name on
    // incomplete data. Closing here lets a late write error still stop the rename.
    if (!CopyBytes(in.get(), out.get()) || ::fchmod(out.get(), NewFileMode()) != 0 ||
        ::fsync(out.get()) != 0 || !out.Close())
        return false;
    if (::rename(pattern.c_str(), destination.c_str()) != 0) return false;
    return true;
}

bool CopyWithoutReplacing(const fs::path& source, const fs::path& destination) {
    Descriptor in(OpenSource(source));
    if (in.get() < 0) return false;
    // O_EXCL fails for an existing name, a link included. Once past this open the file is the one
    // made here, so removing it after a failed copy does not hit a file that was there before.
    Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666));
    if (out.get() < 0) return false;
    if (CopyBytes(in.get(), out.get()) && out.Close()) return true;
    std::error_code ec;
    fs::remove(destination, ec);
    return false;
}

void SetSaveAllDialog(shell::FileDialogRequest& dialog, const fs::path& documents,
                      std::string_view title, std::string_view archiveName) {
    dialog.folder = documents;
    dialog.title = title;
    dialog.filter = "Zip file|*.zip";
    dialog.defaultExt = "zip";
    dialog.fileName = archiveName;
}

bool SetSaveP7mDialog(shell::FileDialogRequest& dialog, const fs::path& currentDocFile,
                      std::string_view p7mFolder, std::string_view infoTitle, std::string& caption) {
    const std::string name = currentDocFile.filename().string();
    const std::string extension = shell::LowerAscii(ExtensionOf(name));
    if (extension == ".p7m") {
        dialog.folder = std::string(p7mFolder);
        dialog.title = infoTitle;
        caption = infoTitle;
        // "Doc.XML.p7m" gives inner "Doc.XML" and innerExtension ".xml"; the dialog then proposes
        // "doc" with the pattern "*.xml.p7m" and the default extension "xml.p7m". Without an inner
        // extension fileName keeps its earlier value.
        const std::string inner = WithoutExtension(name);
        const std::string innerExtension = shell::LowerAscii(ExtensionOf(inner));
        if (!innerExtension.empty()) {
            dialog.fileName = shell::LowerAscii(WithoutExtension(inner));
            dialog.filter = innerExtension + " p7m file|*" + innerExtension + ".p7m";
            dialog.defaultExt = innerExtension.substr(1) + ".p7m";
        } else {
            dialog.filter = "p7m file|*.p7m";
            dialog.defaultExt = "p7m";
        }
        return true;
    }
    if (extension == ".xml" || extension == ".sxml") {
        const std::string kind = extension == ".xml" ? "XML" : "SXML";
        dialog.folder = std::string(p7mFolder);
        dialog.title = kind + " file...";
        dialog.filter = kind + " file|*" + extension;
        dialog.defaultExt = extension.substr(1);
        caption = dialog.title;
        return true;
    }
    return false;
}

SaveDataPlan SetSaveDataDialog(shell::FileDialogRequest& dialog, const fs::path& currentDocFile,
                               std::string_view p7mFolder) {
    const std::string file = currentDocFile.string();
    const std::string name = currentDocFile.filename().string();
    const std::string extension = shell::LowerAscii(ExtensionOf(name));
    SaveDataPlan plan;
    std::string proposed, innerExtension;
    if (extension == ".p7m") {
        // The whole path is cut here, so "/w/a.xml.p7m" proposes "/w/a.xml", while an .rtf
        // document proposes its bare name.
        proposed = file.substr(0, file.size() - 4);
        innerExtension = ExtensionOf(fs::path(proposed).filename().string());
        plan.kind = SaveDataKind::Extract;
        plan.noInnerExtension = innerExtension.empty();
    } else if (extension == ".rtf") {
        proposed = name;
        innerExtension = ExtensionOf(name);
        plan.kind = SaveDataKind::Copy;
    } else {
        return plan;
    }
    dialog.folder = std::string(p7mFolder);
    dialog.title = "Salva contenuto...";
    dialog.fileName = proposed;
    // For ".xml" the filter reads ".XML file|*.xml"; the pattern keeps the case of the document's
    // own extension.
    dialog.filter = UpperAscii(innerExtension) + " file|*" + innerExtension;
    return plan;
}

std::string SavedMessage(const fs::path& chosen, std::string_view saved) {
    return "File: " + chosen.filename().string() + " " + std::string(saved);
}

}  // namespace vexel::payload

/*
 * Brings the style sheet that an XML document names into the work folder, from an archive or file
 * already there, or else from an address or local file the user gives in a dialog. Both checks
 * first read the style sheet's name and digest from the XML, then look in the work folder, and
 * only then ask, in a loop. When a digest is known, an archive is unpacked only after a digest
 * check has succeeded. CheckXSL accepts a plain file as present but unverified, while CheckSXSL
 * deletes one found beside a known digest and reports kSxslVerified only for an archive. A
 * download can replace the name read from the XML, so later dialog rounds may work with a
 * different name.
 */
#include "StyleSheetAcquisition.h"

#include <optional>
#include <string>
#include <system_error>

#include "ConfinedPaths.h"
#include "Digests.h"
#include "HandlerSteps.h"
#include "LogUtil.h"
#include "ReferencedFiles.h"
#include "StyleSheetReferences.h"
#include "TextRoutines.h"
#include "Transformation.h"
#include "UrlRoutines.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

// Entry numbers in the message tables: the kError values index MessageTable::Errors, kWarning
// indexes Warnings and the kInfo values index Info. They must stay in step with those tables,
// since a number alone does not say which table it belongs to.
constexpr int kErrorOffline = 26;
constexpr int kErrorShaWrong = 30;
constexpr int kErrorCheckWrong = 31;
constexpr int kWarningBadXslAddress = 6;
constexpr int kInfoDialogCaption = 10;
constexpr int kInfoSelectValidFile = 48;
constexpr int kInfoUnverifiable = 56;
constexpr int kInfoArchive = 57;
constexpr int kInfoArchiveVerified = 58;
constexpr int kInfoFileSha = 59;
constexpr int kInfoDialogLabel = 60;
constexpr std::string_view kNoDigestLine = "XSL non verificabile per mancanza di Message Digest!";

// What the start of both checks takes out of the XML.
struct StyleSheetRequest {
    std::string name;    // X: the href, its digest part cut
    std::string digest;  // of the zipped style sheet
    // The two flags only record that a digest of a supported type was found. The comparison calls
    // receive the digest text alone, not its type.
    bool sha1 = false;
    bool sha256 = false;
    bool knownDigest() const { return sha1 || sha256; }
};

// False when the hash type of the XML is neither "sha1" nor "sha256".
bool ReadRequest(PayloadContext& context, const fs::path& xmlFile, bool htmlRoad,
                 StyleSheetRequest& request) {
    // The tag lives in the shared context and DialogRequest prefers it over the default prefix, so
    // a value left from an earlier document must not survive into this one.
    context.URLDownloadXSLTag.clear();
    std::string hashType;
    std::string hashValue;
    bool present = false;
    ParseXMLFileKVHash(xmlFile, hashType, hashValue, present);
    // A hash given separately in the XML wins: the href is then kept as it stands and no digest is
    // looked for in it. htmlRoad changes only what is logged.
    if (present) {
        shell::WriteLog("Msg", shell::kLogDetail, "XmlFileName = " + xmlFile.string());
        ParserXMLforXslFileName(xmlFile, context.URLDownloadXSLTag, request.name);
        if (htmlRoad)
            shell::WriteLog("Msg", shell::kLogEntry, "StrXMLforXslFileName = " + request.name);
        // The match is exact, so "SHA1" is refused like any other type. The name is already filled
        // in at that point, but both callers stop on false.
        if (hashType == "sha1")
            request.sha1 = true;
        else if (hashType == "sha256")
            request.sha256 = true;
        else
            return false;
        request.digest = hashValue;
        return true;
    }
    if (htmlRoad) shell::WriteLog("Msg", shell::kLogDetail, "XmlFileName = " + xmlFile.string());
    ParserXMLforXslFileName(xmlFile, context.URLDownloadXSLTag, request.name);
    if (htmlRoad)
        shell::WriteLog("Msg", shell::kLogDetail, "StrXMLforXslFileName = " + request.name);
    // Without a separate hash the digest may be part of the href. This call cuts it from the name
    // and sets the flag of its type; if neither flag gets set, the request is still valid and
    // simply has no known digest.
    SplitDigestFromURL(request.name, request.digest, request.sha1, request.sha256);
    return true;
}

// A name of the work folder that the XML gives; nullopt when it would lead outside.
std::optional<fs::path> InWork(const PayloadContext& context, std::string_view name) {
    // Names from the XML are resolved here before they are used as paths in the work folder,
    // because an href may hold folders or parent steps.
    return ResolveReference(context.XSLDirPath, context.XSLDirPath, name);
}

// A name that leads outside the work folder (nullopt), a folder and a failed file query all count
// as "not there", so callers need no separate error path.
bool Exists(const std::optional<fs::path>& file) {
    std::error_code error;
    return file && fs::is_regular_file(*file, error);
}

// The length test keeps substr from throwing on short names. "A.ZIP" counts as an archive; an
// address with anything after the extension, such as "a.zip?v=1", does not.
bool EndsWithZip(std::string_view name) {
    return name.size() >= 4 && shell::LowerAscii(name.substr(name.size() - 4)) == ".zip";
}

// Does no checking of its own: when a digest is known, the caller must have compared the archive
// first.
void Unzip(PayloadContext& context, const fs::path& archive) {
    DeZipAll(archive, context.XSLDirPath, context.FilesToDelete);
}

std::string InfoText(PayloadContext& context, int entry) {
    return context.view().Text(MessageTable::Info, entry);
}
std::string ErrorText(PayloadContext& context, int entry) {
    return context.view().Text(MessageTable::Errors, entry);
}

// A message box and the same text, unticked, in the message log.
void ReportMismatch(PayloadContext& context, const std::string& boxText,
                    const std::string& logText) {
    context.view().MessageBox(BoxIcon::Error, boxText);
    context.view().ScriviLog(logText, false);
    context.view().ProcessMessages();
}

// Both checks build this once, before their loop, so the suggested address keeps the name from the
// XML even after a download has changed it. The prefix and the name are joined as plain text, so
// the prefix has to bring its own closing slash.
shell::StyleSheetDialogRequest DialogRequest(PayloadContext& context, const std::string& name) {
    shell::StyleSheetDialogRequest request;
    request.caption = InfoText(context, kInfoDialogCaption);
    request.label = shell::ExpandLineBreaks(InfoText(context, kInfoDialogLabel));
    if (shell::IsValidURL(name))
        request.address = name;  // an address in the href stands for itself
    else if (!context.URLDownloadXSLTag.empty())
        request.address = context.URLDownloadXSLTag + name;
    else
        request.address = context.URLDownloadXSL + name;
    return request;
}

// The name the user gave: the picked file (with the style sheet's name appended when it has no
// extension), else the address box.
std::string PickedName(const shell::StyleSheetDialogResult& answer, const std::string& name) {
    // Called only when a file was picked; the callers handle the address box themselves. The name
    // is appended as text without a separator: "styles/" and "a.xsl" give "styles/a.xsl".
    std::string picked = answer.pickedFile;
    if (!fs::path(picked).has_extension()) picked += name;
    return picked;
}

// The local file copied into the work folder under its own name; nullopt when it is missing or
// its name is not a plain file name.
std::optional<std::string> CopyIntoWork(PayloadContext& context, const std::string& file) {
    std::error_code error;
    // An empty name ends here too, since it is no regular file. A copy that fails later throws
    // instead of returning nullopt.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const std::string name = fs::path(file).filename().string();
    if (!IsPlainFileName(name)) return std::nullopt;
    const fs::path target = context.Work(name);
    // Copying a file onto itself is an error for copy_file, so a file picked from the work folder
    // is left in place. The returned name then stands for the picked file itself, not for a copy.
    if (fs::absolute(file, error) != fs::absolute(target, error))
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    return name;
}

}  // namespace

// Returns kXslObtained after a matching digest or a download without a known one, and
// kXslPresentUnverified when a file is merely there. Mismatches do not end the call: the user is
// asked again until something is accepted or the dialog is cancelled.
int CheckXSL(PayloadContext& context, const fs::path& xmlFile) {
    shell::WriteLog("Msg", shell::kLogEntry, "CheckXSL");
    shell::MainView& view = context.view();
    StyleSheetRequest request;
    if (!ReadRequest(context, xmlFile, true, request)) return kXslFailed;
    std::string& name = request.name;

    if (name.empty()) {
        // With no style sheet named, there is nothing to look for or ask for. The XML is passed
        // for both file arguments, and no result of the call is looked at.
        CheckXSLXMLXSL2FO(context.XSLDirPath, xmlFile, xmlFile, context.Work("temp.html"));
        return kXslNoStyleSheet;
    }
    if (const auto archive = InWork(context, name + ".zip"); Exists(archive)) {
        if (request.knownDigest()) {
            switch (CompareSHAExistFileAndDelete(view, context.XSLDirPath, *archive, request.digest)) {
                case kDigestMatches:
                    Unzip(context, *archive);
                    view.ScriviLog(InfoText(context, kInfoArchive) + " " + name + ".zip" +
                                       InfoText(context, kInfoArchiveVerified),
                                   true);
                    view.ProcessMessages();
                    return kXslObtained;
                case kDigestMismatch:
                    ReportMismatch(context, "File: " + name + ".zip" + ErrorText(context, kErrorShaWrong),
                                   "File: " + name + ".zip" + ", SHA verifica errata!");
                    break;
                // Any other result is passed over without a message, and the search goes on with
                // the plain file, as it does after a mismatch.
                default: break;
            }
        } else {
            // Does not return: the test for the plain file below decides whether the archive held
            // the named style sheet.
            Unzip(context, *archive);
        }
    }
    // Reached without an archive, after unpacking one without a digest, or after a failed
    // comparison. A plain file ends the search without a dialog, even when a digest is known, and
    // the result code tells the caller it was not checked.
    if (Exists(InWork(context, name))) return kXslPresentUnverified;

    const shell::StyleSheetDialogRequest dialog = DialogRequest(context, name);
    // Set when a plain file was downloaded although a digest is known. Cancelling the next dialog
    // then yields kXslPresentUnverified instead of kXslFailed; a later mismatch clears it again.
    bool accepted = false;
    for (;;) {
        const shell::StyleSheetDialogResult answer = view.AskStyleSheetAddress(dialog);
        if (!answer.ok) return accepted ? kXslPresentUnverified : kXslFailed;
        std::string given;
        if (!answer.pickedFile.empty()) {
            given = PickedName(answer, name);
        } else {
            given = answer.address;
            // The archive is asked for in place of the sheet: with the name "a.xsl", an address
            // ending in "a.xsl" becomes "a.xsl.zip". After that download the name is "a.xsl.zip",
            // whose extension is ".zip", so the next address is used as typed.
            if (shell::LowerAscii(fs::path(name).extension().string()) == ".xsl") given += ".zip";
        }

        if (!given.empty() && shell::IsValidURL(given)) {
            if (!InternetAvailable(context)) {
                view.ShowTableMessage(BoxIcon::Warning, MessageTable::Errors, kErrorOffline);
                continue;
            }
            name = shell::ExtractURLFileName(given);
            // The name comes from the address and becomes a file in the work folder, so it must
            // not carry any path parts.
            if (!IsPlainFileName(name)) return kXslFailed;
            const fs::path downloaded = context.Work(name);
            // A failed download ends this check at once, whereas CheckSXSL warns and asks again.
            if (!view.DownloadSecureBlackBox(given, downloaded)) return kXslFailed;
            if (!request.knownDigest()) {
                if (EndsWithZip(given)) Unzip(context, downloaded);
                view.ScriviLog(InfoText(context, kInfoUnverifiable), true);
                return kXslObtained;
            }
            // The digest belongs to the zipped style sheet, so a plain download is not compared.
            // The loop goes round once more, giving the user the chance to supply an archive.
            if (!EndsWithZip(given)) {
                accepted = true;
                continue;
            }
            switch (CompareSHAExistFileAndDelete(view, context.XSLDirPath, downloaded, request.digest)) {
                case kDigestMatches:
                    Unzip(context, downloaded);
                    view.ScriviLog(InfoText(context, kInfoArchive) + " " + name +
                                       InfoText(context, kInfoArchiveVerified),
                                   true);
                    return kXslObtained;
                case kDigestMismatch: {
                    const std::string text = "File: " + name + ErrorText(context, kErrorShaWrong);
                    ReportMismatch(context, text, text);
                    accepted = false;
                    break;
                }
                default: break;
            }
            continue;
        }

        // Anything that is not a valid address is taken as a local path, including text typed into
        // the address box. A missing file or unusable name just brings the dialog back.
        const auto copied = CopyIntoWork(context, given);
        if (!copied) continue;
        if (!request.knownDigest()) return kXslPresentUnverified;
        const fs::path local = context.Work(*copied);
        switch (CompareSHAExistFileAndDelete(view, context.XSLDirPath, local, request.digest)) {
            case kDigestMatches:
                if (EndsWithZip(*copied)) Unzip(context, local);
                view.ScriviLog(InfoText(context, kInfoFileSha) + " " + *copied +
                                   " verificato, file integro!",
                               true);
                return kXslObtained;
            case kDigestMismatch:
                ReportMismatch(context, "SHA File: " + *copied + ErrorText(context, kErrorCheckWrong),
                               InfoText(context, kInfoFileSha) + " " + *copied +
                                   ErrorText(context, kErrorCheckWrong));
                accepted = false;
                break;
            default: break;
        }
    }
}

// Stricter than CheckXSL: an archive in the work folder that fails its comparison ends the call
// without a dialog. In the loop, being offline, a failed download, a file that cannot be copied
// and a local file that is no archive lead to another question; every other outcome leaves the
// loop.
int CheckSXSL(PayloadContext& context, const fs::path& xmlFile) {
    shell::WriteLog("Msg", shell::kLogEntry, "CheckSXSL");
    shell::MainView& view = context.view();
    StyleSheetRequest request;
    if (!ReadRequest(context, xmlFile, false, request)) return kSxslFailed;
    std::string& name = request.name;

    if (const auto plain = InWork(context, name); Exists(plain)) {
        if (!request.knownDigest()) {
            view.ScriviLog(InfoText(context, kInfoUnverifiable), true);
            return kSxslNoDigest;
        }
        // With a digest known only the archive counts: the plain file goes, and when it
        // cannot go the style sheet stays unverified.
        std::error_code error;
        // A read-only file can resist deletion, so write permission is added first. An error here
        // is not examined, because the removal and the second look at the file decide.
        fs::permissions(*plain, fs::perms::owner_write, fs::perm_options::add, error);
        if (!fs::remove(*plain, error) || Exists(plain)) return kSxslFailed;
    }
    if (const auto archive = InWork(context, name + ".zip"); Exists(archive)) {
        if (!request.knownDigest()) {
            Unzip(context, *archive);
            view.ScriviLog(std::string(kNoDigestLine), true);
            return kSxslNoDigest;
        }
        switch (CompareSHAExistFileAndDelete(view, context.XSLDirPath, *archive, request.digest)) {
            case kDigestMatches:
                Unzip(context, *archive);
                view.ScriviLog("SHA del file: " + name + " verificato, file integro!", true);
                return kSxslVerified;
            case kDigestMismatch: {
                const std::string text = "File: " + name + ".zip" + ErrorText(context, kErrorShaWrong);
                ReportMismatch(context, text, text);
                return kSxslFailed;
            }
            default: return kSxslFailed;
        }
    }

    const shell::StyleSheetDialogRequest dialog = DialogRequest(context, name);
    bool verified = false;
    // Decides whether the next typed address gets ".zip". "a.xsl" is first tried as "a.xsl.zip";
    // if that round repeats, the same entry is then tried as "a.xsl", and after that with ".zip"
    // again. Picked files update the flag too.
    bool previousEndedZip = false;
    for (;;) {
        const shell::StyleSheetDialogResult answer = view.AskStyleSheetAddress(dialog);
        if (!answer.ok) break;
        std::string given;
        if (!answer.pickedFile.empty()) {
            given = PickedName(answer, name);
        } else {
            given = answer.address;
            if (!previousEndedZip) given += ".zip";
        }
        previousEndedZip = EndsWithZip(given);

        if (!given.empty() && shell::IsValidURL(given)) {
            if (!InternetAvailable(context)) {
                view.ShowTableMessage(BoxIcon::Warning, MessageTable::Errors, kErrorOffline);
                continue;
            }
            // Only an archive address renames the target. A plain download is stored under the
            // file name from the href: "styles/a.xsl" gives "a.xsl".
            if (EndsWithZip(given)) name = shell::ExtractURLFileName(given);
            const std::string target = fs::path(name).filename().string();
            if (!IsPlainFileName(target)) break;
            const fs::path downloaded = context.Work(target);
            if (!view.DownloadSecureBlackBox(given, downloaded)) {
                view.ShowTableMessage(BoxIcon::Warning, MessageTable::Warnings,
                                      kWarningBadXslAddress);
                continue;
            }
            // A plain file cannot be checked against the archive's digest, so the loop ends with
            // verified still false and the call returns kSxslFailed, although the download is in
            // the work folder.
            if (!EndsWithZip(given)) break;
            // Checked before it is unpacked; without a digest it can never match.
            const auto result = CompareSHAExistFileAndDelete(view, context.XSLDirPath, downloaded,
                                                             request.digest);
            if (result == kDigestMatches) {
                Unzip(context, downloaded);
                view.ScriviLog(InfoText(context, kInfoArchive) + " " + target +
                                   InfoText(context, kInfoArchiveVerified),
                               true);
                verified = true;
            } else if (result == kDigestMismatch) {
                ReportMismatch(context,
                               "File: " + target + ErrorText(context, kErrorShaWrong) + " " +
                                   InfoText(context, kInfoSelectValidFile),
                               "File: " + target + ErrorText(context, kErrorShaWrong));
            }
            break;
        }

        // The local road takes archives only. Other files are copied into the work folder, but
        // then the dialog returns.
        const auto copied = CopyIntoWork(context, given);
        if (!copied) continue;
        if (!EndsWithZip(*copied)) continue;
        const fs::path local = context.Work(*copied);
        // The archive must be the one the XML's first digest reference pins.
        const bool pinned = fs::path(name).filename().string() + ".zip" == *copied &&
                            VerifyXMLZipReference(view, context.XSLDirPath, xmlFile) == 0;
        // For the name "a.xsl" only a picked "a.xsl.zip" can pass, compared with case. The
        // reference in the XML is checked only if the names agree, and it is read from the XML
        // again rather than taken from the request.
        if (pinned) {
            Unzip(context, local);
            view.ScriviLog(InfoText(context, kInfoArchive) + " " + name + ".zip" +
                               InfoText(context, kInfoArchiveVerified),
                           true);
            verified = true;
        } else {
            ReportMismatch(context,
                           "File: " + name + ".zip" + ErrorText(context, kErrorShaWrong) + " " +
                               InfoText(context, kInfoSelectValidFile),
                           "File: " + name + ".zip" + ErrorText(context, kErrorShaWrong));
            std::error_code error;
            // The rejected archive must not stay, or the next call would find it as the work
            // folder's own. Errors are ignored because the result is already a failure.
            fs::permissions(local, fs::perms::owner_write, fs::perm_options::add, error);
            fs::remove(local, error);
        }
        break;
    }
    // verified is set only right before leaving the loop, so cancelling, an unusable name and a
    // failed check all end as kSxslFailed.
    return verified ? kSxslVerified : kSxslFailed;
}

}  // namespace vexel::payload

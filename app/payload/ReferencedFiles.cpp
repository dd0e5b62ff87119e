/*
 * Finds the digest references in an XML file, written as a file name followed by "?sha1=" or
 * "?sha256=" and hexadecimal digits, and compares the named files with them. ForEachReference
 * reads the file line by line and hands each reference to a callback, whose return value decides
 * whether the scan goes on. The three checking functions differ only in that callback: one counts
 * matches, one looks at the first reference's zip, one returns a path.
 */
#include "ReferencedFiles.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "Digests.h"
#include "LogUtil.h"
#include "TextRoutines.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogCategory = "Msg";

// digits is the number of characters taken as the digest after the marker; mismatchLog opens the
// log line for a file whose digest differs.
struct Marker {
    std::string_view text;
    size_t digits;
    std::string_view mismatchLog;
};
constexpr Marker kSHA1Marker{"?sha1=", kSHA1HexLength, "SHA1 errato per il File :"};
constexpr Marker kSHA256Marker{"?sha256=", kSHA256HexLength, "SHA256 errato per il File :"};
constexpr Marker kMarkers[] = {kSHA1Marker, kSHA256Marker};

struct DigestReference {
    std::string path;
    std::string digest;
};

// The text before a marker that follows its last double quote or ">"; without either, the
// whole text with its leading blanks dropped.
std::string ReferenceBefore(std::string_view text) {
    const size_t delimiter = text.find_last_of("\">");
    if (delimiter != std::string_view::npos) return std::string(text.substr(delimiter + 1));
    const size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

// The reference of one marker in a line, its path taken from the XML file's folder.
std::optional<DigestReference> FindReference(std::string_view line, const std::string& lowerLine,
                                             const Marker& marker, const std::string& folder) {
    // The marker is searched in the lower-case copy but the parts are cut from the original line,
    // so the file name keeps its case; this needs both strings to have equal length. Only the
    // first occurrence of a marker in a line is found. With folder "W/", the line <a
    // href="Doc.xsl?SHA1=... gives the path "W/Doc.xsl".
    const size_t at = lowerLine.find(marker.text);
    if (at == std::string::npos) return std::nullopt;
    DigestReference reference;
    // substr stops at the end of the line, so a cut-off digest comes out shorter instead of
    // throwing.
    reference.digest = std::string(line.substr(at + marker.text.size(), marker.digits));
    reference.path = folder + ReferenceBefore(line.substr(0, at));
    return reference;
}

// "W/temp.xml" gives "W/", while a bare "temp.xml" gives an empty string, which leaves its
// references relative to the current folder.
std::string FolderOf(const fs::path& xmlFile) {
    const fs::path parent = xmlFile.parent_path();
    return parent.empty() ? std::string() : parent.string() + "/";
}

// Calls visit for every digest reference of the file, line by line, SHA-1 before SHA-256 in a
// line, until visit returns false. Throws std::system_error when the file cannot be read.
void ForEachReference(const fs::path& xmlFile,
                      const std::function<bool(const DigestReference&, const Marker&)>& visit) {
    std::ifstream in(xmlFile, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), xmlFile.string());
    const std::string folder = FolderOf(xmlFile);
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there and would otherwise stay in the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string lower = shell::LowerAscii(line);
        for (const Marker& marker : kMarkers) {
            if (auto reference = FindReference(line, lower, marker, folder))
                if (!visit(*reference, marker)) return;
        }
    }
    // getline also stops on a read error; without this check a half-read file would pass for one
    // fully scanned.
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), xmlFile.string());
}

}  // namespace

// Returns the number of matching references, 0 when there are none. The first failure replaces the
// count and ends the scan: match, match, mismatch gives kReferenceMismatch, not 2.
int VerifyXML(shell::MainView& view, const fs::path& workFolder, const fs::path& xmlFile) {
    shell::WriteLog(kLogCategory, shell::kLogEntry, "VerifyXML");
    int count = 0;
    ForEachReference(xmlFile, [&](const DigestReference& reference, const Marker& marker) {
        switch (CompareSHAExistFileAndDelete(view, workFolder, reference.path, reference.digest)) {
            case kDigestMatches:
                ++count;
                return true;
            case kDigestMismatch:
                count = kReferenceMismatch;
                shell::WriteLog(kLogCategory, shell::kLogDetail,
                                std::string(marker.mismatchLog) + reference.path +
                                    " referenziato in : " + xmlFile.string());
                return false;
            default:
                count = kReferenceMissing;
                shell::WriteLog(kLogCategory, shell::kLogDetail,
                                "Non Trovato File :" + reference.path + " referenziato in : " +
                                    xmlFile.string());
                return false;
        }
    });
    return count;
}

// Judges only the first reference, and by its zip: "W/Doc.xsl" is looked up as "W/Doc.xsl.zip".
// The result stays kNoDigestReference when the callback is never called.
int VerifyXMLZipReference(shell::MainView& view, const fs::path& workFolder, const fs::path& xmlFile) {
    int result = kNoDigestReference;
    ForEachReference(xmlFile, [&](const DigestReference& reference, const Marker&) {
        switch (CompareSHAExistFileAndDelete(view, workFolder, reference.path + ".zip",
                                             reference.digest)) {
            case kDigestMatches: result = 0; break;
            case kDigestMismatch: result = kReferenceMismatch; break;
            default: result = kReferenceMissing; break;
        }
        // Ends the scan whatever the outcome.
        return false;
    });
    return result;
}

// Returns the path of the last reference, provided that all of them match. One failure clears the
// paths found before it and stops, so an empty result means either no reference or a failed one.
std::string FindVerifiedReference(shell::MainView& view, const fs::path& workFolder,
                                  const fs::path& xmlFile) {
    std::string result;
    ForEachReference(xmlFile, [&](const DigestReference& reference, const Marker&) {
        if (CompareSHAExistFileAndDelete(view, workFolder, reference.path, reference.digest) ==
            kDigestMatches) {
            result = reference.path;
            return true;
        }
        result.clear();
        return false;
    });
    return result;
}

std::string FileNameFromURL(std::string_view text) {
    shell::WriteLog(kLogCategory, shell::kLogEntry, "FileNameFromURL");
    const std::string lower = shell::LowerAscii(text);
    // A SHA-1 marker wins even if a SHA-256 marker stands earlier in the text; with neither, the
    // whole text is used.
    size_t end = lower.find(kSHA1Marker.text);
    if (end == std::string::npos) end = lower.find(kSHA256Marker.text);
    const std::string_view before = text.substr(0, end == std::string::npos ? text.size() : end);
    const size_t delimiter = before.find_last_of("\">");
    // Unlike ReferenceBefore, this keeps leading blanks. Folder parts stay as well:
    // href="a/b.xsl?sha1=... gives "a/b.xsl".
    return std::string(delimiter == std::string_view::npos ? before : before.substr(delimiter + 1));
}

}  // namespace vexel::payload

/*
 * Finds the style-sheet href, the KV:orig base and the KV:hashtype and KV:hashvalue digest of an
 * XML by plain text searches in the document as the reader writes it back. Each routine that takes
 * an XML file parses it anew and shares no state with the others, so they can be called in any
 * order. CheckIfCSSOrFO works on the style sheet itself: it unpacks the matching archive, then
 * scans the lines for the XSL-FO root.
 */
#include "StyleSheetReferences.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "ConfinedPaths.h"
#include "Digests.h"
#include "LogUtil.h"
#include "TextRoutines.h"
#include "UrlRoutines.h"
#include "vexel/xml/XmlDocument.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogCategory = "Msg";

void LogEntry(std::string_view routine) { shell::WriteLog(kLogCategory, shell::kLogEntry, routine); }

// The document as the XML reader writes it back.
std::string SerializedText(const fs::path& xmlFile) {
    return platform::xml::Document::ParseFile(xmlFile).Serialize();
}

// The text after the first "href=" and its opening quote, up to the next double quote. A
// document without "href=" names no style sheet: empty.
std::string HrefText(const std::string& text) {
    const size_t at = text.find("href=");
    if (at == std::string::npos) return {};
    // Six is the five characters of href= plus the opening quote, so href="style/form.xsl" yields
    // style/form.xsl.
    const size_t start = at + 6;
    if (start >= text.size()) return {};
    const size_t end = text.find('"', start);
    if (end == std::string::npos) return {};
    return text.substr(start, end - start);
}

// The text of the element written <name>...</name>; empty for <name/>; nullopt when absent.
std::optional<std::string> ElementText(const std::string& text, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t at = text.find(open);
    if (at != std::string::npos) {
        const size_t start = at + open.size();
        const size_t end = text.find(close, start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // An empty element gives an empty string and not nullopt, which lets ParserXMLforXslFileName
    // clear orig for an empty KV:orig yet keep it when the element is absent.
    if (text.find("<" + name + "/>") != std::string::npos) return std::string();
    return std::nullopt;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The href text up to its first ".xsl"; empty without "href=".
std::string StyleSheetNameWithFolder(const fs::path& xmlFile) {
    const std::string text = SerializedText(xmlFile);
    const size_t at = text.find("href=");
    if (at == std::string::npos) return {};
    // The clamp keeps substr from throwing when the text ends right after href=. From
    // href="style/form.xsl" the cut below leaves style/form.
    std::string rest = text.substr(std::min(text.size(), at + 6));
    const size_t xsl = rest.find(".xsl");
    if (xsl != std::string::npos) rest.resize(xsl);
    return rest;
}

}  // namespace

void ParserXMLforXslFileName(const fs::path& xmlFile, std::string& orig, std::string& href) {
    LogEntry("ParserXMLforXslFileName");
    const std::string text = SerializedText(xmlFile);
    const std::string reference = HrefText(text);
    if (auto found = ElementText(text, "KV:orig")) orig = *found;
    shell::WriteLog(kLogCategory, shell::kLogDetail, "URLDownloadXSLTag = " + orig + " : " + reference);
    href = reference;
}

void ParseXMLFileKVHash(const fs::path& xmlFile, std::string& hashType, std::string& hashValue,
                        bool& present) {
    LogEntry("ParseXMLFileKVHash");
    const std::string text = SerializedText(xmlFile);
    // An absent element and a blank one both end up empty here, so neither counts as a digest.
    // Only the type is lower-cased; the value keeps its case.
    hashType = shell::LowerAscii(Trim(ElementText(text, "KV:hashtype").value_or("")));
    hashValue = Trim(ElementText(text, "KV:hashvalue").value_or(""));
    present = !hashType.empty() && !hashValue.empty();
}

void ParserSXMLforSXSLFileName(const fs::path& xmlFile, std::string& name) {
    LogEntry("ParserSXMLforSXSLFileName");
    name = StyleSheetNameWithFolder(xmlFile);
}

void ParserSXMLforSXSLTFileName(const fs::path& xmlFile, std::string& name) {
    LogEntry("ParserSXMLforSXSLTFileName");
    name = shell::LastURLSegment(StyleSheetNameWithFolder(xmlFile));
}

int CheckIfCSSOrFO(const fs::path& workFolder, std::string_view styleSheet,
                   std::vector<std::string>& filesToDelete) {
    LogEntry("CheckIfCSSOrFO");
    const auto archive = ResolveReference(workFolder, workFolder, std::string(styleSheet) + ".zip");
    std::error_code ec;
    // Unpacking comes first because the archive may supply the very style sheet opened below. No
    // such archive is not an error: the plain file is then used as it stands.
    if (archive && fs::is_regular_file(*archive, ec)) DeZipAll(*archive, workFolder, filesToDelete);
    const auto file = ResolveReference(workFolder, workFolder, styleSheet);
    std::ifstream in;
    if (file) in.open(*file, std::ios::binary);
    // A name that does not resolve and a file that does not open are both reported as ENOENT, with
    // the name as the caller gave it.
    if (!file || !in.is_open()) throw std::system_error(ENOENT, std::generic_category(), std::string(styleSheet));
    std::string line;
    while (std::getline(in, line))
        if (line.find("<fo:root>") != std::string::npos) return kStyleSheetIsFO;
    return kStyleSheetIsNotFO;
}

}  // namespace vexel::payload

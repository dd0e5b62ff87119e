// The style-sheet references an XML document carries: its href, the KV:orig download base and
// the KV:hashtype / KV:hashvalue digest of the zipped style sheet; and whether a style sheet
// is an XSL-FO one. The XML is read with the safe parser of platform/xml; a missing or
// unparsable file raises platform::xml::XmlError.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::payload {

// Href := the href text; orig := the KV:orig text when that element is present (empty when
// the element is empty), unchanged otherwise.
void ParserXMLforXslFileName(const std::filesystem::path& xmlFile, std::string& orig,
                             std::string& href);

// Both trimmed, the type lower-cased; present when both are non-empty.
void ParseXMLFileKVHash(const std::filesystem::path& xmlFile, std::string& hashType,
                        std::string& hashValue, bool& present);

// The href text up to its first ".xsl", folder part kept.
void ParserSXMLforSXSLFileName(const std::filesystem::path& xmlFile, std::string& name);
// The same reduced to what follows its last "/".
void ParserSXMLforSXSLTFileName(const std::filesystem::path& xmlFile, std::string& name);

inline constexpr int kStyleSheetIsFO = 0;
inline constexpr int kStyleSheetIsNotFO = 1;

// Unzips workFolder/styleSheet.zip into workFolder when it exists (DeZipAll, registering into
// filesToDelete), then reads workFolder/styleSheet line by line: kStyleSheetIsFO at the first
// line holding "<fo:root>", else kStyleSheetIsNotFO. Throws std::system_error when the style
// sheet cannot be read.
int CheckIfCSSOrFO(const std::filesystem::path& workFolder, std::string_view styleSheet,
                   std::vector<std::string>& filesToDelete);

}  // namespace vexel::payload

// The parser set-up every XML read of this layer shares.
#pragma once

#include <libxml/parser.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vexel::platform::xml::detail {

// Internal entities substituted, no network, no DTD loading, CDATA kept as text nodes for the
// style sheets' sake; never XML_PARSE_HUGE.
inline constexpr int kSafeParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA;

// Once per process: libxml2, libxslt and EXSLT set up, and an external entity loader installed
// that refuses everything.
void EnsureInitialised();

// Collects what libxml2 and libxslt report while it lives, instead of printing it.
class ErrorCapture {
  public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::string Text() const;
};

// The bytes of a file no larger than kMaxDocumentBytes; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

// The file's absolute path as an escaped URI, the base for relative references in it.
std::string FileUri(const std::filesystem::path& file);

// A document parsed from memory with the safe options; dict, when given, is shared (style
// sheets need their documents to use the style sheet's dictionary). Null on failure.
xmlDocPtr ParseMemory(std::string_view bytes, const std::string& uri, xmlDictPtr dict = nullptr);

// True when path, once every link is resolved, lies inside folder.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace vexel::platform::xml::detail

// Applying an XSL style sheet (with the EXSLT functions) to an XML file. Both are read as
// XmlDocument reads; while the style sheet runs it may read further files (xsl:import,
// xsl:include, document()) only inside readableFolder, reaches no network, and may neither
// write files nor create folders (exsl:document and the like are refused).
#pragma once

#include <filesystem>
#include <string>

namespace vexel::platform::xml {

enum class TransformStatus {
    Done,
    StyleSheetUnparsable,
    DocumentUnparsable,
    ApplyFailed,
    SaveFailed,
};

struct TransformResult {
    TransformStatus status = TransformStatus::ApplyFailed;
    std::string errors;  // what the libraries reported, for the log
};

// Transforms xmlFile with xslFile and writes the result to outFile (replacing it) with the
// style sheet's output method and encoding, indented as the style sheet asks. outFile is
// written only when the transformation succeeded.
TransformResult TransformFile(const std::filesystem::path& xmlFile,
                              const std::filesystem::path& xslFile,
                              const std::filesystem::path& outFile,
                              const std::filesystem::path& readableFolder);

}  // namespace vexel::platform::xml

// Applying an XSL style sheet to an XML file. The parser loads no external DTD or entity and
// reaches no network; the style sheet may read further files (imports, includes, document())
// only inside the work folder and may write none.
#pragma once

#include <filesystem>

namespace vexel::payload {

// Transforms xmlFile with xslFile and writes the result to outFile with the style sheet's
// output settings. outFile is removed first, so after a failure (only logged) it does not
// exist. Throws nothing for unparsable input.
void CheckXSLXMLXSL2FO(const std::filesystem::path& workFolder, const std::filesystem::path& xmlFile,
                       const std::filesystem::path& xslFile, const std::filesystem::path& outFile);

}  // namespace vexel::payload

/*
 * Runs one XSL transformation and turns its outcome into log lines. The old output is removed
 * first, then TransformFile is called and each failure status is logged. The caller gets no result
 * back and has to look for outFile to learn whether the transformation worked.
 */
#include "Transformation.h"

#include <string>
#include <system_error>

#include "LogUtil.h"
#include "vexel/xml/XslTransform.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogCategory = "Msg";

void LogDetail(const std::string& text) { shell::WriteLog(kLogCategory, shell::kLogDetail, text); }

// An earlier document's output must not pass for this one's.
void RemoveEarlierOutput(const fs::path& file) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link at the output path is itself removed and
    // its target stays. A directory is left alone, and errors are dropped because the
    // transformation follows in either case.
    if (!fs::is_directory(fs::symlink_status(file, ec))) fs::remove(file, ec);
}

}  // namespace

void CheckXSLXMLXSL2FO(const fs::path& workFolder, const fs::path& xmlFile, const fs::path& xslFile,
                       const fs::path& outFile) {
    shell::WriteLog(kLogCategory, shell::kLogEntry, "CheckXSLXMLXSL2FO");
    RemoveEarlierOutput(outFile);
    using platform::xml::TransformStatus;
    switch (platform::xml::TransformFile(xmlFile, xslFile, outFile, workFolder).status) {
        case TransformStatus::Done: break;
        case TransformStatus::StyleSheetUnparsable:
            LogDetail("Error: Could not parse stylesheet " + xslFile.string());
            break;
        case TransformStatus::DocumentUnparsable:
            LogDetail("Error: Could not parse file " + xmlFile.string());
            break;
        case TransformStatus::ApplyFailed: LogDetail("Error: Could not apply stylesheet"); break;
        case TransformStatus::SaveFailed: LogDetail("Error: Could not write " + outFile.string()); break;
    }
}

}  // namespace vexel::payload

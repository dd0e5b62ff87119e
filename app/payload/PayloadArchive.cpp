/*
 * Unpacks payload archives into the work folder and runs the script they carry. A payload from a
 * stamp is saved or verified first and then unpacked whole, while an archive from disk gives up
 * only its script. Both roads meet in RunArchiveScript, which expects the script under its fixed
 * name in the work folder, so each discards an older script before unpacking.
 */
#include "PayloadArchive.h"

#include <system_error>

#include "Digests.h"
#include "FileRoutines.h"
#include "GlobalDefinitions.h"
#include "HandlerSteps.h"
#include "LogUtil.h"
#include "PageRoutines.h"
#include "PagePresentation.h"
#include "ScriptPaths.h"
#include "ScriptingBatInternal.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::payload {

namespace fs = std::filesystem;

namespace {

void Detail(std::string_view text) { shell::WriteLog("Msg", shell::kLogDetail, text); }

void ShowNoScript(PayloadContext& context) {
    context.view().ShowTableMessage(shell::BoxIcon::Error, shell::MessageTable::Errors, 10);
}

// Runs W/start.qusc when it can be opened, else the box that the archive cannot be used.
void RunArchiveScript(PayloadContext& context, std::string_view archiveName) {
    const fs::path script = context.Work(kScriptName);
    if (!shell::FileCanBeOpened(script)) {
        ShowNoScript(context);
        return;
    }
    RunScript(context, script, archiveName);
}

}  // namespace

void CodApp_198_209_210_Parser2DQUBSZipPKCS7(PayloadContext& context,
                                             decoding::MemoryStream& stream, bool isSigned) {
    LogHandler("CodApp_198_209_210_Parser2DQUBSZipPKCS7");
    const fs::path archive = context.Work(kPayloadArchiveName);
    // Without this, an archive that has no script of its own would run the one left by an earlier
    // archive.
    DiscardStale(context.Work(kScriptName));
    if (isSigned) {
        if (VerifyEnvelopePayload(context, stream, kPayloadArchiveName) != kEnvelopeVerified) {
            // Nothing of an archive that failed its check is unpacked or run.
            DiscardStale(archive);
            return;
        }
    } else {
        SaveStream(stream, archive);
    }
    Detail("archive " + archive.string());

    std::vector<std::string> unpacked;
    DeZipAll(archive, context.XSLDirPath, unpacked);
    // Registered before the script runs, so the entries are already listed for removal if the
    // script fails.
    context.FilesToDelete.insert(context.FilesToDelete.end(), unpacked.begin(), unpacked.end());

    // The payload archive itself is the archive of xslcopy.
    RunArchiveScript(context, kPayloadArchiveName);
    EnableSaveOptionsAll(context.view());
    shell::HidePages(context.view(), {shell::kPageDocumentViewer});
}

void ParserFile2DQUBSZip(PayloadContext& context, const fs::path& archive) {
    shell::WriteLog("Msg", shell::kLogEntry, "ParserFile2DQUBSZip");
    const std::string name = archive.filename().string();
    const fs::path inWork = context.Work(name);
    std::error_code ec;
    // The name is joined to the work folder below, so it must be a plain file name without a
    // folder part.
    if (!IsPlainFileName(name) || !fs::is_regular_file(archive, ec)) {
        ShowNoScript(context);
        return;
    }
    // With an error code, equivalent returns false when it fails, for example because the work
    // folder has no such file yet, and the copy is made. An archive already lying there is neither
    // discarded nor registered.
    if (!fs::equivalent(archive, inWork, ec)) {
        DiscardStale(inWork);
        fs::copy_file(archive, inWork, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            ShowNoScript(context);
            return;
        }
        // Only the copy is listed for removal, not the file that was opened.
        context.FilesToDelete.push_back(inWork.string());
    }
    DiscardStale(context.Work(kScriptName));
    try {
        platform::zip::ExtractEntry(inWork, context.XSLDirPath, kScriptName);
    } catch (const std::exception& error) {
        // A failed extraction is only logged here; the script is then absent, and RunArchiveScript
        // shows the message box.
        Detail(std::string("archive: ") + error.what());
    }
    RunArchiveScript(context, name);
    ShowBrowserPages(context.view(), context.UseInternalHTMLViewer);
}

}  // namespace vexel::payload

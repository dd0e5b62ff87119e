// The hand-over of a decoded payload to the payload handlers.
#include <memory>

#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "ParseTagExecute.h"
#include "TFormMain.h"

namespace vexel::ui {

namespace {

// What the payload handlers keep from one document to the next (the current document, the
// style-sheet base of the last XML, the folder of the document list) lives as long as the
// window; the folders and options are taken afresh from the settings at every hand-over.
std::unique_ptr<payload::PayloadContext>& PayloadSession() {
    static std::unique_ptr<payload::PayloadContext> session;
    return session;
}

}  // namespace

void TFormMain::HandOver(decoding::MemoryStream& payload, bool decompressed) {
    shell::WriteLog("Msg", shell::kLogDetail,
                    "Payload of " + std::to_string(payload.Size()) + " bytes (" +
                        (decompressed ? "decompressed" : "not compressed") + ") handed over");
    if (seams.handOver) seams.handOver(payload);

    auto& session = PayloadSession();
    if (!session || session->View != this) session = std::make_unique<payload::PayloadContext>(*this);
    payload::PayloadContext& context = *session;
    context.XSLDirPath = settings_.XSLDirPath;
    context.CertDirPath = settings_.CertDirPath;
    context.P7mFileDirectory = settings_.P7mFileDirectory;
    context.ProgramFolder = programFolder_;
    context.URLDownloadXSL = settings_.URLDownloadXSL;
    context.UseInternalHTMLViewer = settings_.UseInternalHTMLViewer;
    context.InfoCli = infoCli_;
    context.CodApp = codApp_;
    // The files archives leave go into the window's list, which the clean-up empties.
    context.FilesToDelete = std::move(filesToDelete_);
    struct GiveBack {
        std::vector<std::string>& to;
        std::vector<std::string>& from;
        ~GiveBack() { to = std::move(from); }
    } giveBack{filesToDelete_, context.FilesToDelete};
    struct KeepDocument {
        std::string& to;
        const std::string& from;
        ~KeepDocument() { to = from; }
    } keepDocument{currentDocFile_, context.CurrentDocFile};
    payload::CheckWhatInsideTag(context, payload);
}

}  // namespace vexel::ui

// The hand-over of a decoded payload to the payload handlers.
#include <memory>

#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "ParseTagExecute.h"
#include "PayloadSession.h"
#include "TFormMain.h"

namespace vexel::ui {

// Passes a decoded payload to the payload handlers through a single context that lives on between
// calls, while its settings and window values are copied afresh at each request. HandOver lends
// the window's list of files to delete to that context and takes it back on leaving, together with
// the current document path.
payload::PayloadContext& PayloadSession(TFormMain& window) {
    static std::unique_ptr<payload::PayloadContext> session;
    // The context belongs to one window, so a request from another window destroys it and starts a
    // new one.
    if (!session || session->View != &window)
        session = std::make_unique<payload::PayloadContext>(window);
    payload::PayloadContext& context = *session;
    const shell::Settings& settings = window.Settings();
    context.XSLDirPath = settings.XSLDirPath;
    context.CertDirPath = settings.CertDirPath;
    context.P7mFileDirectory = settings.P7mFileDirectory;
    context.ProgramFolder = window.ProgramFolder();
    context.URLDownloadXSL = settings.URLDownloadXSL;
    context.UseInternalHTMLViewer = settings.UseInternalHTMLViewer;
    context.InfoCli = window.InfoCli();
    context.CodApp = window.CodApp();
    context.IsInternetAvailable = [&window] { return window.IsInternetAvailable(); };
    return context;
}

void TFormMain::HandOver(decoding::MemoryStream& payload, bool decompressed) {
    shell::WriteLog("Msg", shell::kLogDetail,
                    "Payload of " + std::to_string(payload.Size()) + " bytes (" +
                        (decompressed ? "decompressed" : "not compressed") + ") handed over");
    if (seams.handOver) seams.handOver(payload);

    payload::PayloadContext& context = PayloadSession(*this);
    // The files archives leave go into the window's list, which the clean-up empties.
    context.FilesToDelete = std::move(filesToDelete_);
    // A destructor does the giving back, so the list also returns when CheckWhatInsideTag throws.
    struct GiveBack {
        std::vector<std::string>& to;
        std::vector<std::string>& from;
        ~GiveBack() { to = std::move(from); }
    } giveBack{filesToDelete_, context.FilesToDelete};
    // Copied, not moved: the context outlives this call and keeps its own path.
    struct KeepDocument {
        std::string& to;
        const std::string& from;
        ~KeepDocument() { to = from; }
    } keepDocument{currentDocFile_, context.CurrentDocFile};
    payload::CheckWhatInsideTag(context, payload);
}

}  // namespace vexel::ui

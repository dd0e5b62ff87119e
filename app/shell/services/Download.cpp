/*
 * Fetches one address into a file for the window and reports the result to the user.
 * DownloadSecureBlackBox builds a request from the settings and limits, hands it to the platform's
 * Download and turns the outcome into log lines, a message box and a return value. While the
 * transfer runs, callbacks keep processing window messages, so other program code can run before
 * the call returns. Addresses pass through AddressForLog before they are logged or shown.
 */
#include "Download.h"

#include "LogUtil.h"
#include "MainView.h"
#include "Settings.h"
#include "VersionRoutines.h"
#include "vexel/https/HttpsClient.h"

namespace vexel::shell {
namespace fs = std::filesystem;

namespace {

// True is written as -1 in the message text, not as 1.
std::string Flag(bool value) { return value ? "-1" : "0"; }

// The text of a failure that ended the transfer before an answer came.
std::string TransferErrorText(const platform::DownloadResult& r) {
    return "Error code : " + std::to_string(r.errorCode) + " Fatal : " + Flag(true) +
           " Remote : " + Flag(r.remote);
}

std::string StatusErrorText(long status, std::string_view url) {
    return "Errore connessione:\r\n ErrCode = " + std::to_string(status) + "\r\n URL = " +
           std::string(url);
}

}  // namespace

std::string DownloadUserAgent() {
    const std::string version = GetExeVersion();
    // The slash is left out along with an empty version.
    return version.empty() ? "DecoderVexel" : "DecoderVexel/" + version;
}

std::string AddressForLog(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    const size_t hostStart = scheme + 3;
    // The search for "@" ends at the first "/", "?" or "#", so one in a path or query is not taken
    // for a login. Without such a character the authority runs to the end of the address.
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string_view authority = url.substr(hostStart, hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, hostStart)) + "***@" +
           std::string(url.substr(hostStart + at + 1));
}

bool DownloadSecureBlackBox(std::string_view url, const fs::path& destFile,
                            const Settings& settings, MainView& view,
                            const DownloadLimits& limits) {
    WriteLog("Msg", 1, "DownloadSecureBlackBox");
    WriteLog("Msg", 2, "URL = " + AddressForLog(url) + " File = " + destFile.string());

    // Declared outside the proxy branch because the request keeps only a pointer to it; it must
    // live until Download returns.
    platform::HttpProxy proxy;
    platform::DownloadRequest request;
    request.url = std::string(url);
    request.destination = destFile;
    if (settings.Proxy) {
        proxy.host = settings.ProxyIP;
        proxy.port = settings.ProxyPort;
        if (!settings.ProxyLogin.empty()) {
            proxy.user = settings.ProxyLogin;
            proxy.password = settings.ProxyPassword;
        }
        request.proxy = &proxy;
        // Only host and port are logged, never the proxy login or password.
        WriteLog("Msg", 2, "Proxy = " + settings.ProxyIP + ":" + std::to_string(settings.ProxyPort));
    }
    request.userAgent = DownloadUserAgent();
    request.maxRedirections = 5;
    request.maxBytes = limits.maxBytes;
    request.socketTimeout = limits.socketTimeout;
    request.trustedRoots = limits.trustedRoots;
    request.onData = [&view] { view.ProcessMessages(); };
    request.whileWaiting = [&view] { view.ProcessMessages(); };

    const platform::DownloadResult result = platform::Download(request);
    if (result.outcome == platform::DownloadOutcome::Ok) {
        WriteLog("Msg", 2, "Download OK, " + std::to_string(result.bodyBytes) + " bytes");
        return true;
    }
    // This branch must return before the cleanup at the end, which would delete destFile even if
    // the running download is writing to it.
    if (result.outcome == platform::DownloadOutcome::Busy) {
        // The running download keeps its file; this one never started.
        WriteLog("Msg", 2, "Download refused: another download is running");
        view.MessageBox(BoxIcon::Warning,
                        "Errore connessione:\r\n Download in progress\r\n URL = " +
                            AddressForLog(url));
        return false;
    }

    std::string text;
    switch (result.outcome) {
        case platform::DownloadOutcome::HttpStatus:
            text = StatusErrorText(result.status, AddressForLog(url));
            break;
        case platform::DownloadOutcome::FileFailure:
            text = "Errore connessione:\r\n " + result.errorText + "\r\n URL = " +
                   AddressForLog(url);
            break;
        // Ok and Busy have already returned, so this covers the outcomes that are neither an HTTP
        // status nor a file failure.
        default:
            text = TransferErrorText(result);
            break;
    }
    WriteLog("Msg", 2,
             "Download failed: status " + std::to_string(result.status) + ", " +
                 (result.errorText.empty() ? std::string("no body") : result.errorText));
    view.MessageBox(BoxIcon::Error, text);
    std::error_code ec;
    // The error code overload does not throw, and a file that was never created is no error.
    fs::remove(destFile, ec);
    return false;
}

}  // namespace vexel::shell

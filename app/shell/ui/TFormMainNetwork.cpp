// Downloads, reachability and the update check at the first activation.
#include <system_error>

#include "LogUtil.h"
#include "TFormMain.h"

namespace vexel::ui {
namespace fs = std::filesystem;

namespace {
constexpr int kErrorDownload = 16;
}

// No download layer in this build: every download fails with its message and leaves no file.
bool TFormMain::DownloadSecureBlackBox(std::string_view url, const fs::path& destination) {
    shell::WriteLog("Msg", shell::kLogEntry, "TFormMain.DownloadSecureBlackBox");
    std::error_code ec;
    fs::remove(destination, ec);
    MessageBox(shell::BoxIcon::Error,
               Text(shell::MessageTable::Errors, kErrorDownload) + " " + std::string(url));
    return false;
}

// No update check in this build: 0, nothing to download.
int TFormMain::RunUpdateCheck(bool) { return 0; }

}  // namespace vexel::ui

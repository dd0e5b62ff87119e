// Downloads, reachability, the update-choice window and the update check.
#include <QPointer>

#include "CAListChecks.h"
#include "Download.h"
#include "InternetCheck.h"
#include "TFormMain.h"
#include "Update.h"
#include "UpdateCheck.h"
#include "VersionRoutines.h"

namespace vexel::ui {
namespace fs = std::filesystem;

bool TFormMain::DownloadSecureBlackBox(std::string_view url, const fs::path& destination) {
    return shell::DownloadSecureBlackBox(url, destination, settings_, *this);
}

bool TFormMain::IsInternetAvailable() {
    // The check goes through the proxy of the settings as it stands now.
    shell::SetInternetCheckProxy(settings_);
    return shell::IsInternetAvailable();
}

int TFormMain::AskUpdateChoice() {
    if (closeRequested_) return shell::kUpdateChoiceCancel;
    // One window for the whole program, created on first use.
    static QPointer<TFormUpdate> window;
    if (!window) window = new TFormUpdate(this, settings_.Lang);
    // Every showing starts undecided, so closing it by its title bar means cancel.
    window->FormScelta = TFormUpdate::kChoiceCancel;
    window->exec();
    const int choice = window->FormScelta;
    return choice == shell::kUpdateChoiceDownload || choice == shell::kUpdateChoiceWebSite
               ? choice
               : shell::kUpdateChoiceCancel;
}

shell::UpdateEnvironment TFormMain::UpdateEnvironment() {
    shell::UpdateEnvironment env{*this, settings_, settingsFile_, {}};
    env.checks.checkPKCS7 = [this](const fs::path& list) {
        return payload::CheckCAFilePKCS7(*this, list);
    };
    env.checks.checkCAdES = [this](const fs::path& list) {
        return payload::CheckCAFileCAdES(*this, list);
    };
    env.internetAvailable = [this] { return IsInternetAvailable(); };
    return env;
}

int TFormMain::RunUpdateCheck(bool interactive) {
    return shell::CheckSoftwareUpdate(UpdateEnvironment(), settings_.NameUpdate,
                                      shell::GetExeVersion(), interactive);
}

bool TFormMain::UpdateCAFile(std::string_view remoteName, std::string_view localName,
                             bool interactive) {
    return shell::UpdateCAFile(UpdateEnvironment(), remoteName, localName, interactive);
}

}  // namespace vexel::ui

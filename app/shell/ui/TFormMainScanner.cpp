// The scanner: its source list and the scan commands.
#include <QComboBox>

#include "LogUtil.h"
#include "TFormMain.h"

namespace vexel::ui {

using shell::WriteLog;

// No scanner layer in this build: no source, so only files, the clipboard and dropped files
// are offered.
QStringList TFormMain::ScannerSources() { return {}; }

void TFormMain::LoadIniSelectedScanner() {
    const int count = CB_Source->count();
    if (count == 0) return;
    const platform::IniDocument ini = platform::IniDocument::Load(settingsFile_);
    CB_Source->setCurrentIndex(shell::SelectedScannerIndex(ini, count));
}

void TFormMain::SpeedButtonPreviewClick() {
    RunCommand("SpeedButtonPreviewClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonPreviewClick");
    }, true);
}

void TFormMain::SpeedButtonDecodeClick() {
    RunCommand("SpeedButtonDecodeClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonDecodeClick");
    }, true);
}

void TFormMain::SpeedButtonAutomaticVexelClick() {
    RunCommand("SpeedButtonAutomaticVexelClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonAutomaticVexelClick");
    }, true);
}

}  // namespace vexel::ui

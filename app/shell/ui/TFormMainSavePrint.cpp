// Saving and printing the shown document, and the options dialog.
#include "LogUtil.h"
#include "TFormMain.h"

namespace vexel::ui {

using shell::WriteLog;

void TFormMain::SpeedButtonPrintClick() {
    RunCommand("SpeedButtonPrintClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonPrintClick");
    }, true);
}

void TFormMain::SpeedButtonSaveFileInTagClick() {
    RunCommand("SpeedButtonSaveFileInTagClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonSaveFileInTagClick");
    }, true);
}

void TFormMain::SpeedButtonOptionsClick() {
    RunCommand("SpeedButtonOptionsClick", [] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonOptionsClick");
    }, true);
}

}  // namespace vexel::ui

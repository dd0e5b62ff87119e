// The main window's frame: construction, the guard every command runs under, and the busy
// state that keeps a second decode from starting while one runs.
#include "TFormMain.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTimer>
#include <QComboBox>
#include <QToolButton>
#include <exception>

#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PdfPages.h"
#include "PictureImage.h"
#include "PictureView.h"
#include "UiText.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::ui {

TFormMain::TFormMain(StartOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    programFolder_ = options_.programFolder.empty() ? platform::ProgramFolder() : options_.programFolder;
    settingsFile_ = options_.settingsFile.empty() ? shell::SettingsFilePath() : options_.settingsFile;
    tables_ = shell::LoadLocalize("EN");
    BuildForm();
    qApp->installEventFilter(this);
    decoding::decoderState().View = this;
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    if (prepared_ && !cleanedUp_) {
        try {
            FormClose();
        } catch (...) {
            // Nothing may leave a destructor; the clean-up is retried at the next start.
        }
    }
    if (decoding::decoderState().View == this) decoding::decoderState().View = nullptr;
}

void TFormMain::SetDecoderImage(platform::Bitmap picture) {
    imageDecoder_ = std::move(picture);
    Image_Decoder->SetPicture(ToQImage(imageDecoder_));
    Image_Decoder->setVisible(!imageDecoder_.Empty());
}

void TFormMain::SetBusy(bool busy) {
    busy_ = busy;
    for (QWidget* command :
         {static_cast<QWidget*>(SpeedButtonPreview), static_cast<QWidget*>(SpeedButtonDecode),
          static_cast<QWidget*>(SpeedButtonAutomaticVexel), static_cast<QWidget*>(SpeedButtonLoadImage),
          static_cast<QWidget*>(SpeedButtonLoadClipboard), static_cast<QWidget*>(SpeedButtonOptions),
          static_cast<QWidget*>(SpeedButtonAbout), static_cast<QWidget*>(CB_Source)})
        command->setEnabled(!busy);
    setAcceptDrops(!busy);
    if (busy) return;
    if (closeRequested_) {
        QTimer::singleShot(0, this, [this] { close(); });
    } else if (clearRequested_) {
        QTimer::singleShot(0, this, [this] {
            if (!busy_ && clearRequested_) RunCommand("SpeedButtonClearClick", [this] { ClearAll(); });
        });
    }
}

void TFormMain::ShowError(const std::string& text) {
    try {
        shell::WriteLog("Msg", shell::kLogDetail, "Error: " + text);
    } catch (...) {
        // The box below still tells the user.
    }
    MessageBox(shell::BoxIcon::Error, text);
}

void TFormMain::RunCommand(const char* name, const std::function<void()>& command,
                           bool startsDecode) {
    if (startsDecode && busy_) {
        // One decode at a time: the command waits for nothing and does nothing.
        try {
            shell::WriteLog("Msg", shell::kLogDetail, std::string(name) + " refused: a decode runs");
        } catch (...) {
        }
        return;
    }
    try {
        command();
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error in " + std::string(name));
    }
}

void TFormMain::RequestClose() {
    // Before the start has finished, or while a command runs, the close waits for it.
    const bool wait = busy_ || !prepared_;
    closeRequested_ = true;
    if (wait) decoding::decoderState().AbortDecoding = true;
    // A box or dialog on screen (one a running command waits on, or a warning of the start) is
    // answered "cancel"; no further one is shown (see MessageBox and the dialogs).
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) break;
    }
    if (wait) return;
    // Closed once the box's own event loop has returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace vexel::ui

// The main window's life: start-up (settings, message tables, clean-up, version, page layout,
// splash, command-line file), first showing and activation, shortcuts, resizing and the
// clean-up at close.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <utility>
#include <system_error>

#include "AboutBox.h"
#include "DebugUnit.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PdfPages.h"
#include "PictureView.h"
#include "TFormMain.h"
#include "UiText.h"
#include "VersionRoutines.h"
#include "WorkFiles.h"
#include "vexel/system/ProgramInfo.h"
#include "vexeldec.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using shell::MessageTable;
using shell::WriteLog;

namespace {

constexpr int kInfoVerifyUpdate = 34;
constexpr int kDecoderVersionBuffer = 25;

}  // namespace

void TFormMain::LoadLocalize(const std::string& lang) {
    tables_ = shell::LoadLocalize(lang);
    const auto& tips = tables_.ToolTips;
    auto tip = [&](int key) { return Q(tips.at(static_cast<size_t>(key))); };
    SpeedButtonPreview->setToolTip(tip(0));
    SpeedButtonDecode->setToolTip(tip(1));
    SpeedButtonClear->setToolTip(tip(2));
    SpeedButtonAbout->setToolTip(tip(3));
    SpeedButtonPrint->setToolTip(tip(4));
    SpeedButtonLoadImage->setToolTip(tip(8));
    SpeedButtonHelp->setToolTip(tip(9));
    SpeedButtonLoadClipboard->setToolTip(tip(10));
    SpeedButtonAutomaticVexel->setToolTip(tip(13));
    SpeedButtonSaveFileInTag->setToolTip(tip(20));
    tabBar_->setTabText(shell::kPagePreview, tip(5));
    tabBar_->setTabText(shell::kPageBrowser, tip(6));
    tabBar_->setTabText(shell::kPageRichEdit, tip(7));
    tabBar_->setTabText(shell::kPageDocumentViewer, tip(7));
    tabBar_->setTabText(shell::kPageLog, tip(11));
    tabBar_->setTabText(shell::kPageSignedData, tip(12));
    auto group = [&](QGroupBox* box, int key) { box->setTitle(" " + tip(key).replace("&&", "&") + " "); };
    group(GroupBoxScansioneManuale, 14);
    group(GroupBoxAutomatica, 15);
    group(GroupBoxCancel, 16);
    group(GroupBoxLoad, 17);
    group(GroupBoxPrint, 18);
    group(RadioGroupSaveFileInTag, 19);
    group(GroupBoxHelpOptions, 21);
    for (size_t i = 0; i < saveModes_.size() && i < tables_.Buttons.size(); ++i)
        saveModes_[i]->setText(Q(tables_.Buttons[i]).replace("&&", "&"));
}

void TFormMain::LoadIni() {
    // Folders first: the log and the debug folder are made before anything else is read.
    settings_ = shell::LoadSettings(settingsFile_, programFolder_);
    shell::SetLogPath(settings_.LogPath);
    shell::InitLog();
    decoding::InitDebugDir(settings_.TestPathDir);
    SpeedButtonLoadImage->setVisible(settings_.ButtonVisible);
    LoadLocalize(settings_.Lang);
    logTabCaption_ = U(tabBar_->tabText(shell::kPageLog));
}

// The work folder must exist before the first clean-up; one that cannot be made ends the
// start with a message.
void TFormMain::EnsureWorkFolder() {
    std::error_code ec;
    if (settings_.XSLDirPath.empty())
        throw std::runtime_error("The work folder is not set (XSLDirPath).");
    if (fs::is_directory(settings_.XSLDirPath, ec)) return;
    fs::create_directories(settings_.XSLDirPath, ec);
    if (ec || !fs::is_directory(settings_.XSLDirPath))
        throw std::runtime_error("The work folder " + settings_.XSLDirPath.string() +
                                 " cannot be created: " + ec.message());
}

bool TFormMain::FormCreate() {
    try {
        LoadIni();
        EnsureWorkFolder();
        ResetDecoder();
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "TFormMain.FormCreate");
        exeVersion_ = shell::GetExeVersion();
        exeVersion_ = shell::GetExeVersionStrict();
        char version[kDecoderVersionBuffer] = {};
        GetVexelDecVersion(version);
        decoderLibVersion_.assign(version, strnlen(version, sizeof version));
        regressionTest_ = false;
        fMinWidth_ = width();
        fMinHeight_ = height();
        setMinimumSize(fMinWidth_, fMinHeight_);
        filesToDelete_.clear();
        setAcceptDrops(true);
        checkUpdate_ = true;
        setWindowTitle(QApplication::applicationName() + " : " +
                       Q(shell::GetFileVersionText(platform::ExecutablePath(), "%.d.%.d.%.d")));
        for (int page = 0; page < shell::kPageCount; ++page)
            SetPageTabVisible(page, page == shell::kPagePreview);
        SelectPage(shell::kPagePreview);
        SetPrintEnabled(false);
        SetSaveControlsEnabled(false);

        CB_Source->clear();
        CB_Source->setEditable(false);
        // The splash covers a start that decodes a file before the window shows; otherwise it
        // comes over the window as soon as that has painted.
        if (!options_.arguments.empty()) ShowSplash();
        // Until the scanner list arrives the window offers what it offers without a scanner.
        ShowScannerCommands(false);
        if (!options_.listScannersAfterFirstPaint) StartScannerListing();

        decodePending_ = false;
        selectionRect_ = QRect();
        ClearImages();
        prepared_ = true;
        if (!options_.arguments.empty()) OpenCommandLineFile(options_.arguments.front());
        return true;
    } catch (const std::exception& e) {
        // Never a half-prepared window: the reason is shown and the program ends.
        MessageBox(shell::BoxIcon::Error, e.what());
        return false;
    }
}

void TFormMain::ShowSplash() {
    splashShown_ = true;
    auto* splash = new TAboutBox(nullptr);
    splash->setObjectName("AboutBoxSplash");
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->MakeSplash();
    splash->StartTimer();
    splash_ = splash;
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TFormMain::FormShow() {
    ProgressBarMain->setParent(StatusBarMain);
    StatusBarMain->addWidget(ProgressBarMain, 1);
    if (!firstShow_) return;
    firstShow_ = false;
    // The splash stays above the window that appears after it, until its timer closes it.
    if (splash_) {
        splash_->raise();
        QTimer::singleShot(0, splash_, [splash = splash_] {
            if (splash) splash->raise();
        });
    }
}

// What the start leaves until the window is on screen: the scanner list when the program asks
// for it then, the small windows, the splash when it did not cover the start, the warnings of
// the start (no scanner), and the update check of the first activation.
void TFormMain::AfterFirstPaint() {
    if (cleanedUp_ || closeRequested_) return;
    startShown_ = true;
    if (!scannerListing_) StartScannerListing();
    CreateSmallWindows();
    // Active before the splash takes the activation over.
    const bool active = isActiveWindow();
    if (!splashShown_) {
        ShowSplash();
        if (splash_) splash_->raise();
    }
    for (const std::string& text : std::exchange(startWarnings_, {})) ShowStartWarning(text);
    if (active) FormActivate();
}

void TFormMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate() {
    // Not once the window has closed: a close told before the first activation (a signal at
    // start) leaves nothing to check updates for.
    if (!checkUpdate_ || busy_ || cleanedUp_ || !firstPainted_) return;
    checkUpdate_ = false;
    RunCommand("TFormMain.FormActivate", [this] {
        ProcessMessages();
        SetStatusText(Text(MessageTable::Info, kInfoVerifyUpdate));
        ProcessMessages();
        if (RunUpdateCheck(false) == 1) {
            QTimer::singleShot(0, qApp, &QApplication::quit);
            return;
        }
        SetStatusText("");
        ProcessMessages();
    });
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ProgressBarMain->update();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (!firstPainted_ && watched == this && event->type() == QEvent::Paint) {
        firstPainted_ = true;
        QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (FormKeyDown(key->key(), key->modifiers())) return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window sees every key press first. "Ctrl alone" means no other modifier.
bool TFormMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool ctrlAlone = mods == Qt::ControlModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    if (ctrlAlone && key == Qt::Key_H) {
        SpeedButtonHelpClick();
        return true;
    }
    if (ctrlAlone && key == Qt::Key_O) {
        SpeedButtonAboutClick();
        return true;
    }
    if (ctrlAlone && key == Qt::Key_L) {
        SpeedButtonLoadImageClick();
        return true;
    }
    if (ctrl && (key == Qt::Key_V || key == Qt::Key_F7)) {
        SpeedButtonLoadClipboardClick();
        return true;
    }
    return false;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // Closing waits for the running decode, which is told to stop.
        closeRequested_ = true;
        decoding::decoderState().AbortDecoding = true;
        event->ignore();
        return;
    }
    RunCommand("TFormMain.FormClose", [this] { FormClose(); });
    event->accept();
    emit Closed();
}

void TFormMain::FormClose() {
    if (cleanedUp_ || !prepared_) return;
    cleanedUp_ = true;
    shell::DeleteFiles({settings_.P7mFileDirectory, settings_.XSLDirPath, settings_.CertDirPath,
                        programFolder_},
                       filesToDelete_);
    WriteLog("Msg", shell::kLogEntry, "TFormMain.FormClose");
    FreeAll();
}

void TFormMain::FreeAll() {
    filesToDelete_.clear();
    CB_Source->clear();
}

}  // namespace vexel::ui

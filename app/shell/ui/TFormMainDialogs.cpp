// The main window's boxes and dialogs, the small windows, the About box and the help and
// social-network buttons.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "AboutBox.h"
#include "CheckForFileName.h"
#include "CheckXMLXSL.h"
#include "FileDialogs.h"
#include "LogUtil.h"
#include "ShowHTMLMsg.h"
#include "TFormMain.h"
#include "UiText.h"
#include "vexel/system/Process.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using shell::BoxAnswer;
using shell::BoxButtons;
using shell::BoxIcon;
using shell::WriteLog;

namespace {

// Puts the program's questions and notices before the user and opens its help and web pages. The
// methods that ask something share one order: when the window is closing they return a neutral
// answer at once, then a test seam may answer, and only then does a modal dialog run. The address
// dialogs pick files through AskOpenFileName, so the same order holds inside them. The small
// windows are held in QPointers, which turn null when a window is destroyed, and the button
// handlers do their work inside RunCommand.
constexpr const char* kHelpFile = "ZidaRirodev.chm";
// The page address is itself a parameter, so its colon and slashes are written as %3A and %2F to
// keep them apart from the outer address.
constexpr const char* kShareAddress =
    "https://social.example/share?u=https%3A%2F%2Fwww.decodervexel.example%2F";
constexpr const char* kPostAddress =
    "https://social.example/post?text=Download%20DecoderVexel%2C%20the%20reader%20of%20digital%20"
    "stamps%3A%20https%3A%2F%2Fwww.decodervexel.example%2F";

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// new BoxIcon. None leaves the switch and gets NoIcon.
QMessageBox::Icon QtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

BoxAnswer TFormMain::MessageBox(BoxIcon icon, std::string_view text, BoxButtons buttons,
                                BoxAnswer defaultAnswer) {
    // The program is ending: nothing more is asked.
    if (closeRequested_) return defaultAnswer;
    if (seams.box) return seams.box(icon, text, buttons, defaultAnswer);
    // A window that is not yet visible is not used as parent, so a box shown during the start
    // stands on its own.
    QMessageBox box(QtIcon(icon), QApplication::applicationName(), Q(text), QMessageBox::NoButton,
                    isVisible() ? this : nullptr);
    struct Choice {
        QMessageBox::StandardButton button;
        BoxAnswer answer;
    };
    // One table serves both directions: it adds the buttons, then turns the clicked one back into
    // an answer. A default outside the set marks no button: YesNo with the declared default of Ok
    // gives neither Yes nor No the mark.
    std::vector<Choice> choices;
    switch (buttons) {
        case BoxButtons::Ok:
            choices = {{QMessageBox::Ok, BoxAnswer::Ok}};
            break;
        case BoxButtons::OkCancel:
            choices = {{QMessageBox::Ok, BoxAnswer::Ok}, {QMessageBox::Cancel, BoxAnswer::Cancel}};
            break;
        case BoxButtons::YesNo:
            choices = {{QMessageBox::Yes, BoxAnswer::Yes}, {QMessageBox::No, BoxAnswer::No}};
            break;
    }
    for (const Choice& c : choices) {
        box.addButton(c.button);
        if (c.answer == defaultAnswer) box.setDefaultButton(c.button);
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.answer;
    // Reached when the box ended without one of its buttons being clicked; standardButton then
    // gives NoButton, which matches no choice.
    return defaultAnswer;
}

// An empty result means that no file was chosen, which is also what a closing window reports.
std::optional<fs::path> TFormMain::AskOpenFileName(const shell::FileDialogRequest& r) {
    if (closeRequested_) return std::nullopt;
    if (seams.openFile) return seams.openFile(r);
    return RunFileDialog(this, r, false);
}

std::optional<fs::path> TFormMain::AskSaveFileName(const shell::FileDialogRequest& r) {
    if (closeRequested_) return std::nullopt;
    if (seams.saveFile) return seams.saveFile(r);
    return RunFileDialog(this, r, true);
}

shell::StyleSheetDialogResult TFormMain::AskStyleSheetAddress(const shell::StyleSheetDialogRequest& r) {
    if (closeRequested_) return {};
    if (seams.styleSheet) return seams.styleSheet(r);
    // The dialog's own file picking goes back through AskOpenFileName, so a test seam or a close
    // request takes effect there as well.
    TFormCheckXSLXML dialog([this](const shell::FileDialogRequest& open) { return AskOpenFileName(open); },
                            this);
    dialog.setWindowTitle(Q(r.caption));
    dialog.LabelURIFileXMLXSL->setText(Q(r.label));
    dialog.InputURI(Q(r.address));
    shell::StyleSheetDialogResult result;
    result.ok = dialog.exec() == QDialog::Accepted;
    // The address and the picked file are filled in after a cancel too, so the caller has to look
    // at ok before using them.
    result.address = U(dialog.EditURIFileXMLXSL->text());
    result.pickedFile = dialog.pickedFile;
    return result;
}

shell::DocumentDialogResult TFormMain::AskDocumentAddress(const shell::DocumentDialogRequest& r) {
    // Hands the request's own values back with ok false, so a caller that stores the folder and
    // the ask flag changes nothing.
    if (closeRequested_) return {false, r.address, r.folder, r.askFolder};
    if (seams.document) return seams.document(r);
    // This dialog exchanges its filter, extension and folder through shared variables rather than
    // members, so they are set before it is constructed.
    CheckFileFilter = r.filter;
    CheckFileDefaultExt = r.defaultExt;
    CheckFileFolder = r.folder;
    TFormCheckForFileName dialog(this);
    // Set after the constructor, so the request's value holds whatever the constructor did to it.
    CheckFileAskFolder = r.askFolder;
    dialog.pickFile = [this](const shell::FileDialogRequest& open) { return AskOpenFileName(open); };
    dialog.setWindowTitle(Q(r.caption));
    dialog.LB_URIName->setText(Q(r.label));
    dialog.EditURIFile->setText(Q(r.address));
    shell::DocumentDialogResult result;
    result.ok = dialog.exec() == QDialog::Accepted;
    result.address = U(dialog.EditURIFile->text());
    // Read back from the shared variables once the dialog has ended, as the user may have changed
    // them; this happens after a cancel too.
    result.folder = CheckFileFolder;
    result.askFolder = CheckFileAskFolder;
    return result;
}

void TFormMain::ShowNotice(std::string_view page) {
    if (!messaggio_) messaggio_ = new TMessaggio(settings_.XSLDirPath);
    messaggio_->ShowMsg(page);
}

void TFormMain::CreateSmallWindows() {
    // The About box is made last, so its presence shows that the whole set has been made and a
    // second call does nothing.
    if (aboutBox_) return;
    checkXslXml_ = new TFormCheckXSLXML(
        [this](const shell::FileDialogRequest& open) { return AskOpenFileName(open); }, this);
    // ShowNotice may have needed the notice window earlier; making another would lose track of the
    // first.
    if (!messaggio_) messaggio_ = new TMessaggio(settings_.XSLDirPath);
    // The notice window has no parent, so Qt would otherwise count it among the windows whose
    // closing ends the program, and an open notice could keep the program running after the main
    // window is gone.
    messaggio_->setAttribute(Qt::WA_QuitOnClose, false);
    checkForFileName_ = new TFormCheckForFileName(this);
    aboutBox_ = new TAboutBox(nullptr, settings_.Lang);
    aboutBox_->setAttribute(Qt::WA_QuitOnClose, false);
}

void TFormMain::SpeedButtonAboutClick() {
    RunCommand("SpeedButtonAboutClick", [this] {
        if (seams.aboutShown) {
            seams.aboutShown();
            return;
        }
        // A new box per click; it stays until the program ends.
        auto* box = new TAboutBox(nullptr, settings_.Lang);
        box->setAttribute(Qt::WA_QuitOnClose, false);
        // This callback fires from inside exec() below, while the About command itself has not
        // returned. It goes through RunCommand again so that its errors are shown under its own
        // name.
        box->onUpdate = [this] { RunCommand("BitBtnUpdateClick", [this] { RunUpdateCheck(true); }); };
        box->onOptions = [this] { SpeedButtonOptionsClick(); };
        aboutBox_ = box;
        box->exec();
    }, true);
}

void TFormMain::SpeedButtonHelpClick() {
    RunCommand("SpeedButtonHelpClick", [this] {
        const fs::path help = programFolder_ / kHelpFile;
        std::error_code ec;
        // The error_code form does not throw, so a help file that is missing or cannot be examined
        // makes the button do nothing.
        if (fs::is_regular_file(help, ec)) platform::OpenWithDesktop(help.string());
    });
}

void TFormMain::BitBtnFacebookClick() {
    RunCommand("BitBtnFacebookClick", [] { platform::OpenWithDesktop(kShareAddress); });
}

void TFormMain::BitBtnTwitterClick() {
    RunCommand("BitBtnTwitterClick", [] { platform::OpenWithDesktop(kPostAddress); });
}

}  // namespace vexel::ui

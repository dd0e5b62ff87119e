// Saving and printing the shown document, and the options dialog.
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "BusyScope.h"
#include "FileRoutines.h"
#include "InternetCheck.h"
#include "LogUtil.h"
#include "PdfPages.h"
#include "Printing.h"
#include "SafeWebPage.h"
#include "SavedDocument.h"
#include "TFormMain.h"
#include "TOptions.h"
#include "TextRoutines.h"
#include "UiText.h"
#include "VersionRoutines.h"
#include "tarnelle.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;
using shell::WriteLog;

namespace {

// Entries of InfoList the save commands show.
constexpr int kInfoSavingTitle = 20;
constexpr int kInfoNotSaved = 21;
constexpr int kInfoSaved = 22;
constexpr int kWarningNoExtension = 13;

constexpr const char* kSaveDataCaption = "Save file...";
constexpr const char* kNoHtmlDocument = "Could not convert the WebBrowser to an IHTMLDocument2";

// Margins of printed rich text.
constexpr double kRichTextMarginMillimetres = 20.0;

// The save button's picture for each save mode.
constexpr QStyle::StandardPixmap kSaveModePictures[] = {
    QStyle::SP_DialogSaveButton, QStyle::SP_FileIcon, QStyle::SP_FileDialogContentsView};

// Gives the text from the last dot on, dot included and lowered, so "Report.pdf.P7M" yields
// ".p7m". A name without a dot yields an empty string, which matches no extension compared against
// it.
std::string LowerExtension(const fs::path& file) {
    const std::string name = file.filename().string();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : shell::LowerAscii(name.substr(dot));
}

}  // namespace

// --- boxes and the print dialog

void TFormMain::CaptionedBox(BoxIcon icon, const std::string& caption, const std::string& text) {
    // When the seam is set it takes the place of the modal box and gets the icon and text but not
    // the caption. Callers go on as if the box had been closed.
    if (seams.box) {
        seams.box(icon, text, shell::BoxButtons::Ok, shell::BoxAnswer::Ok);
        return;
    }
    const QMessageBox::Icon shown = icon == BoxIcon::Information ? QMessageBox::Information
                                    : icon == BoxIcon::Error     ? QMessageBox::Critical
                                                                 : QMessageBox::Warning;
    QMessageBox box(shown, Q(caption), Q(text), QMessageBox::Ok);
    box.exec();
}

// The common start of the three print commands: the window title becomes the job's document name,
// and a dialog set in the seams travels along with the request.
PrintRequest TFormMain::NewPrintRequest() {
    PrintRequest request;
    request.dialogParent = this;
    request.docName = windowTitle();
    request.dialog = seams.printDialog;
    return request;
}

// --- saving

void TFormMain::Change() {
    // Position i in saveModes_ must match position i in kSaveModePictures, as the second mode
    // takes SP_FileIcon. The double bound keeps the loop inside the shorter of the two, and with
    // no mode checked the button keeps its present look.
    for (size_t i = 0; i < saveModes_.size() && i < std::size(kSaveModePictures); ++i)
        if (saveModes_[i]->isChecked()) {
            SpeedButtonSaveFileInTag->setIcon(style()->standardIcon(kSaveModePictures[i]));
            SpeedButtonSaveFileInTag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
}

void TFormMain::SpeedButtonSaveFileInTagClick() {
    RunCommand("SpeedButtonSaveFileInTagClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonSaveFileInTagClick");
        if (saveModes_[shell::kSaveAll]->isChecked())
            SaveAllP7mXMLXSL();
        else if (saveModes_[shell::kSaveP7m]->isChecked())
            ButtonSaveSignDocClick();
        else if (saveModes_[shell::kSaveData]->isChecked())
            ButtonSaveEmbedClick();
    }, true);
}

// A document that is already a .qubs archive is copied as it stands. For others the members are
// gathered, packed into an archive in the private folder and copied from there to the chosen file.
void TFormMain::SaveAllP7mXMLXSL() {
    WriteLog("Msg", shell::kLogEntry, "SaveAllP7mXMLXSL");
    const fs::path document = currentDocFile_;
    // Read once, so the archive's name and the date in its comment agree even when midnight passes
    // while the command runs.
    const QDate today = QDate::currentDate();
    const std::string archiveName = payload::SavedArchiveName(U(today.toString("yyyy-MM-dd")));
    const std::string& title = Text(MessageTable::Info, kInfoSavingTitle);
    // Captures by reference, title included, so it must not outlive this function. It is called
    // only after a file was chosen; a cancelled dialog ends without a box.
    auto confirm = [&](const fs::path& chosen, bool saved) {
        if (saved)
            CaptionedBox(BoxIcon::Information, title,
                         payload::SavedMessage(chosen, Text(MessageTable::Info, kInfoSaved)));
        else
            CaptionedBox(BoxIcon::Warning, title, Text(MessageTable::Info, kInfoNotSaved));
    };
    const fs::path documents = shell::GetSpecialFolder(platform::SpecialFolder::Documents);

    // LowerExtension has lowered the text, so ".QUBS" takes this branch too.
    if (LowerExtension(document) == ".qubs") {
        payload::SetSaveAllDialog(saveDialogMain_, documents, title, archiveName);
        if (const auto chosen = AskSaveFileName(saveDialogMain_))
            confirm(*chosen, payload::ReplaceFileWith(document, *chosen));
        return;
    }

    // Reading the document's style-sheet reference may fail; nothing is saved then.
    const auto members = payload::SaveAllMembers(*this, settings_.XSLDirPath, document);
    // Stands outside the try block because the guard must last until the copy at the end has been
    // made; inside, it would be gone before the user picks a target.
    const payload::RemoveOnExit archive(payload::PrivateSaveFolder() / archiveName);
    try {
        const std::string comment = payload::SavedArchiveComment(
            settings_.Lang, shell::GetFileVersionText(platform::ExecutablePath(), "%d.%d.%d.%d"),
            U(QLocale::system().toString(today, QLocale::ShortFormat)), shell::UpdateSiteProductFolder());
        platform::zip::CreateArchive(archive.file(), members, comment);
    } catch (const std::exception& e) {
        // The copy below then fails and says so.
        ShowError(e.what());
    }
    // Asked only after the archive has been built, so the time the user spends in the dialog does
    // not delay or split the packing.
    payload::SetSaveAllDialog(saveDialogMain_, documents, title, archiveName);
    if (const auto chosen = AskSaveFileName(saveDialogMain_))
        confirm(*chosen, payload::ReplaceFileWith(archive.file(), *chosen));
}

void TFormMain::ButtonSaveSignDocClick() {
    WriteLog("Msg", shell::kLogEntry, "ButtonSaveSignDocClick");
    const fs::path document = currentDocFile_;
    std::string caption;
    // A false result ends the command without a box. The caption starts empty and is passed in
    // here, then heads both result boxes below.
    if (!payload::SetSaveP7mDialog(saveDialogMain_, document, settings_.P7mFileDirectory,
                                   Text(MessageTable::Info, kInfoSavingTitle), caption))
        return;
    const auto chosen = AskSaveFileName(saveDialogMain_);
    if (!chosen) return;
    // The document itself is the source here, with nothing unpacked or converted on the way.
    if (payload::ReplaceFileWith(document, *chosen))
        CaptionedBox(BoxIcon::Information, caption,
                     payload::SavedMessage(*chosen, Text(MessageTable::Info, kInfoSaved)));
    else
        CaptionedBox(BoxIcon::Warning, caption, Text(MessageTable::Info, kInfoNotSaved));
}

// The plan drawn from the document decides the path: Nothing ends at once, Extract decodes the
// content through a temporary file, and any other kind copies the document itself.
void TFormMain::ButtonSaveEmbedClick() {
    WriteLog("Msg", shell::kLogEntry, "ButtonSaveEmbedClick");
    const fs::path document = currentDocFile_;
    const payload::SaveDataPlan plan =
        payload::SetSaveDataDialog(saveDialogMain_, document, settings_.P7mFileDirectory);
    if (plan.kind == payload::SaveDataKind::Nothing) return;
    // This warning does not stop the command; the save dialog still follows.
    if (plan.noInnerExtension)
        ShowTableMessage(BoxIcon::Warning, MessageTable::Warnings, kWarningNoExtension);
    const auto chosen = AskSaveFileName(saveDialogMain_);
    if (!chosen) return;
    bool saved = false;
    if (plan.kind == payload::SaveDataKind::Extract) {
        // The content is written in the program's own folder first, so a failure leaves a
        // chosen file that already exists whole.
        const payload::RemoveOnExit content(payload::PrivateSaveFolder() /
                                            ("content-" + chosen->filename().string()));
        std::error_code ec;
        // Clears a leftover of the same name before decoding. The error_code overload does not
        // throw, and a file that isn't there is no error, so the result is ignored.
        fs::remove(content.file(), ec);
        // The order matters: the chosen file is touched only after KX_Decode_File has returned 0.
        // Any other value skips the replacement and leads to the "not saved" box.
        saved = KX_Decode_File(document.c_str(), content.file().c_str()) == 0 &&
                payload::ReplaceFileWith(content.file(), *chosen);
    } else {
        saved = payload::CopyWithoutReplacing(document, *chosen);
    }
    if (saved)
        CaptionedBox(BoxIcon::Information, kSaveDataCaption,
                     payload::SavedMessage(*chosen, Text(MessageTable::Info, kInfoSaved)));
    else
        CaptionedBox(BoxIcon::Warning, kSaveDataCaption, Text(MessageTable::Info, kInfoNotSaved));
}

// --- printing

void TFormMain::SpeedButtonPrintClick() {
    RunCommand("SpeedButtonPrintClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonPrintClick");
        if (PageTabVisible(shell::kPageBrowser))
            PrintBrowser();
        else if (PageTabVisible(shell::kPagePdf)) {
            // The braces keep the last else tied to the page test. Without them it would belong to
            // this inner test, and a PDF page with no document loaded would print the rich text
            // instead of nothing.
            if (viewPrintQP_) PrintPdf();
        } else
            PrintRichText();
    }, true);
}

void TFormMain::PrintBrowser() {
    QWidget* view = webBrowserMain_;
    // Read by property name, so a plain QWidget pointer is enough. A null view or a missing
    // property gives an empty address, which is refused below just like about:blank.
    const QUrl shown = view ? view->property("url").toUrl() : QUrl();
    if (shown.isEmpty() || shown == QUrl("about:blank")) throw std::runtime_error(kNoHtmlDocument);
    Printing().printWith(NewPrintRequest(), [this, view](QPrinter& printer) {
        // The page is printed while the message loop runs; no decode may start meanwhile.
        BusyScope busy(*this);
        // A false result becomes an exception, so a failed print leaves this callback as an error
        // rather than as a finished job.
        if (!PrintWebPage(view, printer)) throw std::runtime_error("The document could not be printed.");
    });
}

// Relies on SpeedButtonPrintClick having checked viewPrintQP_ for null. DocumentPages counts pages
// from 1, turning page 1 into index 0, and returns an empty image for a page that cannot be drawn.
void TFormMain::PrintPdf() {
    Printing().printPages(NewPrintRequest(), viewPrintQP_->PageCount(),
                          [this](int page, int dpi) { return viewPrintQP_->RenderPage(page, dpi); });
}

void TFormMain::PrintRichText() {
    Printing().printDocument(NewPrintRequest(), *RichEdit1()->document(), kRichTextMarginMillimetres,
                             [this](int printed) {
                                 // Receives the number of pages printed, so 3 shows "3 page/s
                                 // printed."
                                 MessageBox(BoxIcon::Information,
                                            U(QString::asprintf("%d page/s printed.", printed)));
                             });
}

// --- options

void TFormMain::SpeedButtonOptionsClick() {
    RunCommand("SpeedButtonOptionsClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonOptionsClick");
        // The eight empty places are callbacks, assigned by name below. They capture this form,
        // which is safe to rely on because the dialog is a local that ends before the form does.
        OptionsHost host{settings_, settingsFile_, programFolder_, {}, {}, {}, {}, {}, {}, {}, {}};
        // The reference return type is needed: a deduced one would copy the tables on every call.
        host.tables = [this]() -> const shell::MessageTables& { return tables_; };
        host.loadLocalize = [this](const std::string& lang) { LoadLocalize(lang); };
        // Choosing the driver's own dialog hides both buttons. Going back shows them only if
        // CB_Source lists at least one source; with an empty list they stay as they are.
        host.scannerDialogChosen = [this](bool showTwainDriver) {
            if (showTwainDriver) {
                SpeedButtonPreview->hide();
                SpeedButtonAutomaticVexel->hide();
            } else if (CB_Source->count() > 0) {
                SpeedButtonPreview->show();
                SpeedButtonAutomaticVexel->show();
            }
        };
        host.proxyChanged = [this] { shell::SetInternetCheckProxy(settings_); };
        host.updateCAList = [this] {
            UpdateCAFile(shell::kQualifiedCAList, shell::kQualifiedCAList, true);
        };
        host.box = [this](BoxIcon icon, const std::string& caption, const std::string& text) {
            CaptionedBox(icon, caption, text);
        };
        host.openFile = [this](const shell::FileDialogRequest& r) { return AskOpenFileName(r); };
        // Cancelling gives an empty string, passed on as nullopt so it cannot be taken for a
        // chosen path. The return type is spelled out because the two returns differ in type.
        host.chooseFolder = [this](const std::string& title) -> std::optional<fs::path> {
            const QString folder = QFileDialog::getExistingDirectory(this, Q(title));
            if (folder.isEmpty()) return std::nullopt;
            return P(folder);
        };
        TOptions dialog(std::move(host), this);
        // The seam gets the built dialog without a modal loop. The dialog is destroyed on return,
        // so the seam must not keep the reference.
        if (seams.optionsShown) {
            seams.optionsShown(dialog);
            return;
        }
        dialog.exec();
    }, true);
}

}  // namespace vexel::ui

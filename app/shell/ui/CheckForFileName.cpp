/*
 * Asks for either a local file or a web address with a folder to download into. The answer is left
 * in the edit field and in the globals CheckFileFolder and CheckFileAskFolder, which outlive the
 * dialog. Picking a file sets CheckFileAskFolder to false; accepting an address leaves it true, so
 * the two outcomes can be told apart. Both click handlers store their results before done(),
 * because done() ends the dialog.
 */
#include "CheckForFileName.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "FileDialogs.h"
#include "UiText.h"
#include "UrlRoutines.h"

namespace vexel::ui {
namespace fs = std::filesystem;

std::string CheckFileFilter;
std::string CheckFileDefaultExt;
std::string CheckFileFolder;
bool CheckFileAskFolder = true;

namespace {

// Uses only the title and folder of the request; its file name and filter have no effect here.
// Cancelling gives nullopt.
std::optional<fs::path> StandardFolderPicker(QWidget* parent, const shell::FileDialogRequest& r) {
    QFileDialog dialog(parent, Q(r.title), QP(r.folder));
    TOpenDir(dialog).HideControls();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return P(dialog.selectedFiles().front());
}

// "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and an empty text becomes "/", the root.
std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// Must run before the dialog is executed. A linked folder is returned under its own path, not that
// of its target.
void TOpenDir::HideControls() {
    dialog_.setFileMode(QFileDialog::Directory);
    dialog_.setOption(QFileDialog::ShowDirsOnly, true);
    dialog_.setOption(QFileDialog::DontResolveSymlinks, true);
}

TFormCheckForFileName::TFormCheckForFileName(QWidget* parent) : QDialog(parent) {
    setObjectName("FormCheckForFileName");
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QVBoxLayout(panel);
    LB_URIName = new QLabel(panel);
    LB_URIName->setObjectName("LB_URIName");
    LB_URIName->setWordWrap(true);
    EditURIFile = new QLineEdit(panel);
    EditURIFile->setObjectName("EditURIFile");
    EditURIFile->setMinimumWidth(520);
    panelLayout->addWidget(LB_URIName);
    panelLayout->addWidget(EditURIFile);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout();
    auto* select = new QPushButton("Seleziona File", this);
    select->setObjectName("BtSelezionaFile");
    BT_OK = new QPushButton("DownLoad", this);
    BT_OK->setObjectName("BT_OK");
    auto* cancel = new QPushButton("Annulla", this);
    cancel->setObjectName("BT_Annulla");
    for (QPushButton* b : {select, BT_OK, cancel}) {
        // Otherwise Enter in the edit field would press one of the buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(select, &QPushButton::clicked, this, &TFormCheckForFileName::BtSelezionaFileClick);
    connect(BT_OK, &QPushButton::clicked, this, &TFormCheckForFileName::BT_OKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormCheckForFileName::BT_AnnullaClick);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        // Needs the size set by adjustSize above: a dialog of 560 by 120 on a 1920 by 1080 screen
        // goes to (680, 480).
        move((s.width() - width()) / 2, (s.height() - height()) / 2);
    }
    // The flag is global, so a file picked in an earlier dialog would otherwise still block
    // BT_OKClick.
    CheckFileAskFolder = true;
}

void TFormCheckForFileName::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFormCheckForFileName::FormShow() {
    BT_OK->setText(shell::IsValidURL(U(EditURIFile->text())) ? "DownLoad" : "Verifica File");
}

void TFormCheckForFileName::BtSelezionaFileClick() {
    // The fallbacks are written to the globals, so they also hold for later dialogs.
    if (CheckFileFilter.empty()) CheckFileFilter = "*.*";
    if (CheckFileDefaultExt.empty()) CheckFileDefaultExt = "*.*";
    const std::string address = U(EditURIFile->text());
    shell::FileDialogRequest request;
    request.fileName = shell::IsValidURL(address) ? shell::ExtractURLFileName(address)
                                                  : fs::path(address).filename().string();
    request.filter = CheckFileFilter;
    request.defaultExt = CheckFileDefaultExt;
    const auto chosen = pickFile ? pickFile(request) : RunFileDialog(this, request, false);
    // Cancelling the file choice keeps this dialog open with its text unchanged, whereas
    // cancelling the folder choice in BT_OKClick rejects the whole dialog.
    if (!chosen) return;
    EditURIFile->setText(QP(*chosen));
    CheckFileFolder = WithSeparator(chosen->parent_path().string());
    CheckFileAskFolder = false;
    done(QDialog::Accepted);
    QCoreApplication::processEvents();
}

void TFormCheckForFileName::BT_OKClick() {
    const std::string address = U(EditURIFile->text());
    // Nothing to do once a file has been picked or while the field is empty.
    if (!CheckFileAskFolder || address.empty()) return;
    // Happens before the address is checked, so the folder is filled in even when the click leads
    // no further.
    if (CheckFileFolder.empty()) CheckFileFolder = WithSeparator(fs::current_path().string());
    // An address that is no web address: nothing to download, the dialog stays open.
    if (!shell::IsValidURL(address)) return;
    shell::FileDialogRequest request;
    request.title = "Selezionare la cartella su cui reffettuare il  Download del File";
    request.folder = CheckFileFolder;
    request.fileName = "*.";
    request.filter = "*.";
    const auto chosen = pickFolder ? pickFolder(request) : StandardFolderPicker(this, request);
    if (!chosen) {
        done(QDialog::Rejected);
        return;
    }
    CheckFileFolder = WithSeparator(chosen->string());
    done(QDialog::Accepted);
}

void TFormCheckForFileName::BT_AnnullaClick() { done(QDialog::Rejected); }

}  // namespace vexel::ui

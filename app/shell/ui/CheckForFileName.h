// The dialog that asks for a listed document: its web address (then for a folder to download
// it into) or a file on disk.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MainView.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexel::ui {

// Shared with the document-list check, which sets them before showing the dialog and reads
// them afterwards.
extern std::string CheckFileFilter;
extern std::string CheckFileDefaultExt;
extern std::string CheckFileFolder;
extern bool CheckFileAskFolder;

// Holds the folder picker it serves; HideControls leaves only the folder view.
class TOpenDir {
  public:
    explicit TOpenDir(QFileDialog& dialog) : dialog_(dialog) {}
    void HideControls();

  private:
    QFileDialog& dialog_;
};

class TFormCheckForFileName : public QDialog {
    Q_OBJECT

  public:
    using FileDialog =
        std::function<std::optional<std::filesystem::path>(const shell::FileDialogRequest&)>;

    explicit TFormCheckForFileName(QWidget* parent = nullptr);

    // The file picker and the folder picker; unset, the standard dialogs run.
    FileDialog pickFile;
    FileDialog pickFolder;

    void FormShow();
    void BtSelezionaFileClick();
    void BT_OKClick();
    void BT_AnnullaClick();

    QLabel* LB_URIName = nullptr;
    QLineEdit* EditURIFile = nullptr;
    QPushButton* BT_OK = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace vexel::ui

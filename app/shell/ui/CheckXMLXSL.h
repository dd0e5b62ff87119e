// The dialog that asks for the address of a style sheet, or for a style-sheet file on disk.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MainView.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexel::ui {

class TFormCheckXSLXML : public QDialog {
    Q_OBJECT

  public:
    using OpenDialog =
        std::function<std::optional<std::filesystem::path>(const shell::FileDialogRequest&)>;

    // openDialog is the main window's open dialog.
    explicit TFormCheckXSLXML(OpenDialog openDialog, QWidget* parent = nullptr);

    void InputURI(const QString& inputString);
    void BitBtnSelectXSLFileClick();
    void ButtonCheckXMLXSLOKClick();
    void ButtonCheckXMLXSLNullClick();

    QLabel* LabelURIFileXMLXSL = nullptr;
    QLineEdit* EditURIFileXMLXSL = nullptr;
    // The file chosen with "Seleziona File"; empty when none.
    std::string pickedFile;

  private:
    OpenDialog openDialog_;
};

}  // namespace vexel::ui

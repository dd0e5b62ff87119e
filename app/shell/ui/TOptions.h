// The options dialog: scan resolution, scanner dialog, update check, style-sheet address, the
// folder of received envelopes, language and proxy, and its tools (library versions, loading
// a style sheet into the work folder, the CA-list update, the system's proxy, registering the
// script file type). "OK" applies the choices and writes them into an existing settings file;
// "Exit" applies nothing.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MainView.h"
#include "Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vexel::ui {

// What the dialog works on: the running settings and the main window's services.
struct OptionsHost {
    shell::Settings& settings;
    std::filesystem::path settingsFile;
    std::filesystem::path programFolder;
    // The message tables of the language now in use.
    std::function<const shell::MessageTables&()> tables;
    // Reloads the message tables and captions for "IT" or "EN".
    std::function<void(const std::string& lang)> loadLocalize;
    // The scanner-dialog choice has been applied.
    std::function<void(bool showTwainDriver)> scannerDialogChosen;
    // The running program's proxy has changed.
    std::function<void()> proxyChanged;
    // Updates the qualified CA list.
    std::function<void()> updateCAList;
    // Boxes and dialogs.
    std::function<void(shell::BoxIcon, const std::string& caption, const std::string& text)> box;
    std::function<std::optional<std::filesystem::path>(const shell::FileDialogRequest&)> openFile;
    std::function<std::optional<std::filesystem::path>(const std::string& title)> chooseFolder;
};

class TOptions : public QDialog {
    Q_OBJECT

  public:
    explicit TOptions(OptionsHost host, QWidget* parent = nullptr);

    // Controls, named as the rest of the program names them.
    QLineEdit* EditDPI = nullptr;
    QCheckBox* CheckBoxTWAIN = nullptr;
    QCheckBox* CheckBoxUpdateOK = nullptr;
    QCheckBox* CheckBoxDecompress = nullptr;  // hidden
    QCheckBox* CheckBoxMobileScan = nullptr;  // hidden
    QComboBox* ComboBoxFontSize = nullptr;    // hidden
    QLabel* LabelURLDownloadXSL = nullptr;
    QLineEdit* EditURLDownloadXSL = nullptr;
    QLabel* LabelPathFileP7m = nullptr;
    QLineEdit* EditPathFileP7m = nullptr;
    QPushButton* BitBtnPathP7mFile = nullptr;
    QComboBox* ComboBoxLanguage = nullptr;
    QPushButton* ButtonUpdateCA = nullptr;
    QPushButton* ButtonLoadZIPXSL = nullptr;
    QPushButton* ButtonCheckDLLDecoder = nullptr;
    QTreeWidget* ListViewDLLCheck = nullptr;
    QCheckBox* CheckBoxProxy = nullptr;
    QLineEdit* EditProxy = nullptr;
    QLabel* LabelProxyPort = nullptr;
    QLineEdit* EditProxyPort = nullptr;
    QLineEdit* EditProxyLogin = nullptr;
    QLineEdit* EditProxyPassword = nullptr;
    QPushButton* ButtonGetProxyIEConfig = nullptr;
    QPushButton* ButtonAssociareExtQUBS = nullptr;
    QPushButton* BitBtnDefault = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnDelete = nullptr;

    void FormCreate();
    void CheckBoxProxyClick();
    void BitBtnDefaultClick();
    void BitBtnDeleteClick();
    void BitBtnOKClick();
    void BitBtnPathP7mFileClick();
    void ButtonAssociareExtQUBSClick();
    void ButtonCheckDLLDecoderClick();
    void ButtonGetProxyIEConfigClick();
    void ButtonLoadZIPXSLClick();
    void ButtonUpdateCAClick();

  private:
    void BuildForm();
    void Warn(int entry);
    const std::string& Info(int entry) const;

    OptionsHost host_;
};

}  // namespace vexel::ui

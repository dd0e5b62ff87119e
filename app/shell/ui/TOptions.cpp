/*
 * Builds the options dialog and moves values between its controls and the running settings, which
 * it holds by reference through the host. FormCreate fills the controls from the settings and the
 * message tables; BitBtnOKClick checks them, copies them back, writes the settings file and
 * closes. The tool buttons act on their own, and some of them, like the defaults and the system
 * proxy, change the running settings before OK is pressed. Boxes, file choosers and notices to the
 * rest of the program go through the callbacks in host_.
 */
#include "TOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FileRoutines.h"
#include "HandlerSteps.h"
#include "InternetCheck.h"
#include "LibraryVersions.h"
#include "LogUtil.h"
#include "SavedDocument.h"
#include "SystemRoutines.h"
#include "TextRoutines.h"
#include "UiText.h"
#include "UrlRoutines.h"
#include "UpdateCheck.h"
#include "vexel/system/ProgramInfo.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

namespace {

// Entries of the message tables the dialog shows.
constexpr int kWarningDPI = 5;
constexpr int kWarningURL = 6;
constexpr int kWarningProxyPort = 7;
constexpr int kWarningProxyHost = 8;
constexpr int kInfoURLLabel = 16;
constexpr int kInfoP7mLabel = 17;
constexpr int kInfoTWAIN = 18;
constexpr int kInfoDecompress = 19;
constexpr int kInfoNotSaved = 21;
constexpr int kInfoUpdateCA = 23;
constexpr int kInfoPortLabel = 29;
constexpr int kInfoProxy = 30;
constexpr int kInfoLoadXSL = 31;
constexpr int kInfoSelectDirectory = 49;

// The ranges the settings reader accepts: the stored DPI (half the scan resolution) and the
// proxy port.
constexpr int kMinStoredDPI = 1;
constexpr int kMaxStoredDPI = 1200;
constexpr int kMinProxyPort = 1;
constexpr int kMaxProxyPort = 65535;

constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// A number of digits only, within low..high; nothing for anything else.
std::optional<int> NumberIn(const QString& text, int low, int high) {
    // The nine-digit limit keeps std::stoi from overflowing: 999999999 still fits a 32-bit int,
    // while ten digits might not and would throw. Leading zeros are accepted, so "0080" gives 80,
    // and a sign or a blank gives nothing.
    const std::string digits = U(text);
    if (digits.empty() || !shell::IsAllDigits(digits) || digits.size() > 9) return std::nullopt;
    const int value = std::stoi(digits);
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::string WithTrailingSeparator(std::string folder) {
    // A folder that already ends in '/' is left alone, so "/data/in" and "/data/in/" both give
    // "/data/in/". An empty text would become "/", the root, so the caller rules out an empty
    // folder first.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// The host is moved in, but its settings member is a reference, so those settings must outlive the
// dialog. BuildForm has to run before FormCreate, which writes to the controls it creates. Only
// scannerDialogChosen, proxyChanged and updateCAList may be left empty; the other callbacks are
// called without a test, and an empty std::function throws.
TOptions::TOptions(OptionsHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
    setObjectName("Options");
    setWindowTitle("Options");
    setModal(true);
    BuildForm();
    FormCreate();
}

// Creates the controls once and connects them; captions that depend on the language are left blank
// here and set by FormCreate. Each control gets this dialog or the proxy group as its parent, so
// Qt deletes them with it.
void TOptions::BuildForm() {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    int row = 0;
    // Puts one row into the grid and steps row, which is captured by reference. The field spans
    // columns 1 and 2 unless an extra widget needs column 2; a null label leaves column 0 empty.
    auto line = [&](QWidget* label, QWidget* field, QWidget* extra = nullptr) {
        if (label) grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    // Returns the pointer with its own type, so a control can be created, named and stored in its
    // member in a single statement.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };

    EditDPI = named(new QLineEdit(this), "EditDPI");
    line(new QLabel("PPI:", this), EditDPI);
    CheckBoxTWAIN = named(new QCheckBox(this), "CheckBoxTWAIN");
    line(nullptr, CheckBoxTWAIN);
    CheckBoxUpdateOK = named(new QCheckBox(this), "CheckBoxUpdateOK");
    line(nullptr, CheckBoxUpdateOK);
    CheckBoxDecompress = named(new QCheckBox(this), "CheckBoxDecompress");
    // The hidden boxes for decompression and mobile scanning still carry their settings:
    // FormCreate loads them and BitBtnOKClick writes them back, so they must exist even though
    // nobody sees them.
    CheckBoxDecompress->hide();
    CheckBoxMobileScan = named(new QCheckBox(this), "CheckBoxMobileScan");
    CheckBoxMobileScan->hide();
    ComboBoxFontSize = named(new QComboBox(this), "ComboBoxFontSize");
    for (int size : kFontSizes) ComboBoxFontSize->addItem(QString::number(size));
    ComboBoxFontSize->hide();

    LabelURLDownloadXSL = named(new QLabel(this), "LabelURLDownloadXSL");
    EditURLDownloadXSL = named(new QLineEdit(this), "EditURLDownloadXSL");
    line(LabelURLDownloadXSL, EditURLDownloadXSL);
    LabelPathFileP7m = named(new QLabel(this), "LabelPathFileP7m");
    EditPathFileP7m = named(new QLineEdit(this), "EditPathFileP7m");
    EditPathFileP7m->setReadOnly(true);
    BitBtnPathP7mFile = named(new QPushButton("Path P7m file", this), "BitBtnPathP7mFile");
    line(LabelPathFileP7m, EditPathFileP7m, BitBtnPathP7mFile);
    ComboBoxLanguage = named(new QComboBox(this), "ComboBoxLanguage");
    ComboBoxLanguage->setEditable(false);
    line(new QLabel("Language:", this), ComboBoxLanguage);
    layout->addLayout(grid);

    auto* tools = new QHBoxLayout();
    ButtonUpdateCA = named(new QPushButton(this), "ButtonUpdateCA");
    ButtonLoadZIPXSL = named(new QPushButton(this), "ButtonLoadZIPXSL");
    tools->addWidget(ButtonUpdateCA);
    tools->addWidget(ButtonLoadZIPXSL);
    layout->addLayout(tools);

    auto* libraries = new QHBoxLayout();
    ButtonCheckDLLDecoder = named(new QPushButton("Check", this), "ButtonCheckDLLDecoder");
    ListViewDLLCheck = named(new QTreeWidget(this), "ListViewDLLCheck");
    ListViewDLLCheck->setColumnCount(2);
    ListViewDLLCheck->setHeaderLabels({"Lib Name", "Version"});
    ListViewDLLCheck->setRootIsDecorated(false);
    ListViewDLLCheck->setSelectionMode(QAbstractItemView::NoSelection);
    ListViewDLLCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewDLLCheck->setMaximumHeight(110);
    libraries->addWidget(ButtonCheckDLLDecoder, 0, Qt::AlignTop);
    libraries->addWidget(ListViewDLLCheck, 1);
    layout->addLayout(libraries);

    auto* proxy = new QGroupBox("Proxy", this);
    proxy->setObjectName("GroupBoxProxy");
    auto* proxyGrid = new QGridLayout(proxy);
    CheckBoxProxy = named(new QCheckBox(proxy), "CheckBoxProxy");
    EditProxy = named(new QLineEdit(proxy), "EditProxy");
    LabelProxyPort = named(new QLabel(proxy), "LabelProxyPort");
    EditProxyPort = named(new QLineEdit(proxy), "EditProxyPort");
    EditProxyLogin = named(new QLineEdit(proxy), "EditProxyLogin");
    EditProxyPassword = named(new QLineEdit(proxy), "EditProxyPassword");
    EditProxyPassword->setEchoMode(QLineEdit::Password);
    ButtonGetProxyIEConfig = named(new QPushButton("Proxy IE Conf.", proxy), "ButtonGetProxyIEConfig");
    proxyGrid->addWidget(CheckBoxProxy, 0, 0, 1, 2);
    proxyGrid->addWidget(ButtonGetProxyIEConfig, 0, 2, 1, 2);
    proxyGrid->addWidget(new QLabel("IP Proxy:", proxy), 1, 0);
    proxyGrid->addWidget(EditProxy, 1, 1);
    proxyGrid->addWidget(LabelProxyPort, 1, 2);
    proxyGrid->addWidget(EditProxyPort, 1, 3);
    proxyGrid->addWidget(new QLabel("Login:", proxy), 2, 0);
    proxyGrid->addWidget(EditProxyLogin, 2, 1);
    proxyGrid->addWidget(new QLabel("Password:", proxy), 2, 2);
    proxyGrid->addWidget(EditProxyPassword, 2, 3);
    layout->addWidget(proxy);

    ButtonAssociareExtQUBS = named(new QPushButton("Associate .qusc files", this), "ButtonAssociareExtQUBS");
    layout->addWidget(ButtonAssociareExtQUBS, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout();
    BitBtnDefault = named(new QPushButton("Default", this), "BitBtnDefault");
    BitBtnOK = named(new QPushButton("OK", this), "BitBtnOK");
    BitBtnDelete = named(new QPushButton("Exit", this), "BitBtnDelete");
    buttons->addWidget(BitBtnDefault);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnDelete);
    layout->addLayout(buttons);

    // clicked is emitted for a user's click but not for setChecked, so code that sets this box
    // must call CheckBoxProxyClick itself to bring the proxy fields into line.
    connect(CheckBoxProxy, &QCheckBox::clicked, this, [this] { CheckBoxProxyClick(); });
    connect(BitBtnDefault, &QPushButton::clicked, this, [this] { BitBtnDefaultClick(); });
    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { BitBtnDeleteClick(); });
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(BitBtnPathP7mFile, &QPushButton::clicked, this, [this] { BitBtnPathP7mFileClick(); });
    connect(ButtonAssociareExtQUBS, &QPushButton::clicked, this, [this] { ButtonAssociareExtQUBSClick(); });
    connect(ButtonCheckDLLDecoder, &QPushButton::clicked, this, [this] { ButtonCheckDLLDecoderClick(); });
    connect(ButtonGetProxyIEConfig, &QPushButton::clicked, this, [this] { ButtonGetProxyIEConfigClick(); });
    connect(ButtonLoadZIPXSL, &QPushButton::clicked, this, [this] { ButtonLoadZIPXSLClick(); });
    connect(ButtonUpdateCA, &QPushButton::clicked, this, [this] { ButtonUpdateCAClick(); });
}

// The tables are fetched anew on each call, so the text follows whatever language the host last
// loaded.
const std::string& TOptions::Info(int entry) const {
    return host_.tables().Text(MessageTable::Info, entry);
}

void TOptions::Warn(int entry) {
    host_.box(BoxIcon::Warning, U(QApplication::applicationName()),
              shell::ExpandLineBreaks(host_.tables().Text(MessageTable::Warnings, entry)));
}

// Overwrites whatever the controls hold, so it can be called again to reload them. The language
// list is cleared first, otherwise its entries would be doubled. Nothing is written to the
// settings here.
void TOptions::FormCreate() {
    const shell::Settings& s = host_.settings;
    const bool italian = s.Lang == "IT";
    EditDPI->setText(QString::number(s.ScanDPI));
    EditURLDownloadXSL->setText(Q(s.URLDownloadXSL));
    EditPathFileP7m->setText(Q(s.P7mFileDirectory));
    ComboBoxLanguage->clear();
    ComboBoxLanguage->addItems(italian ? QStringList{"Italiano", "Inglese"} : QStringList{"Italian", "English"});
    // Index 0 stands for Italian and 1 for English in both spellings of the list; BitBtnOKClick
    // and BitBtnDefaultClick rely on this order. A Lang other than "IT" selects English.
    ComboBoxLanguage->setCurrentIndex(italian ? 0 : 1);

    CheckBoxUpdateOK->setText(italian ? "Abilita controllo aggiornamenti all'avvio" : "Enable control updates");
    std::error_code ec;
    // With the error_code form, a path that cannot be examined counts as no file instead of
    // throwing. Without a file the update box is unticked and disabled, and with one its state is
    // read from the file, not from the running settings.
    if (fs::is_regular_file(host_.settingsFile, ec)) {
        const auto ini = platform::IniDocument::Load(host_.settingsFile);
        CheckBoxUpdateOK->setChecked(platform::ReadBool(ini, "Application", "CheckUpdate", false));
        CheckBoxUpdateOK->setEnabled(true);
    } else {
        CheckBoxUpdateOK->setChecked(false);
        CheckBoxUpdateOK->setEnabled(false);
    }
    CheckBoxMobileScan->setText(italian ? "Abilita scanner mobile" : "Enable scanner mobile");
    CheckBoxDecompress->setChecked(s.Zip);
    CheckBoxTWAIN->setChecked(s.ShowTwainDriver);
    CheckBoxMobileScan->setChecked(s.UseMobileScan);

    CheckBoxTWAIN->setText(Q(Info(kInfoTWAIN)));
    CheckBoxDecompress->setText(Q(Info(kInfoDecompress)));
    LabelURLDownloadXSL->setText(Q(Info(kInfoURLLabel)));
    LabelPathFileP7m->setText(Q(Info(kInfoP7mLabel)));
    ButtonUpdateCA->setText(Q(Info(kInfoUpdateCA)));
    ButtonLoadZIPXSL->setText(Q(Info(kInfoLoadXSL)));
    CheckBoxProxy->setText(Q(Info(kInfoProxy)).replace("&&", "&"));
    LabelProxyPort->setText(Q(Info(kInfoPortLabel)));

    CheckBoxProxy->setChecked(s.Proxy);
    // With the proxy off the four fields are emptied, even if the settings still hold an address
    // or a login from earlier use.
    if (s.Proxy) {
        EditProxy->setText(Q(s.ProxyIP));
        EditProxyPort->setText(QString::number(s.ProxyPort));
        EditProxyLogin->setText(Q(s.ProxyLogin));
        EditProxyPassword->setText(Q(s.ProxyPassword));
    } else {
        for (QLineEdit* box : {EditProxy, EditProxyPort, EditProxyLogin, EditProxyPassword}) box->clear();
    }
    // setChecked above does not emit clicked, so the fields are enabled or disabled by hand.
    CheckBoxProxyClick();
}

// Only switches the four fields on or off; their texts stay, so unticking and ticking the box
// again loses nothing that was typed.
void TOptions::CheckBoxProxyClick() {
    for (QLineEdit* box : {EditProxy, EditProxyPort, EditProxyLogin, EditProxyPassword})
        box->setEnabled(CheckBoxProxy->isChecked());
}

// Works from top to bottom: language, resolution, check boxes, style-sheet address, then proxy. A
// failed check shows its warning and returns with the dialog still open, before the file is
// written; settings assigned above that point keep their new values. Only a run that passes them
// all reaches WriteOptions and accept.
void TOptions::BitBtnOKClick() {
    shell::WriteLog("Msg", shell::kLogEntry, "TOptions.BitBtnOKClick");
    shell::Settings& s = host_.settings;
    // The language first: the warnings below already speak it.
    const std::string lang = ComboBoxLanguage->currentIndex() == 0 ? "IT" : "EN";
    s.Lang = lang;
    // Reloads the message tables before any Warn below can read from them.
    host_.loadLocalize(lang);

    // The settings file keeps half the resolution, within the range its reader accepts.
    const auto dpi = NumberIn(EditDPI->text(), 2 * kMinStoredDPI, 2 * kMaxStoredDPI + 1);
    // The accepted range is 2 to 2401. The upper end is odd because halving as whole numbers drops
    // the remainder: 2401 / 2 gives 1200, still the highest stored value, while 2402 would give
    // 1201.
    if (!dpi) {
        Warn(kWarningDPI);
        return;
    }
    s.ScanDPI = *dpi;
    s.Zip = CheckBoxDecompress->isChecked();
    s.UseMobileScan = CheckBoxMobileScan->isChecked();
    s.CheckUpdate = CheckBoxUpdateOK->isChecked();
    s.ShowTwainDriver = CheckBoxTWAIN->isChecked();
    if (host_.scannerDialogChosen) host_.scannerDialogChosen(s.ShowTwainDriver);

    const std::string address = U(EditURLDownloadXSL->text().trimmed());
    if (!shell::IsValidURL(address)) {
        Warn(kWarningURL);
        return;
    }
    // The address is stored as typed apart from blanks at its ends, and only once IsValidURL has
    // accepted it.
    s.URLDownloadXSL = address;

    const bool proxy = CheckBoxProxy->isChecked();
    std::optional<int> port;
    // Host and port are both checked before any proxy setting is assigned, so a bad port cannot
    // leave a new host beside an old port. With the proxy off neither field is looked at.
    if (proxy) {
        if (EditProxy->text().trimmed().isEmpty()) {
            Warn(kWarningProxyHost);
            return;
        }
        port = NumberIn(EditProxyPort->text(), kMinProxyPort, kMaxProxyPort);
        if (!port) {
            Warn(kWarningProxyPort);
            return;
        }
    }
    s.P7mFileDirectory = U(EditPathFileP7m->text());

    // The proxy of the running program follows the dialog, with or without a settings file.
    s.Proxy = proxy;
    // Turning the proxy off changes only the Proxy flag; address, port and login stay in the
    // settings.
    if (proxy) {
        s.ProxyIP = U(EditProxy->text().trimmed());
        // port surely holds a value here: with proxy set, a missing one has already returned
        // above.
        s.ProxyPort = *port;
        const std::string login = U(EditProxyLogin->text().trimmed());
        // Login and password are replaced together, and only when a login was typed; an empty
        // login leaves both settings as they were. The password is not trimmed, since blanks may
        // belong to it.
        if (!login.empty()) {
            s.ProxyLogin = login;
            s.ProxyPassword = U(EditProxyPassword->text());
        }
    }
    // Called after all proxy settings are in place, so the receiver sees the complete new set. It
    // is called even when nothing about the proxy differs.
    if (host_.proxyChanged) host_.proxyChanged();
    shell::WriteOptions(host_.settingsFile, s);
    accept();
}

// Mostly refills the controls, and those values reach the settings only through OK. The resolution
// goes back to the one in the running settings, not to a fixed number, and the boxes for updates
// and mobile scanning are not touched.
void TOptions::BitBtnDefaultClick() {
    shell::Settings& s = host_.settings;
    EditDPI->setText(QString::number(s.ScanDPI));
    EditURLDownloadXSL->setText(Q(shell::UpdateSiteProductFolder() + "/xsl/"));
    EditPathFileP7m->setText(Q(shell::DefaultEnvelopeFolder(host_.programFolder)));
    CheckBoxTWAIN->setChecked(false);
    CheckBoxDecompress->setChecked(true);
    CheckBoxProxy->setChecked(false);
    CheckBoxProxyClick();
    ComboBoxLanguage->setCurrentIndex(0);
    // These two take effect at once, whatever the dialog's end.
    s.Lang = "IT";
    s.Proxy = false;
    if (host_.proxyChanged) host_.proxyChanged();
}

void TOptions::BitBtnDeleteClick() { reject(); }

// Changes only the read-only field; the setting follows on OK. A cancelled or empty choice shows a
// hint and puts the default folder in the field, replacing the folder shown before.
void TOptions::BitBtnPathP7mFileClick() {
    const auto folder = host_.chooseFolder("Select a directory");
    if (folder && !folder->empty()) {
        EditPathFileP7m->setText(Q(WithTrailingSeparator(folder->string())));
        return;
    }
    host_.box(BoxIcon::Information, U(QApplication::applicationName()), Info(kInfoSelectDirectory));
    EditPathFileP7m->setText(Q(shell::DefaultEnvelopeFolder(host_.programFolder)));
}

// Takes effect at once in the running settings, without waiting for OK.
void TOptions::ButtonGetProxyIEConfigClick() {
    std::string host;
    int port = 0;
    shell::GetIEProxyHostPort("http", host, port);
    // host and port start out empty and zero; if both are still so after the call, there is no
    // proxy to take over and the settings stay untouched.
    if (host.empty() && port == 0) return;
    shell::Settings& s = host_.settings;
    s.Proxy = true;
    s.ProxyIP = host;
    s.ProxyPort = port;
    if (host_.proxyChanged) host_.proxyChanged();
}

void TOptions::ButtonCheckDLLDecoderClick() {
    // Clearing first keeps a second press from listing every library twice. Each new item belongs
    // to the tree, which deletes it.
    ListViewDLLCheck->clear();
    for (const LibraryVersion& library : ProgramLibraryVersions()) {
        auto* item = new QTreeWidgetItem(ListViewDLLCheck, {Q(library.name), Q(library.version)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Every row is ticked whatever its version text, so the tick says no more than that the
        // library is in the list.
        item->setCheckState(0, Qt::Checked);
    }
}

// Copies the chosen file into the work folder and, for an archive, also unpacks it there. A
// cancelled dialog or another extension ends it without a message.
void TOptions::ButtonLoadZIPXSLClick() {
    const bool italian = host_.settings.Lang == "IT";
    shell::FileDialogRequest request;
    request.title = italian ? "Apri..." : "Open...";
    request.filter = "XSL File (*.xsl,*.xsl.zip)|*.xsl;*.zip|XSL File (*.xsl)|*.xsl";
    const auto chosen = host_.openFile(request);
    if (!chosen) return;
    // Only the last extension counts, in lower case: "Style.XSL" gives ".xsl" and "style.xsl.zip"
    // gives ".zip".
    const std::string extension = shell::LowerAscii(chosen->extension().string());
    if (extension != ".xsl" && extension != ".zip") return;
    const std::string name = chosen->filename().string();
    bool done = false;
    {
        // Restores the cursor when the block ends, also when an exception leaves it. The block
        // closes before the message box, so the box is not shown under a wait cursor.
        struct Hourglass {
            Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~Hourglass() { QApplication::restoreOverrideCursor(); }
        } hourglass;
        const fs::path work = host_.settings.XSLDirPath;
        // An existing file of the work folder is never replaced by the copy; an archive is
        // then unpacked into the work folder over what is there.
        const bool copied = payload::IsPlainFileName(name) && payload::CopyWithoutReplacing(*chosen, work / name);
        // For a plain style sheet the copy alone decides, so a name already present in the work
        // folder ends in the "not saved" warning.
        done = copied;
        if (extension == ".zip") {
            try {
                // Reads the chosen archive, not the copy, so it works even when the copy was
                // refused; from here the unpacking alone decides the outcome.
                platform::zip::ExtractAll(*chosen, work);
                done = true;
            } catch (const std::exception& e) {
                shell::WriteLog("Msg", shell::kLogDetail, std::string("Archive not extracted: ") + e.what());
                done = false;
            }
        }
    }
    if (done)
        host_.box(BoxIcon::Information, "DecoderVexel", "File " + chosen->string() + " copiato!");
    else
        host_.box(BoxIcon::Warning, "DecoderVexel", Info(kInfoNotSaved));
}

void TOptions::ButtonUpdateCAClick() {
    // Without a callback from the host the button does nothing.
    if (host_.updateCAList) host_.updateCAList();
}

void TOptions::ButtonAssociareExtQUBSClick() { shell::RegisterScriptFileType(platform::ExecutablePath()); }

}  // namespace vexel::ui

// The options dialog over a settings file of its own: every check of "OK" with its warning,
// the keys it writes read back through the settings reader, "Default" and "Exit", and the
// tools (library versions, style sheets into the work folder, the system's proxy, the file
// type registration).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "MessageTables.h"
#include "TOptions.h"
#include "run_tool.h"
#include "scoped_environment.h"
#include "scratch_folder.h"
#include "ui_test_support.h"
#include "vexel/IniDocument.h"
#include "vexel/system/ProtectedText.h"

using namespace vexel;
using namespace vexel::ui;
namespace fs = std::filesystem;

namespace {

// DPI is kept at half the value the dialog shows: 100 here appears as 200 in the dialog. The text
// has no ProxyIP, ProxyPort or ProxyPassword key, so a test can tell a key that "OK" added from
// one that was there. Proxy=0 beside a stored ProxyLogin gives the case of a login that is kept
// but not shown.
const char* kSettings =
    "[Application]\nDPI=100\nZip=1\nShowTwainDriver=0\nCheckUpdate=1\nUseMobileScan=0\n"
    "URLDownloadXSL=https://www.decodervexel.example/DecoderVexel/files/\nProxy=0\n"
    "ProxyLogin=earlier\nLanguage=english.lng\n[Tag]\nP7mFileDirectory=/old/p7m/\n";

// A message box as the host's callback received it; the title is dropped, so no test can check it.
struct Box {
    shell::BoxIcon icon;
    std::string text;
};

// The dialog over its own settings file, with its boxes and dialogs recorded.
struct OptionsRig {
    // The order matters: the folders are set in the environment and the work folder is made before
    // settings, tables and dialog are built on them. The dialog comes last because its callbacks
    // use the rig's members, which are all initialised by the time this body runs. With withFile
    // false, the settings path names a file that does not exist.
    explicit OptionsRig(bool withFile = true) {
        environment.Set("XDG_CONFIG_HOME", (scratch.path() / "config").string());
        environment.Set("XDG_DATA_HOME", (scratch.path() / "data").string());
        environment.Set("XDG_CACHE_HOME", (scratch.path() / "cache").string());
        fs::create_directories(Work());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // LoadSettings reads it.
        if (withFile) std::ofstream(SettingsFile()) << kSettings;
        settings = shell::LoadSettings(SettingsFile(), scratch.path());
        // These two values are set in memory after loading and do not come from the file: the work
        // folder keeps loaded style sheets inside the scratch folder, and the password has no key
        // in kSettings.
        settings.XSLDirPath = Work();
        settings.ProxyPassword = "earlier-secret";
        tables = shell::LoadLocalize(settings.Lang);
        dialog = std::make_unique<TOptions>(Host());
    }
    // Builds the connection between a dialog and this rig. The callbacks capture this, so the rig
    // must stay where it is and outlive each dialog built from the result; the tests that build a
    // second dialog declare it after its rig for that reason.
    OptionsHost Host() {
        // Positional initialisation: the settings, the settings path and the folder come first,
        // then eight empty callbacks that the lines below fill. A new field in OptionsHost has to
        // be added here in the same place.
        OptionsHost host{settings, SettingsFile(), scratch.path(), {}, {}, {}, {}, {}, {}, {}, {}};
        // The written-out return type hands over the rig's own tables; with a deduced type the
        // lambda would return a copy.
        host.tables = [this]() -> const shell::MessageTables& { return tables; };
        // Records the language and also replaces the tables, so texts that the dialog asks for
        // after a switch come in the new language.
        host.loadLocalize = [this](const std::string& lang) {
            languages.push_back(lang);
            tables = shell::LoadLocalize(lang);
        };
        host.scannerDialogChosen = [this](bool on) { scannerDialog.push_back(on); };
        host.proxyChanged = [this] { ++proxyChanges; };
        host.updateCAList = [this] { ++caUpdates; };
        host.box = [this](shell::BoxIcon icon, const std::string&, const std::string& text) {
            boxes.push_back({icon, text});
        };
        // An empty openAnswer stands for a cancelled file dialog. The request is recorded first,
        // so title and filter can be checked whatever the answer is.
        host.openFile = [this](const shell::FileDialogRequest& r) {
            openRequests.push_back(r);
            return openAnswer;
        };
        host.chooseFolder = [this](const std::string& title) {
            folderTitles.push_back(title);
            return folderAnswer;
        };
        return host;
    }
    fs::path SettingsFile() const { return scratch.path() / "DecoderVexel.ini"; }
    fs::path Work() const { return scratch.path() / "xsl"; }
    std::string FileText() const { return testing::ReadWholeFile(SettingsFile()); }
    // Read from the disk again at each call, so Key() sees what "OK" has just written and not the
    // settings in memory.
    platform::IniDocument Ini() const { return platform::IniDocument::Load(SettingsFile()); }
    std::string Key(const char* section, const char* key) const {
        return platform::ReadString(Ini(), section, key, "<none>");
    }
    // Fills the dialog with valid values.
    void Valid() {
        dialog->EditDPI->setText("400");
        dialog->EditURLDownloadXSL->setText("  https://www.example.org/xsl/  ");
        // setChecked() emits no clicked signal, so the click handler is called by hand, before the
        // proxy boxes get their texts.
        dialog->CheckBoxProxy->setChecked(true);
        dialog->CheckBoxProxyClick();
        dialog->EditProxy->setText(" proxy.example ");
        dialog->EditProxyPort->setText("3128");
        dialog->EditProxyLogin->setText(" walter ");
        dialog->EditProxyPassword->setText("s3cret pass");
    }

    platform::testing::ScopedEnvironment environment;
    platform::testing::ScratchFolder scratch;
    // Shared with the dialog, which writes its accepted values back here; the tests read them as
    // the state of the running program.
    shell::Settings settings;
    shell::MessageTables tables;
    // Declared after settings and tables, so it is destroyed before the two objects it works on.
    std::unique_ptr<TOptions> dialog;
    std::vector<std::string> languages;
    std::vector<bool> scannerDialog;
    int proxyChanges = 0;
    int caUpdates = 0;
    std::vector<Box> boxes;
    std::vector<shell::FileDialogRequest> openRequests;
    // Without a value the user has cancelled, which is also the state a new rig starts in;
    // folderAnswer below works the same way.
    std::optional<fs::path> openAnswer;
    std::vector<std::string> folderTitles;
    std::optional<fs::path> folderAnswer;
};

}  // namespace

// QtTest runs each private slot as a test of its own. The tests share no state, since each builds
// its own rig, with its own scratch folder and settings file. The moc include at the end of the
// source is needed because the class with Q_OBJECT is declared in a .cpp file.
class OptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void formCreateFillsTheControls() {
        OptionsRig rig;
        TOptions& d = *rig.dialog;
        // The file's 100 doubled.
        QCOMPARE(d.EditDPI->text(), QString("200"));
        QCOMPARE(d.EditPathFileP7m->text(), QString("/old/p7m/"));
        QVERIFY(d.EditPathFileP7m->isReadOnly());
        QCOMPARE(d.ComboBoxLanguage->itemText(0), QString("Italian"));
        // Language=english.lng selects the second entry; Italian is the first.
        QCOMPARE(d.ComboBoxLanguage->currentIndex(), 1);
        QVERIFY(d.CheckBoxUpdateOK->isEnabled());
        QVERIFY(d.CheckBoxUpdateOK->isChecked());
        QCOMPARE(d.CheckBoxUpdateOK->text(), QString("Enable control updates"));
        QCOMPARE(d.CheckBoxTWAIN->text(), QString("Enable TWAIN interface"));
        QCOMPARE(d.ButtonLoadZIPXSL->text(), QString("Load file XSL.ZIP..."));
        // The box is hidden but still carries the file's Zip=1, and "OK" writes its state back, so
        // it has to be filled like the visible ones.
        QVERIFY(d.CheckBoxDecompress->isChecked());
        QVERIFY(d.CheckBoxDecompress->isHidden());
        QCOMPARE(d.ComboBoxFontSize->count(), 16);
        QCOMPARE(d.EditProxyPassword->echoMode(), QLineEdit::Password);
        // The proxy is off: its boxes are empty and disabled.
        QVERIFY(!d.EditProxy->isEnabled());
        // The file does hold ProxyLogin=earlier; with the proxy off it is not shown.
        QVERIFY(d.EditProxyLogin->text().isEmpty());
        // click() acts as the user does: it toggles the box and emits clicked, which enables the
        // proxy boxes.
        d.CheckBoxProxy->click();
        QVERIFY(d.EditProxy->isEnabled() && d.EditProxyPassword->isEnabled());

        // Italian, and without a settings file the update box is off.
        OptionsRig bare(false);
        // The language is changed before the second dialog is built, because the dialog picks its
        // entry and texts while it is constructed.
        bare.settings.Lang = "IT";
        TOptions italian(bare.Host());
        QCOMPARE(italian.ComboBoxLanguage->itemText(1), QString("Inglese"));
        QCOMPARE(italian.ComboBoxLanguage->currentIndex(), 0);
        QVERIFY(!italian.CheckBoxUpdateOK->isEnabled());
        QCOMPARE(italian.CheckBoxMobileScan->text(), QString("Abilita scanner mobile"));
    }

    void okRefusesEveryInvalidValueWithItsWarning() {
        // Each row breaks exactly one value and leaves the others valid, so the warning names the
        // check that failed. Empty host and port together mean that the proxy stays off in that
        // row.
        struct Case {
            const char* dpi;
            const char* url;
            const char* host;
            const char* port;
            const char* warning;
        };
        // The resolution rows cover a trailing blank, an empty text, the letter O for zero, one
        // step below and one above the range of 2 to 2401, and a number too large for 32 bits. The
        // port rows do the same around 1 to 65535. The host of two blanks counts as empty after
        // trimming.
        const Case cases[] = {
            {"300 ", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"3OO", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"1", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"2402", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"99999999999", "www.ab", "", "", "Warning 5: PPI are not in numerical form!"},
            {"300", "www.a b.example", "", "", "Warning 6: URL for downloading files XSL is invalid!"},
            {"300", "ftp://files.example/", "", "", "Warning 6: URL for downloading files XSL is invalid!"},
            {"300", "www.ab", "  ", "8080", "Warning 8: URL o IP for Proxy is invalid!"},
            {"300", "www.ab", "proxy", "", "Warning 7: Proxy port not in numerical form!"},
            {"300", "www.ab", "proxy", "80a", "Warning 7: Proxy port not in numerical form!"},
            {"300", "www.ab", "proxy", "0", "Warning 7: Proxy port not in numerical form!"},
            {"300", "www.ab", "proxy", "65536", "Warning 7: Proxy port not in numerical form!"},
        };
        for (const Case& c : cases) {
            OptionsRig rig;
            // Kept to show that a refused "OK" leaves the file byte for byte as it was, including
            // the values that were valid.
            const std::string before = rig.FileText();
            // The dialog has to be shown first, or the later check that it is still open could not
            // hold.
            rig.dialog->show();
            rig.dialog->EditDPI->setText(c.dpi);
            rig.dialog->EditURLDownloadXSL->setText(c.url);
            // Looks at the first character of each text, so the host of two blanks still turns the
            // proxy on. The texts can be set from code whether or not the boxes are enabled.
            rig.dialog->CheckBoxProxy->setChecked(*c.port || *c.host);
            rig.dialog->EditProxy->setText(c.host);
            rig.dialog->EditProxyPort->setText(c.port);
            rig.dialog->BitBtnOK->click();
            // Exactly one box: checking ends at the first invalid value and does not collect
            // warnings.
            QCOMPARE(rig.boxes.size(), size_t{1});
            QCOMPARE(rig.boxes[0].text, std::string(c.warning));
            QCOMPARE(rig.boxes[0].icon, shell::BoxIcon::Warning);
            QVERIFY2(rig.dialog->isVisible(), c.dpi);
            QCOMPARE(rig.FileText(), before);
            // The language has been switched all the same.
            QCOMPARE(rig.languages, std::vector<std::string>{"EN"});
        }
        // The smallest and largest resolutions the settings file keeps, and a "www." address.
        for (const char* dpi : {"2", "2401"}) {
            // The limits follow from storing half the value in whole numbers: 2 gives 1, the
            // smallest above zero, and 2401 gives 1200, while the refused 1 would give 0 and 2402
            // would give 1201.
            OptionsRig rig;
            rig.dialog->EditDPI->setText(dpi);
            rig.dialog->EditURLDownloadXSL->setText("www.ab");
            rig.dialog->BitBtnOK->click();
            QVERIFY(rig.boxes.empty());
            QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        }
    }

    // Changes nearly all the controls away from kSettings, so a key that "OK" failed to write
    // would still show its old value. The result is checked three ways: the raw keys, the settings
    // read back from the file, and the settings in memory.
    void okWritesEveryKeyAndTheReaderTurnsThemBack() {
        OptionsRig rig;
        rig.Valid();
        rig.dialog->CheckBoxTWAIN->setChecked(true);
        rig.dialog->CheckBoxUpdateOK->setChecked(false);
        rig.dialog->CheckBoxDecompress->setChecked(false);
        rig.dialog->CheckBoxMobileScan->setChecked(true);
        rig.dialog->ComboBoxLanguage->setCurrentIndex(0);
        rig.dialog->BitBtnOK->click();
        QVERIFY(rig.boxes.empty());
        QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        // One entry, so the tables were loaded once, for the language chosen and not the one the
        // dialog opened with.
        QCOMPARE(rig.languages, std::vector<std::string>{"IT"});
        QCOMPARE(rig.scannerDialog, std::vector<bool>{true});
        QVERIFY(rig.proxyChanges > 0);

        // Half of the 400 typed into the dialog; the reader doubles it again, which is why ScanDPI
        // below is 400.
        QCOMPARE(rig.Key("Application", "DPI"), std::string("200"));
        QCOMPARE(rig.Key("Application", "Zip"), std::string("0"));
        QCOMPARE(rig.Key("Application", "UseMobileScan"), std::string("1"));
        QCOMPARE(rig.Key("Application", "ShowTwainDriver"), std::string("1"));
        QCOMPARE(rig.Key("Application", "CheckUpdate"), std::string("0"));
        QCOMPARE(rig.Key("Application", "URLDownloadXSL"), std::string("https://www.example.org/xsl/"));
        QCOMPARE(rig.Key("Tag", "P7mFileDirectory"), std::string("/old/p7m/"));
        QCOMPARE(rig.Key("Application", "Proxy"), std::string("1"));
        QCOMPARE(rig.Key("Application", "ProxyIP"), std::string("proxy.example"));
        QCOMPARE(rig.Key("Application", "ProxyPort"), std::string("3128"));
        QCOMPARE(rig.Key("Application", "ProxyLogin"), std::string("walter"));
        QCOMPARE(rig.Key("Application", "Language"), std::string("italian.lng"));
        // The password only in its protected form.
        const std::string stored = rig.Key("Application", "ProxyPassword");
        QVERIFY(platform::IsProtectedText(stored));
        // Searches the whole file, not just the password's key, so the plain text may not turn up
        // anywhere in it.
        QVERIFY(rig.FileText().find("s3cret") == std::string::npos);

        // Goes through the reader and not through single keys, so halving, language name and
        // password protection are each undone once.
        const shell::Settings back = shell::LoadSettings(rig.SettingsFile(), rig.scratch.path());
        QCOMPARE(back.ScanDPI, 400);
        QCOMPARE(back.Zip, false);
        QCOMPARE(back.UseMobileScan, true);
        QCOMPARE(back.ShowTwainDriver, true);
        QCOMPARE(back.CheckUpdate, false);
        QCOMPARE(back.URLDownloadXSL, std::string("https://www.example.org/xsl/"));
        QCOMPARE(back.P7mFileDirectory, std::string("/old/p7m/"));
        QCOMPARE(back.Proxy, true);
        QCOMPARE(back.ProxyIP, std::string("proxy.example"));
        QCOMPARE(back.ProxyPort, 3128);
        QCOMPARE(back.ProxyLogin, std::string("walter"));
        QCOMPARE(back.ProxyPassword, std::string("s3cret pass"));
        QCOMPARE(back.Lang, std::string("IT"));
        // The running program follows.
        QCOMPARE(rig.settings.ScanDPI, 400);
        QCOMPARE(rig.settings.ProxyPassword, std::string("s3cret pass"));
        QCOMPARE(rig.settings.Lang, std::string("IT"));
    }

    // The first "OK" stores a login and a password. A second dialog over the same settings then
    // clears the login and types another password, and both stored values must survive, in the
    // file and in memory: an empty login makes the dialog ignore the password box too.
    void emptyUserNameKeepsTheStoredCredentials() {
        OptionsRig rig;
        rig.Valid();
        rig.dialog->BitBtnOK->click();
        QCOMPARE(rig.Key("Application", "ProxyLogin"), std::string("walter"));
        const std::string sealed = rig.Key("Application", "ProxyPassword");

        TOptions dialog(rig.Host());
        QCOMPARE(dialog.EditProxyLogin->text(), QString("walter"));
        dialog.EditProxyLogin->clear();
        dialog.EditProxyPassword->setText("ignored");
        dialog.BitBtnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(rig.Key("Application", "ProxyLogin"), std::string("walter"));
        const shell::Settings back = shell::LoadSettings(rig.SettingsFile(), rig.scratch.path());
        QCOMPARE(back.ProxyPassword, std::string("s3cret pass"));
        QCOMPARE(rig.settings.ProxyLogin, std::string("walter"));
        QCOMPARE(rig.settings.ProxyPassword, std::string("s3cret pass"));
        QVERIFY(!sealed.empty());

        // The proxy off: the host and port stay as they were in the file.
        OptionsRig off;
        off.dialog->EditURLDownloadXSL->setText("www.ab");
        off.dialog->BitBtnOK->click();
        QCOMPARE(off.Key("Application", "Proxy"), std::string("0"));
        QCOMPARE(off.Key("Application", "ProxyIP"), std::string("<none>"));
    }

    // A missing settings file is no error for "OK": the dialog closes as accepted and the values
    // hold in memory, but the file is not created.
    void withoutSettingsFileOkAppliesAndWritesNothing() {
        OptionsRig rig(false);
        rig.Valid();
        rig.dialog->BitBtnOK->click();
        QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!fs::exists(rig.SettingsFile()));
        QCOMPARE(rig.settings.ScanDPI, 400);
        QCOMPARE(rig.settings.Proxy, true);
        QCOMPARE(rig.settings.ProxyIP, std::string("proxy.example"));
    }

    void defaultThenExitChangesLanguageAndProxyOnly() {
        OptionsRig rig;
        // Set after the dialog was built, so the false found at the end must come from the
        // dialog's buttons.
        rig.settings.Proxy = true;
        const std::string before = rig.FileText();
        rig.dialog->show();
        rig.dialog->BitBtnDefault->click();
        QCOMPARE(rig.dialog->EditURLDownloadXSL->text(),
                 QString("https://www.decodervexel.example/DecoderVexel/xsl/"));
        QVERIFY(rig.dialog->CheckBoxDecompress->isChecked());
        QVERIFY(!rig.dialog->CheckBoxProxy->isChecked());
        QVERIFY(!rig.dialog->EditProxy->isEnabled());
        QCOMPARE(rig.dialog->ComboBoxLanguage->currentIndex(), 0);
        QCOMPARE(rig.dialog->EditPathFileP7m->text(),
                 QString::fromStdString(shell::DefaultEnvelopeFolder(rig.scratch.path())));
        // This is the "Exit" button. It closes the dialog as rejected, yet language and proxy stay
        // changed in memory, while the resolution keeps its 200, the file keeps its text and no
        // tables are loaded.
        rig.dialog->BitBtnDelete->click();
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(rig.settings.Lang, std::string("IT"));
        QCOMPARE(rig.settings.Proxy, false);
        QCOMPARE(rig.settings.ScanDPI, 200);
        QCOMPARE(rig.FileText(), before);
        QVERIFY(rig.languages.empty());
    }

    void pathOfEnvelopesChosenOrCancelled() {
        OptionsRig rig;
        // The folder is never created; the dialog takes the answer as it is and appends the
        // closing "/".
        rig.folderAnswer = rig.scratch.path() / "received";
        rig.dialog->BitBtnPathP7mFile->click();
        QCOMPARE(rig.folderTitles, std::vector<std::string>{"Select a directory"});
        QCOMPARE(rig.dialog->EditPathFileP7m->text().toStdString(), (rig.scratch.path() / "received").string() + "/");
        // No answer now means cancelled. The path chosen before is not kept: the box returns to
        // the default folder after the message, and "OK" stores that default.
        rig.folderAnswer.reset();
        rig.dialog->BitBtnPathP7mFile->click();
        QCOMPARE(rig.boxes.size(), size_t{1});
        QCOMPARE(rig.boxes[0].text, std::string("Select a directory!"));
        const std::string fallback = shell::DefaultEnvelopeFolder(rig.scratch.path());
        QCOMPARE(rig.dialog->EditPathFileP7m->text().toStdString(), fallback);
        rig.dialog->EditURLDownloadXSL->setText("www.ab");
        rig.dialog->BitBtnOK->click();
        QCOMPARE(rig.Key("Tag", "P7mFileDirectory"), fallback);
    }

    void libraryVersions() {
        OptionsRig rig;
        rig.dialog->ButtonCheckDLLDecoder->click();
        QTreeWidget* list = rig.dialog->ListViewDLLCheck;
        QCOMPARE(list->topLevelItemCount(), 4);
        const std::pair<const char*, const char*> expected[] = {
            {"LibVexelDec", "0.7.11.0-VC9"}, {"Nadrel", "20121029"}, {"Tarnelle", "20090617"}};
        QCOMPARE(list->topLevelItem(0)->text(0), QString("DecoderVexel"));
        // Row 0 is the program itself, so library i stands in row i + 1.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list->topLevelItem(i + 1)->text(0), QString(expected[i].first));
            QCOMPARE(list->topLevelItem(i + 1)->text(1), QString(expected[i].second));
            QCOMPARE(list->topLevelItem(i + 1)->checkState(0), Qt::Checked);
        }
        // A second click has to rebuild the list; if it appended, there would be 8 rows.
        rig.dialog->ButtonCheckDLLDecoder->click();
        QCOMPARE(list->topLevelItemCount(), 4);
    }

    void styleSheetsLoadedIntoTheWorkFolder() {
        OptionsRig rig;
        const fs::path picked = rig.scratch.path() / "picked";
        fs::create_directories(picked);
        std::ofstream(picked / "new.xsl") << "<xsl:stylesheet/>";
        rig.openAnswer = picked / "new.xsl";
        rig.dialog->ButtonLoadZIPXSL->click();
        QCOMPARE(rig.openRequests.size(), size_t{1});
        QCOMPARE(rig.openRequests[0].title, std::string("Open..."));
        QCOMPARE(rig.openRequests[0].filter,
                 std::string("XSL File (*.xsl,*.xsl.zip)|*.xsl;*.zip|XSL File (*.xsl)|*.xsl"));
        QCOMPARE(testing::ReadWholeFile(rig.Work() / "new.xsl"), std::string("<xsl:stylesheet/>"));
        QCOMPARE(rig.boxes.back().text, "File " + (picked / "new.xsl").string() + " copiato!");
        // An existing sheet of the work folder is kept, and the user is told.
        std::ofstream(picked / "new.xsl") << "<changed/>";
        rig.dialog->ButtonLoadZIPXSL->click();
        QCOMPARE(testing::ReadWholeFile(rig.Work() / "new.xsl"), std::string("<xsl:stylesheet/>"));
        QCOMPARE(rig.boxes.back().text, std::string("File not saved!"));
        // An archive is unpacked into the work folder over what is there.
        std::ofstream(picked / "a.xsl") << "from the archive";
        // The -j option leaves folder names out of the archive, so both sheets unpack directly
        // into the work folder. new.xsl goes in with its changed text, which is how the test sees
        // that unpacking overwrites where the plain copy refused.
        QCOMPARE(platform::testing::RunTool({"zip", "-q", "-j", (picked / "sheets.zip").string(),
                                             (picked / "a.xsl").string(), (picked / "new.xsl").string()})
                     .exitCode,
                 0);
        rig.openAnswer = picked / "sheets.zip";
        rig.dialog->ButtonLoadZIPXSL->click();
        QCOMPARE(testing::ReadWholeFile(rig.Work() / "a.xsl"), std::string("from the archive"));
        QCOMPARE(testing::ReadWholeFile(rig.Work() / "new.xsl"), std::string("<changed/>"));
        // The archive itself is copied beside the sheets taken from it.
        QVERIFY(fs::exists(rig.Work() / "sheets.zip"));
        QCOMPARE(rig.boxes.back().text, "File " + (picked / "sheets.zip").string() + " copiato!");
    }

    void systemProxyCaListAndFileType() {
        OptionsRig rig;
        rig.environment.Set("http_proxy", "http://10.1.2.3:3128/");
        rig.dialog->ButtonGetProxyIEConfig->click();
        QCOMPARE(rig.settings.Proxy, true);
        QCOMPARE(rig.settings.ProxyIP, std::string("10.1.2.3"));
        QCOMPARE(rig.settings.ProxyPort, 3128);
        // The button changes the settings directly and leaves the dialog's own box as it was.
        QVERIFY(!rig.dialog->CheckBoxProxy->isChecked());
        QCOMPARE(rig.proxyChanges, 1);

        rig.dialog->ButtonUpdateCA->click();
        QCOMPARE(rig.caUpdates, 1);

        rig.dialog->ButtonAssociareExtQUBS->click();
        // Lies under the XDG_DATA_HOME that the rig redirected, so the registration stays out of
        // the user's real data folder.
        const fs::path entry = rig.scratch.path() / "data" / "applications" / "decodervexel-script.desktop";
        QVERIFY(fs::exists(entry));
    }
};

int main(int argc, char** argv) {
    // Widgets need the application object, so it exists before the first rig is built. The result
    // of qExec becomes the exit code and is zero when no test failed.
    QApplication app(argc, argv);
    QApplication::setApplicationName("DecoderVexel");
    OptionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "options_test.moc"

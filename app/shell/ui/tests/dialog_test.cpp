// The small windows: the update choice, the two address dialogs, the About box, and what the
// document pages may load.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AboutBox.h"
#include "CheckForFileName.h"
#include "CheckXMLXSL.h"
#include "SafeWebPage.h"
#include "Update.h"
#include "scratch_folder.h"

using namespace vexel;
using namespace vexel::ui;
namespace fs = std::filesystem;

// Works the small dialogs as live widgets: text is set, buttons are clicked and lambdas stand in
// for the file pickers, then the form's fields, its result code and the shared settings are
// compared. Each slot builds its own form, but CheckFileFolder, CheckFileFilter,
// CheckFileDefaultExt and CheckFileAskFolder live outside the forms, so what one slot leaves there
// reaches the next; Qt runs the slots in the order they are declared. The last slot needs no
// window: rows from its data slot go to PageMayLoad together with a real folder tree.
class DialogTest : public QObject {
    Q_OBJECT

  private slots:
    void updateChoiceKeepsTheFirstChoiceWhenClosedByTitleBar() {
        TFormUpdate form(nullptr, "EN");
        QCOMPARE(form.FormScelta, 0);
        QCOMPARE(form.findChild<QPushButton*>("ButtonUpdate")->text(), QString("Download software..."));
        form.show();
        form.findChild<QPushButton*>("ButtonWeb")->click();
        QCOMPARE(form.FormScelta, TFormUpdate::kChoiceWebSite);
        QVERIFY(!form.isVisible());
        // The same form is shown again while it still holds the web site choice; close() takes the
        // title bar's way out and must leave that choice alone instead of going back to 0.
        form.show();
        form.close();
        QCOMPARE(form.FormScelta, TFormUpdate::kChoiceWebSite);
        form.show();
        form.findChild<QPushButton*>("ButtonUpdate")->click();
        QCOMPARE(form.FormScelta, TFormUpdate::kChoiceDownload);
        TFormUpdate italian(nullptr, "IT");
        QCOMPARE(italian.findChild<QPushButton*>("ButtonExit")->text(), QString("Annulla"));
    }

    void documentDialogWithoutWebAddress() {
        TFormCheckForFileName form;
        int folderAsked = 0;
        // The picker would answer with a usable folder, so a count of 0 means it was not reached,
        // not that it was cancelled.
        form.pickFolder = [&](const shell::FileDialogRequest&) {
            ++folderAsked;
            return std::optional<fs::path>("/tmp/downloads");
        };
        form.EditURIFile->setText("contract.pdf");
        form.show();
        QCOMPARE(form.BT_OK->text(), QString("Verifica File"));
        form.BT_OK->click();
        QVERIFY(form.isVisible());
        QCOMPARE(folderAsked, 0);
        form.close();
    }

    void documentDialogAsksForTheDownloadFolder() {
        TFormCheckForFileName form;
        // Emptied first, so that the folder compared at the end can only come from this click.
        CheckFileFolder.clear();
        // Answers only a request whose title contains "Download"; another title gets nullopt, the
        // answer of a cancelled picker.
        form.pickFolder = [](const shell::FileDialogRequest& r) {
            return r.title.find("Download") != std::string::npos ? std::optional<fs::path>("/tmp/dl")
                                                                 : std::nullopt;
        };
        form.EditURIFile->setText("https://docs.example/contract.pdf");
        form.show();
        QCOMPARE(form.BT_OK->text(), QString("DownLoad"));
        // The folder question depends on CheckFileAskFolder, which this slot takes as it finds it.
        // The next slot clears the flag, so the order of the two matters.
        form.BT_OK->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The picker answered without a closing slash; the stored folder has one.
        QCOMPARE(CheckFileFolder, std::string("/tmp/dl/"));
    }

    void pickingALocalFileClosesAndClearsTheFolderQuestion() {
        vexel::platform::testing::ScratchFolder scratch;
        const fs::path picked = scratch.path() / "annex.pdf";
        TFormCheckForFileName form;
        std::string proposed;
        form.pickFile = [&](const shell::FileDialogRequest& r) {
            proposed = r.fileName;
            return std::optional<fs::path>(picked);
        };
        // Both start empty, so the "*.*" found afterwards was filled in while the file was being
        // picked.
        CheckFileFilter.clear();
        CheckFileDefaultExt.clear();
        // The name proposed to the picker is the last part of the path without the query: from
        // "path/annex.pdf?sha256=AB" it is "annex.pdf".
        form.EditURIFile->setText("https://docs.example/path/annex.pdf?sha256=AB");
        form.show();
        // Queued so that it runs inside the event loop of exec(). Called directly, it would close
        // the dialog before exec() had started, and exec() would then wait for a user.
        QMetaObject::invokeMethod(&form, [&] { form.BtSelezionaFileClick(); }, Qt::QueuedConnection);
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(proposed, std::string("annex.pdf"));
        QCOMPARE(form.EditURIFile->text(), QString::fromStdString(picked.string()));
        QCOMPARE(CheckFileFolder, scratch.path().string() + "/");
        QVERIFY(!CheckFileAskFolder);
        QCOMPARE(CheckFileFilter, std::string("*.*"));
        // Until the caller sets the flag again, "DownLoad" does nothing.
        TFormCheckForFileName again;
        // Set by hand although the pick above has already cleared it, so this half does not lean
        // on the first.
        CheckFileAskFolder = false;
        int asked = 0;
        again.pickFolder = [&](const shell::FileDialogRequest&) {
            ++asked;
            return std::optional<fs::path>("/tmp");
        };
        again.EditURIFile->setText("https://docs.example/x.pdf");
        again.show();
        again.BT_OK->click();
        QCOMPARE(asked, 0);
        QVERIFY(again.isVisible());
        again.close();
    }

    void styleSheetDialog() {
        std::vector<shell::FileDialogRequest> asked;
        // The picker lambda reads this by reference at each call: empty it acts as a cancelled
        // dialog, and once assigned below it becomes the chosen file.
        std::optional<fs::path> answer;
        TFormCheckXSLXML form([&](const shell::FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
        form.InputURI("https://xsl.example/style/invoice.xsl.zip");
        form.BitBtnSelectXSLFileClick();
        QCOMPARE(asked.size(), size_t{1});
        QCOMPARE(asked[0].fileName, std::string("invoice.xsl.zip"));
        // The default extension comes from the last suffix only: "invoice.xsl.zip" gives "*.zip".
        QCOMPARE(asked[0].defaultExt, std::string("*.zip"));
        // Cancelled: the address stays.
        QCOMPARE(form.EditURIFileXMLXSL->text(), QString("https://xsl.example/style/invoice.xsl.zip"));
        answer = fs::path("/data/invoice.xsl");
        form.BitBtnSelectXSLFileClick();
        QCOMPARE(form.EditURIFileXMLXSL->text(), QString("/data/invoice.xsl"));
        QCOMPARE(form.pickedFile, std::string("/data/invoice.xsl"));
    }

    void aboutBoxShowsAtMostFortyCharactersOfTheTitle() {
        const QString saved = QApplication::applicationName();
        // The name belongs to the whole process, so it is saved above and put back before the
        // English box is made. Of its 60 letters the label shows 40.
        QApplication::setApplicationName(QString(60, 'D'));
        TAboutBox box(nullptr, "IT");
        QCOMPARE(box.windowTitle(), QString("Informazioni..."));
        box.show();
        QCOMPARE(box.findChild<QLabel*>("Label1")->text(), QString(40, 'D'));
        QVERIFY(box.findChild<QLabel*>("LabelVersion")->text().startsWith("Version "));
        box.close();
        QApplication::setApplicationName(saved);
        TAboutBox english(nullptr, "EN");
        QCOMPARE(english.windowTitle(), QString("Information..."));
    }

    void splashIsReducedAndClosesItself() {
        // On the heap because WA_DeleteOnClose deletes the box when it closes. The QPointer turns
        // null at that moment, so one check covers both the closing and the deletion.
        auto* box = new TAboutBox(nullptr, "EN");
        box->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TAboutBox> watch(box);
        const int fullHeight = box->sizeHint().height();
        box->MakeSplash();
        QVERIFY(box->isVisible());
        QVERIFY(!box->findChild<QPushButton*>("BitBtnUpdate")->isVisible());
        QVERIFY(box->height() < fullHeight);
        box->StartTimer();
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000);
    }

    void documentPagesLoadOnlyTheWorkFolder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("file inside") << "file://WORK/doc.html" << true;
        QTest::newRow("file in a subfolder") << "file://WORK/img/logo.png" << true;
        QTest::newRow("file outside") << "file:///etc/passwd" << false;
        // This path and the link row below both begin with the work folder as text; they lie
        // outside only once ".." and the symbolic link are resolved, so comparing prefixes would
        // not be enough.
        QTest::newRow("climbing out") << "file://WORK/../secret.txt" << false;
        QTest::newRow("link leading out") << "file://WORK/link/passwd" << false;
        QTest::newRow("inline data") << "data:image/png;base64,iVBORw0KGgo=" << true;
        QTest::newRow("empty page") << "about:blank" << true;
        QTest::newRow("remote") << "https://tracker.example/pixel.gif" << false;
        QTest::newRow("plain http") << "http://127.0.0.1/x" << false;
        QTest::newRow("other scheme") << "ftp://host/file" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void documentPagesLoadOnlyTheWorkFolder() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        vexel::platform::testing::ScratchFolder scratch;
        const fs::path work = scratch.path() / "xsl";
        // Only the folders and the link are made. doc.html and logo.png do not exist, so the
        // allowed rows also show that a missing file inside the folder is accepted.
        fs::create_directories(work / "img");
        fs::create_directory_symlink("/etc", work / "link");
        // WORK stands for a folder that exists only now, after the table was built. QFETCH gave a
        // local copy, so the row itself is unchanged.
        url.replace("WORK", QString::fromStdString(work.string()));
        QCOMPARE(PageMayLoad(QUrl(url), work), allowed);
    }
};

int main(int argc, char** argv) {
    // Qt WebEngine has set-up that counts only before the application object exists, so this call
    // stays ahead of QApplication.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("DecoderVexel");
    DialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialog_test.moc"

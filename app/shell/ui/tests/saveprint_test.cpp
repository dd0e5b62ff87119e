// The save commands over real payload folders, and the three print roads into PDF files,
// driven through the main window with its dialogs replaced.
#include <QApplication>
#include <QDate>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "PdfPages.h"
#include "SafeWebPage.h"
#include "UiText.h"
#include "run_tool.h"
#include "scoped_environment.h"
#include "ui_test_support.h"
#include "vexel/pdf/PdfDocument.h"

using namespace vexel;
using namespace vexel::ui;
using namespace vexel::ui::testing;
using platform::testing::RunTool;
namespace fs = std::filesystem;

namespace {

// Drives the save and print commands of a real main window and checks the resulting files with
// command-line tools such as cmp, unzip, openssl and pdfinfo. Each test builds a SaveWindow, puts
// a document into its program folder, makes it the current one and then calls the click handler
// directly. The file and print dialogs are replaced by callbacks, so a test decides the answer
// beforehand and afterwards inspects the requests and the message boxes that were recorded.
// Printing goes into a PDF file, whose page count, text or pictures are then read back.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// cmp also ends with a non-zero code when a file is missing, so a file that was never written
// counts as different.
bool SameBytes(const fs::path& a, const fs::path& b) {
    return RunTool({"cmp", a.string(), b.string()}).exitCode == 0;
}

// Returns -1 when pdfinfo printed no page line, for example because the file is not there; stoi
// skips the blanks between "Pages:" and the number.
int PdfPagesOf(const fs::path& pdf) {
    const std::string info = RunTool({"pdfinfo", pdf.string()}).output;
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::string PdfText(const fs::path& pdf) {
    // The final "-" sends the text to standard output, where RunTool picks it up, instead of to a
    // file beside the PDF.
    return RunTool({"pdftotext", "-layout", pdf.string(), "-"}).output;
}

// A PDF of the viewer, over the PDF layer.
class TestPdfPages : public PdfPages {
  public:
    explicit TestPdfPages(const fs::path& file) : document_(platform::PdfDocument::Open(file)) {}
    int PageCount() const override { return document_.PageCount(); }
    // The viewer counts pages from 1 and PdfDocument from 0, so page 1 here is page 0 there.
    QImage RenderPage(int page, int dpi) const override { return document_.RenderPage(page - 1, dpi); }

  private:
    platform::PdfDocument document_;
};

// A window started on its own program folder, with a private cache folder and the save
// dialog answered by the test.
struct SaveWindow {
    SaveWindow() : window(folder) {
        // Must be set before Create() and before any save, so that temporary files land in this
        // test's folder, where CacheFiles() looks for them.
        environment.Set("XDG_CACHE_HOME", (folder.Path() / "cache").string());
        QVERIFY(window.Create());
        // Drops boxes shown while starting, so the tests can compare the whole list with what
        // their own commands showed.
        window.boxes.clear();
        // The callback keeps a pointer to this SaveWindow, so the object must stay where it was
        // built. It logs the request and returns the prepared answer; an empty answer stands for a
        // cancelled dialog.
        window->seams.saveFile = [this](const shell::FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        };
    }
    fs::path Work() const { return folder.WorkFolder(); }
    fs::path P7m() const { return folder.Path() / "p7m"; }
    // Prepares the dialog's answer and its folder but not the file itself; tests about replacing a
    // file write the older bytes themselves. The answer stays in force for later saves until it is
    // changed.
    fs::path Chosen(const std::string& name) {
        answer = folder.Path() / "chosen" / name;
        fs::create_directories(answer->parent_path());
        return *answer;
    }
    void Save(int mode) {
        // The save mode is read from the radio buttons, so the button has to be checked before the
        // handler runs.
        window.form->findChild<QRadioButton*>(QString("SaveMode%1").arg(mode))->setChecked(true);
        window->SpeedButtonSaveFileInTagClick();
    }
    // A cache folder that does not exist sets ec and gives an empty list, which the tests take as
    // "nothing left behind".
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder.Path() / "cache", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path().string());
        return files;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& b : window.boxes) texts.push_back(b.text);
        return texts;
    }

    // The order of these members matters: they are destroyed from the bottom up, so the window
    // goes before its program folder, and the environment is the last to go.
    platform::testing::ScopedEnvironment environment;
    TestProgramFolder folder;
    TestWindow window;
    std::vector<shell::FileDialogRequest> requests;
    std::optional<fs::path> answer;
};

// A signed envelope of content, made with openssl.
void SignInto(const fs::path& content, const fs::path& envelope, const fs::path& scratch) {
    const fs::path key = scratch / "key.pem", cert = scratch / "cert.pem";
    // A throw-away self-signed certificate with an unencrypted key, so that openssl asks for no
    // password; both files stay in the scratch folder.
    QCOMPARE(RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                      "-out", cert.string(), "-subj", "/CN=Save Test", "-days", "2"})
                 .exitCode,
             0);
    // -nodetach puts the content inside the envelope, without which there would be nothing to
    // extract, and -binary keeps its line ends as they are, so the extracted bytes can be compared
    // with the source.
    QCOMPARE(RunTool({"openssl", "cms", "-sign", "-nodetach", "-binary", "-in", content.string(), "-signer",
                      cert.string(), "-inkey", key.string(), "-outform", "DER", "-out", envelope.string()})
                 .exitCode,
             0);
}

std::string Today() { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); }

}  // namespace

// Qt Test runs the private slots one after another. Since every slot makes its own SaveWindow, no
// documents, answers or boxes carry over between them.
class SavePrintTest : public QObject {
    Q_OBJECT

  private slots:
    void saveAllArchivesTheDocumentWithItsStyleSheet() {
        SaveWindow w;
        Write(w.Work() / "style.xsl", "<xsl:stylesheet version=\"1.0\"/>\n");
        Write(w.Work() / "DecoderVexel.url", "[InternetShortcut]\r\nURL=https://www.decodervexel.example/\r\n");
        Write(w.Work() / "temp.sxml", "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"style.xsl\"?>\n<d/>\n");
        w.window->SetCurrentDocFile((w.Work() / "temp.sxml").string());
        const fs::path chosen = w.Chosen("mine.zip");
        // The chosen file already exists, so the test also shows that saving replaces it rather
        // than adding to it or refusing.
        Write(chosen, "an older archive");
        w.Save(shell::kSaveAll);

        QCOMPARE(w.requests.size(), size_t{1});
        const auto& r = w.requests[0];
        QCOMPARE(r.title, std::string("Saving p7m file..."));
        QCOMPARE(r.filter, std::string("Zip file|*.zip"));
        QCOMPARE(r.defaultExt, std::string("zip"));
        QCOMPARE(r.fileName, "SavedData" + Today() + ".zip");
        QCOMPARE(w.Texts(), std::vector<std::string>{"File: mine.zip saved!"});
        const auto listed = RunTool({"unzip", "-Z1", chosen.string()});
        QCOMPARE(listed.exitCode, 0);
        // The listing keeps the order of the entries: first the style sheet that the document
        // names in its processing instruction, then the document, then the link file.
        QCOMPARE(listed.output, std::string("style.xsl\ntemp.sxml\nDecoderVexel.url\n"));
        // unzip -z prints the comment stored in the archive, which should name the program and the
        // page of its site.
        const std::string comment = RunTool({"unzip", "-z", chosen.string()}).output;
        QVERIFY2(comment.find("File created by DecoderVexel ") != std::string::npos, comment.c_str());
        QVERIFY(comment.find("/hp.php?section=407") != std::string::npos);
        const fs::path out = w.folder.Path() / "out";
        QCOMPARE(RunTool({"unzip", "-q", chosen.string(), "-d", out.string()}).exitCode, 0);
        for (const char* name : {"style.xsl", "temp.sxml", "DecoderVexel.url"})
            QVERIFY2(SameBytes(w.Work() / name, out / name), name);
        // The temporary archive is gone from the program's private folder.
        QVERIFY(w.CacheFiles().empty());
        // The folder for temporary archives must be open to its owner alone: mode 0700 exactly,
        // neither more nor less.
        QCOMPARE(fs::status(w.folder.Path() / "cache" / "DecoderVexel").permissions() & fs::perms::all,
                 fs::perms::owner_all);
    }

    void saveAllCancelledOrUnreadableWritesNothing() {
        SaveWindow w;
        Write(w.Work() / "temp.sxml", "<?xml version=\"1.0\"?>\n<d/>\n");
        w.window->SetCurrentDocFile((w.Work() / "temp.sxml").string());
        // No answer was prepared, so the dialog is asked once and counts as cancelled: no box and
        // no temporary file.
        w.Save(shell::kSaveAll);
        QCOMPARE(w.requests.size(), size_t{1});
        QVERIFY(w.window.boxes.empty());
        QVERIFY(w.CacheFiles().empty());
        // A document that is no XML: the reader's error, and no dialog.
        Write(w.Work() / "temp.sxml", "no xml <");
        // An answer is ready this time, yet the number of requests stays at 1: the document is
        // read before the dialog is opened, and the failure ends the command there.
        w.Chosen("never.zip");
        w.Save(shell::kSaveAll);
        QCOMPARE(w.requests.size(), size_t{1});
        QCOMPARE(w.window.boxes.size(), size_t{1});
        QCOMPARE(w.window.boxes[0].icon, shell::BoxIcon::Error);
        QVERIFY(!fs::exists(*w.answer));
        QVERIFY(w.CacheFiles().empty());
    }

    void saveAllOfAPackageCopiesIt() {
        SaveWindow w;
        const fs::path package = w.Work() / "temp.qubs";
        // Any zip will do as a package, here one holding the settings file; -j leaves out its
        // folder path. The saved file must equal it byte for byte, so it is copied and not packed
        // a second time.
        QCOMPARE(RunTool({"zip", "-q", "-j", package.string(), w.folder.SettingsFile().string()}).exitCode, 0);
        w.window->SetCurrentDocFile(package.string());
        const fs::path chosen = w.Chosen("package.zip");
        w.Save(shell::kSaveAll);
        QVERIFY(SameBytes(package, chosen));
        QCOMPARE(w.Texts(), std::vector<std::string>{"File: package.zip saved!"});
        QVERIFY(w.CacheFiles().empty());
    }

    void saveP7mCopiesTheEnvelopeOverTheChosenFile() {
        SaveWindow w;
        Write(w.Work() / "doc.xml", "<?xml version=\"1.0\"?>\n<doc>signed</doc>\n");
        // The mixed case is deliberate: the dialog is expected to get "doc" as the name and
        // "xml.p7m" as the extension, both in lower case.
        const fs::path envelope = w.P7m() / "Doc.XML.p7m";
        SignInto(w.Work() / "doc.xml", envelope, w.folder.Path());
        w.window->SetCurrentDocFile(envelope.string());
        const fs::path chosen = w.Chosen("doc.xml.p7m");
        Write(chosen, "an older envelope");
        w.Save(shell::kSaveP7m);
        QCOMPARE(w.requests.size(), size_t{1});
        QCOMPARE(w.requests[0].fileName, std::string("doc"));
        QCOMPARE(w.requests[0].filter, std::string(".xml p7m file|*.xml.p7m"));
        QCOMPARE(w.requests[0].defaultExt, std::string("xml.p7m"));
        QCOMPARE(w.requests[0].folder.string(), (w.P7m()).string() + "/");
        QVERIFY(SameBytes(envelope, chosen));
        QCOMPARE(w.Texts(), std::vector<std::string>{"File: doc.xml.p7m saved!"});
        // A missing document leaves the chosen file as it was.
        w.window.boxes.clear();
        // The answer is still the file saved just before, so an attempt that emptied or removed
        // its target first would show up in the comparison.
        w.window->SetCurrentDocFile((w.P7m() / "gone.xml.p7m").string());
        w.Save(shell::kSaveP7m);
        QVERIFY(SameBytes(envelope, chosen));
        QCOMPARE(w.Texts(), std::vector<std::string>{"File not saved!"});
    }

    void saveDataExtractsTheSignedContent() {
        SaveWindow w;
        Write(w.Work() / "a", "content without an extension\n");
        // Taking .p7m off "a.p7m" leaves "a", which has no extension; this is what brings up
        // warning 13.
        const fs::path envelope = w.P7m() / "a.p7m";
        SignInto(w.Work() / "a", envelope, w.folder.Path());
        w.window->SetCurrentDocFile(envelope.string());
        const fs::path chosen = w.Chosen("content.txt");
        Write(chosen, "older");
        w.Save(shell::kSaveData);
        // The warning comes first, then the dialog.
        QCOMPARE(w.Texts(), (std::vector<std::string>{"Warning 13: File extension is not present!",
                                                      "File: content.txt saved!"}));
        QCOMPARE(w.requests.size(), size_t{1});
        QCOMPARE(w.requests[0].title, std::string("Salva contenuto..."));
        QCOMPARE(w.requests[0].fileName, (w.P7m() / "a").string());
        QVERIFY(SameBytes(w.Work() / "a", chosen));
        QVERIFY(w.CacheFiles().empty());
        // Not an envelope: nothing written over the chosen file.
        w.window.boxes.clear();
        // With "bad.txt" an extension is left after taking off .p7m, so no warning comes and the
        // failure is the only box.
        Write(w.P7m() / "bad.txt.p7m", "not an envelope");
        w.window->SetCurrentDocFile((w.P7m() / "bad.txt.p7m").string());
        w.Save(shell::kSaveData);
        QCOMPARE(w.Texts(), std::vector<std::string>{"File not saved!"});
        QVERIFY(SameBytes(w.Work() / "a", chosen));
    }

    void saveDataOfRichTextNeverReplacesAndOfXmlDoesNothing() {
        SaveWindow w;
        Write(w.Work() / "temp.rtf", "{\\rtf1 text}");
        w.window->SetCurrentDocFile((w.Work() / "temp.rtf").string());
        const fs::path chosen = w.Chosen("taken.rtf");
        // Unlike the envelope and archive saves, this one must not overwrite: the existing file
        // keeps its bytes and the user is told that nothing was saved.
        Write(chosen, "mine");
        w.Save(shell::kSaveData);
        QCOMPARE(w.Texts(), std::vector<std::string>{"File not saved!"});
        QCOMPARE(ReadWholeFile(chosen), std::string("mine"));
        w.window.boxes.clear();
        const fs::path fresh = w.Chosen("fresh.rtf");
        w.Save(shell::kSaveData);
        QVERIFY(SameBytes(w.Work() / "temp.rtf", fresh));
        QCOMPARE(w.Texts(), std::vector<std::string>{"File: fresh.rtf saved!"});

        w.requests.clear();
        w.window.boxes.clear();
        // For an XML document this save mode is a silent no-op, without a dialog and without a
        // box.
        Write(w.Work() / "temp.xml", "<d/>");
        w.window->SetCurrentDocFile((w.Work() / "temp.xml").string());
        w.Save(shell::kSaveData);
        QVERIFY(w.requests.empty());
        QVERIFY(w.window.boxes.empty());
    }

    void richTextPrintsItsPagesAndCountsThem() {
        SaveWindow w;
        const fs::path pdf = w.folder.Path() / "rich.pdf";
        // Stands in for the print dialog: it turns the printer into a PDF writer and accepts. It
        // refers to the local pdf path, and the second print below uses it again and overwrites
        // the same file.
        w.window->seams.printDialog = [&](QPrinter& printer, int, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QP(pdf));
            return true;
        };
        QTextEdit* rich = w.window.form->RichEdit1();
        QTextCursor cursor(rich->document());
        for (int page = 1; page <= 3; ++page) {
            // The first page uses the block an empty document already has; pages 2 and 3 each
            // begin with a new block that forces a page break, which gives exactly three pages.
            if (page > 1) {
                QTextBlockFormat broken;
                broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.insertBlock(broken);
            }
            cursor.insertText(QString("Rich text page %1").arg(page));
        }
        w.window->SpeedButtonPrintClick();
        QCOMPARE(w.Texts(), std::vector<std::string>{"3 page/s printed."});
        QCOMPARE(PdfPagesOf(pdf), 3);
        const std::string text = PdfText(pdf);
        for (int page = 1; page <= 3; ++page)
            QVERIFY2(text.find("Rich text page " + std::to_string(page)) != std::string::npos, text.c_str());

        // A long text runs over pages of the printer's layout; the count is the real one.
        w.window.boxes.clear();
        QString lines;
        for (int i = 1; i <= 200; ++i) lines += QString("Line number %1\n").arg(i);
        // Replaces the three pages from before, forced breaks included, so the page count now
        // depends on the layout alone.
        rich->setPlainText(lines);
        w.window->SpeedButtonPrintClick();
        QCOMPARE(w.window.boxes.size(), size_t{1});
        const int pages = PdfPagesOf(pdf);
        // Guards the comparison below: if the 200 lines fitted on one page, a fixed count of 1
        // would pass as well.
        QVERIFY(pages > 1);
        QCOMPARE(w.window.boxes[0].text, std::to_string(pages) + " page/s printed.");
        QVERIFY(PdfText(pdf).find("Line number 200") != std::string::npos);
    }

    void pdfPrintsTheChosenPagesUnscaled() {
        SaveWindow w;
        const fs::path source = w.folder.Path() / "source.pdf";
        // Two portrait pages and a landscape one, 72 pixels to the inch.
        const fs::path portrait = w.folder.Path() / "portrait.png", landscape = w.folder.Path() / "landscape.png";
        // At 72 pixels to the inch one pixel is one PDF point, so 595 x 842 pixels make an A4 page
        // in portrait.
        QCOMPARE(RunTool({"convert", "-size", "595x842", "xc:white", "-fill", "black", "-draw",
                          "rectangle 100,100 300,300", "-units", "PixelsPerInch", "-density", "72",
                          portrait.string()})
                     .exitCode,
                 0);
        QCOMPARE(RunTool({"convert", "-size", "842x595", "xc:white", "-units", "PixelsPerInch", "-density",
                          "72", landscape.string()})
                     .exitCode,
                 0);
        QCOMPARE(RunTool({"img2pdf", portrait.string(), portrait.string(), landscape.string(), "-o",
                          source.string()})
                     .exitCode,
                 0);
        w.window->ViewPdfDocument(std::make_unique<TestPdfPages>(source));
        QCOMPARE(w.window->PdfPageCount(), 3);
        const fs::path pdf = w.folder.Path() / "printed.pdf";
        int offeredMin = 0, offeredMax = 0;
        w.window->seams.printDialog = [&](QPrinter& printer, int minPage, int maxPage) {
            offeredMin = minPage;
            offeredMax = maxPage;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QP(pdf));
            // The range mode has to be set along with the numbers; pages 2 to 3 of 3 then give two
            // printed pages, one portrait and one landscape.
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
            return true;
        };
        // The visible page tab decides which of the print roads the button takes, so the browser
        // tab is hidden and the PDF tab shown before the click.
        w.window->SetPageTabVisible(shell::kPageBrowser, false);
        w.window->SetPageTabVisible(shell::kPagePdf, true);
        w.window->SpeedButtonPrintClick();
        QVERIFY(w.window.boxes.empty());
        QCOMPARE(offeredMin, 1);
        QCOMPARE(offeredMax, 3);
        QCOMPARE(PdfPagesOf(pdf), 2);
        // One page picture per printed page.
        const std::string images = RunTool({"pdfimages", "-list", pdf.string()}).output;
        // pdfimages -list prints two heading lines and then one line per picture, so two pages
        // with one picture each make four line ends.
        QCOMPARE(std::count(images.begin(), images.end(), '\n'), 2 + 2);
        // Cancelled: nothing printed.
        fs::remove(pdf);
        w.window->seams.printDialog = [](QPrinter&, int, int) { return false; };
        w.window->SpeedButtonPrintClick();
        QVERIFY(!fs::exists(pdf));
    }

    void browserPagePrintsThroughTheWebEngine() {
        SaveWindow w;
        // Without a document in the browser the command fails with its error.
        w.window->SetPageTabVisible(shell::kPageBrowser, true);
        w.window->SpeedButtonPrintClick();
        QCOMPARE(w.Texts(), std::vector<std::string>{"Could not convert the WebBrowser to an IHTMLDocument2"});
        w.window.boxes.clear();

        const fs::path page = w.Work() / "temp.html";
        Write(page, "<html><body><h1>Printed browser page</h1><p>Second line of the page</p></body></html>");
        w.window->NavigateBrowser(page.string());
        auto* view = w.window.form->findChild<QWidget*>("WebBrowserMain");
        QVERIFY(view);
        // The view is found as a plain QWidget, so the signal is named by its text instead of by a
        // member pointer. Printing before the page has loaded could miss its content, hence the
        // wait of up to 60 seconds.
        QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
        QVERIFY(loaded.wait(60000));
        w.window->ShowWindowBrowserForHTML();
        const fs::path pdf = w.folder.Path() / "browser.pdf";
        w.window->seams.printDialog = [&](QPrinter& printer, int, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QP(pdf));
            return true;
        };
        w.window->SpeedButtonPrintClick();
        // A browser print ends without a box, where rich text reports its number of pages.
        QVERIFY(w.window.boxes.empty());
        QCOMPARE(PdfPagesOf(pdf), 1);
        const std::string text = PdfText(pdf);
        QVERIFY2(text.find("Printed browser page") != std::string::npos, text.c_str());
    }
};

int main(int argc, char** argv) {
    // Both this and PrepareWebEngine() come before the QApplication: Qt picks its platform plugin
    // while the application object is built, and the web engine needs its set-up done by then. The
    // offscreen platform lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication app(argc, argv);
    app.setApplicationName("DecoderVexel");
    SavePrintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "saveprint_test.moc"

// The picture sources of the real main window: the load command with every picture kind and
// PDF files (stamp pictures on pages and inside forms, several stamps of one document, hostile
// PDFs), the clipboard, dropped files and the file named on the command line. Fixtures are made
// from the test-kit samples by ImageMagick, img2pdf and qpdf.
#include <QClipboard>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "FileDialogs.h"
#include "PictureSourceKinds.h"
#include "PictureView.h"
#include "SafeWebPage.h"
#include "pdf_fixtures.h"
#include "ui_test_support.h"
#include "vexel/bitmap/ImageFiles.h"

using namespace vexel;
using namespace vexel::ui;
using namespace vexel::ui::testing;
namespace fs = std::filesystem;
using platform::testing::Quoted;
using platform::testing::RunTool;

namespace {

// True when exactly one payload was handed over and its hash is the sample's. The count is tested
// first, which also keeps the index from reading an empty list.
bool Decoded(const TestWindow& w, const std::string& sample) {
    return w.handedOver.size() == 1 && Sha256(w.handedOver[0]) == ExpectedPayloadSha(sample);
}

// The error boxes shown, and the warnings other than those of a start without scanners and CA
// list (which every test window of a bare folder shows).
std::vector<std::string> Complaints(const TestWindow& w) {
    std::vector<std::string> texts;
    for (const auto& b : w.boxes) {
        if (b.text.starts_with("Warning 11:") || b.text.starts_with("CA File")) continue;
        texts.push_back(b.text);
    }
    return texts;
}

// Passes over boxes that do not match, so it suits cases where start-up warnings may stand beside
// the expected message; Complaints() is for checking that nothing else was shown.
bool HasBoxStarting(const TestWindow& w, const std::string& start) {
    for (const auto& b : w.boxes)
        if (b.text.starts_with(start)) return true;
    return false;
}

// One line of the table of sources: what was read, whether it decoded, how long it took.
void Report(const char* source, const std::string& picture, bool decoded, const QElapsedTimer& t) {
    // The time is read here, after the caller has worked out decoded, so it includes hashing the
    // payload. The cast fits the value to the %lld of the format.
    qInfo("source | %s | %s | %s | %lld ms", source, picture.c_str(), decoded ? "yes" : "no",
          static_cast<long long>(t.elapsed()));
}

// A window whose load dialog answers with file.
void AnswerLoadWith(TestWindow& w, const fs::path& file) {
    // The path is captured by value because the function object lives on after this call, and the
    // window by reference, so the window has to outlive its own callback. Replacing the callback
    // also replaces the recording, hence the push into openRequests.
    w->seams.openFile = [&w, file](const shell::FileDialogRequest& r) {
        w.openRequests.push_back(r);
        return std::optional<fs::path>(file);
    };
}

// Hands files to the window as a file manager would: as local file URLs in the order given, which
// matters because the kind of the first files decides what happens to the rest.
void Drop(TFormMain& form, const std::vector<fs::path>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    mime.setUrls(urls);
    // The event only points to mime, which therefore has to live until the handler returns.
    // event() is protected in QWidget but public in QObject, so the cast below permits the call,
    // and being virtual it still reaches the window's own handler.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's own handler: outside a real drag the application hands no drop on.
    static_cast<QObject&>(form).event(&drop);
}

}  // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which QtTest then
// runs once per row. The tests declare the program folder before the window, so the window is
// destroyed first and its folder is there to the end.
class PictureSourcesTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives a name and its kind from two origins, because the load command and the
    // command line accept different extensions: a .pdf is known only when loaded, a .qub only on
    // the command line.
    void fileKindsByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("commandLine");
        // The kinds travel as int, a type QtTest can store and print without registering the
        // enumeration.
        const auto row = [](const char* name, FileKind loaded, FileKind commandLine) {
            QTest::newRow(name) << QString(name) << int(loaded) << int(commandLine);
        };
        row("stamp.bmp", FileKind::Picture, FileKind::Picture);
        row("stamp.JPG", FileKind::Picture, FileKind::Picture);
        row("stamp.jpeg", FileKind::Picture, FileKind::Unknown);
        row("stamp.Tif", FileKind::Picture, FileKind::Picture);
        row("stamp.tiff", FileKind::Picture, FileKind::Unknown);
        row("stamp.png", FileKind::Picture, FileKind::Unknown);
        row("stamp.gif", FileKind::Picture, FileKind::Unknown);
        row("Stamps.PDF", FileKind::Pdf, FileKind::Unknown);
        row("doc.xml", FileKind::Document, FileKind::Document);
        row("doc.xml.P7M", FileKind::Document, FileKind::Document);
        row("pack.qubs", FileKind::Archive, FileKind::Archive);
        row("pack.qub", FileKind::Unknown, FileKind::Archive);
        row("script.qusc", FileKind::Unknown, FileKind::Unknown);
        row("noextension", FileKind::Unknown, FileKind::Unknown);
        row("dir.jpg/stamp", FileKind::Unknown, FileKind::Unknown);  // only the file's own name counts
    }

    void fileKindsByExtension() {
        QFETCH(QString, name);
        // Names and types must match the columns added above; QFETCH looks them up by name while
        // the test runs.
        QFETCH(int, loaded);
        QFETCH(int, commandLine);
        QCOMPARE(int(KindOfFile(name.toStdString(), FileOrigin::Loaded)), loaded);
        QCOMPARE(int(KindOfFile(name.toStdString(), FileOrigin::CommandLine)), commandLine);
    }

    void loadDialogFilterAsQtWritesIt() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->SpeedButtonLoadImageClick();
        QCOMPARE(w.openRequests.size(), size_t{1});
        // The request holds label and patterns separated by "|", with commas between the patterns.
        // Qt wants the patterns in brackets with blanks between them and ";;" between entries, so
        // a comma left over would mean an incomplete conversion.
        const QString filter = QtFilter(w.openRequests[0].filter);
        QVERIFY2(filter.contains("TIF Image File (*.tif *.tiff)"), qPrintable(filter));
        QVERIFY(filter.startsWith("All Images (*.gif *.jpg *.jpeg *.bmp *.tif *.tiff *.png *.pdf);;"));
        QVERIFY(filter.contains("PDF File (*.pdf)"));
        QVERIFY(!filter.contains(","));
    }

    // One sample in several formats and spellings. The options go to the converter; quality 95
    // keeps the loss of JPEG small, since the picture still has to decode.
    void loadsEveryPictureKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("options");
        QTest::newRow("png") << "stamp.png" << "";
        QTest::newRow("bmp") << "stamp.bmp" << "";
        QTest::newRow("jpeg") << "stamp.jpg" << "-quality 95";
        QTest::newRow("jpeg, other extension") << "stamp.jpeg" << "-quality 95";
        QTest::newRow("jpeg, upper case") << "STAMP.JPG" << "-quality 95";
        QTest::newRow("tiff") << "stamp.tif" << "-compress lzw";
        QTest::newRow("tiff, long extension") << "stamp.tiff" << "";
        QTest::newRow("gif") << "stamp.gif" << "";
    }

    void loadsEveryPictureKind() {
        QFETCH(QString, name);
        QFETCH(QString, options);
        TestProgramFolder folder;
        const fs::path file = folder.Path() / name.toStdString();
        // The converter picks the output format from the extension, so the file name alone decides
        // which format is written.
        RunTool("convert " + Quoted(SampleFile("printed-ht6-ct1-2px.png")) + " " + options.toStdString() + " " +
                Quoted(file));
        TestWindow w(folder);
        QVERIFY(w.Create());
        // Drops the warnings shown while the window was created, so what follows belongs to the
        // load command.
        w.boxes.clear();
        AnswerLoadWith(w, file);
        QElapsedTimer t;
        t.start();
        // The command returns when loading and decoding are over, so the result is checked right
        // after it without waiting.
        w->SpeedButtonLoadImageClick();
        // Reported before the check, because a failing QVERIFY leaves the function at once and the
        // row would be missing from the table.
        Report("load", name.toStdString(), Decoded(w, "printed-ht6-ct1-2px"), t);
        QVERIFY(Decoded(w, "printed-ht6-ct1-2px"));
        QCOMPARE(Complaints(w), std::vector<std::string>{});
        // The picture control goes once the decode is over.
        QVERIFY(w->findChild<PictureView*>("Image_Decoder")->isHidden());
    }

    void loadsStampPicturesOfPdfFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("page picture") << "page";
        QTest::newRow("JPEG page picture") << "jpeg";
        QTest::newRow("inside a form") << "form";
        QTest::newRow("among other pictures") << "mixed";
    }

    // The same stamp reaches the PDF in four ways, and each must give the same payload without a
    // message.
    void loadsStampPicturesOfPdfFiles() {
        QFETCH(QString, kind);
        TestProgramFolder folder;
        const auto& p = folder.Path();
        const auto stamp = SampleFile("printed-ht6-ct1-2px.png");
        // A picture 401 pixels wide never counts, nor one without a tag.
        const auto narrow = p / "narrow.png";
        // Cuts the stamp to 401 pixels and drops the offset that cropping leaves behind, so the
        // file is a plain picture of that size.
        RunTool("convert " + Quoted(stamp) + " -crop 401x184+0+0 +repage " + Quoted(narrow));
        // At 900 by 300 this one is wide enough to be looked at, so it has to be passed over for
        // having no tag and not for its size.
        const auto plain = platform::testing::MakePicture(p / "plain.png", 900, 300);
        fs::path pdf;
        if (kind == "page") {
            pdf = platform::testing::MakePdf(p / "stamp.pdf", {stamp});
        } else if (kind == "jpeg") {
            const auto jpeg = p / "stamp.jpg";
            RunTool("convert " + Quoted(stamp) + " -quality 95 " + Quoted(jpeg));
            pdf = platform::testing::MakePdf(p / "stamp.pdf", {jpeg}, "A4");
        } else if (kind == "form") {
            // The base page carries the plain picture and the stamp is laid over it from a second
            // PDF. qpdf adds an overlay as a form, so the stamp is found only by looking inside
            // forms and not just at the page's own pictures.
            const auto base = platform::testing::MakePdf(p / "base.pdf", {plain});
            const auto over = platform::testing::MakePdf(p / "over.pdf", {stamp});
            pdf = platform::testing::OverlayPdf(base, over, p / "stamp.pdf");
        } else {
            // The stamp is third of four: the search has to go on past a picture without a tag and
            // one too narrow, and the narrow one after the stamp must not spoil the result.
            pdf = platform::testing::MakePdf(p / "stamp.pdf", {plain, narrow, stamp, narrow});
        }
        TestWindow w(folder);
        QVERIFY(w.Create());
        w.boxes.clear();
        AnswerLoadWith(w, pdf);
        QElapsedTimer t;
        t.start();
        w->SpeedButtonLoadImageClick();
        Report("load PDF", kind.toStdString(), Decoded(w, "printed-ht6-ct1-2px"), t);
        QVERIFY(Decoded(w, "printed-ht6-ct1-2px"));
        QCOMPARE(Complaints(w), std::vector<std::string>{});
    }

    void pdfWithADocumentOverSeveralStamps() {
        TestProgramFolder folder;
        // Each picture holds a part of the same document, so neither stamp alone can give the
        // expected payload.
        const auto pdf = platform::testing::MakePdf(
            folder.Path() / "parts.pdf",
            {SampleFile("printed-ht6-ct1-stamp-1.png"), SampleFile("printed-ht6-ct1-stamp-2.png")});
        TestWindow w(folder);
        QVERIFY(w.Create());
        w.boxes.clear();
        AnswerLoadWith(w, pdf);
        QElapsedTimer t;
        t.start();
        w->SpeedButtonLoadImageClick();
        // The first part inside the PDF road without its part-count message, the second by the
        // load command, which completes the document.
        const auto doc = QJsonDocument::fromJson(
            QByteArray::fromStdString(ReadWholeFile(SampleFile("printed-ht6-ct1-stamp-1.json"))));
        // The description of the first stamp carries the hash of the complete source document. A
        // missing key would give an empty text, which no hash equals, so the test would fail and
        // not pass unnoticed.
        const std::string expected =
            doc.object()["payload"].toObject()["source_sha256"].toString().toStdString();
        // One payload from two stamps: the first part may not be handed over alone, and the joined
        // document comes just once.
        const bool decoded = w.handedOver.size() == 1 && Sha256(w.handedOver[0]) == expected;
        Report("load PDF", "two stamps of one document", decoded, t);
        QCOMPARE(Complaints(w), std::vector<std::string>{});
        QVERIFY(decoded);
    }

    // The rows fall into two groups. "Error 24:" is expected where the file cannot be opened:
    // password, damage, not a PDF at all. "Error 17:" is expected where it opens but yields no
    // stamp, including one that forbids extraction.
    void hostilePdfFilesAreRefusedWithAMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("extraction forbidden") << "forbidden" << "Error 17:";
        QTest::newRow("needs a password") << "locked" << "Error 24:";
        QTest::newRow("truncated") << "truncated" << "Error 24:";
        QTest::newRow("not a PDF") << "text" << "Error 24:";
        QTest::newRow("no pictures") << "empty" << "Error 17:";
        QTest::newRow("no stamp picture") << "plain" << "Error 17:";
        QTest::newRow("picture beyond the limits") << "huge" << "Error 17:";
    }

    void hostilePdfFilesAreRefusedWithAMessage() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestProgramFolder folder;
        const auto& p = folder.Path();
        // The kinds that alter a PDF start from this one, which holds a good stamp, so a refusal
        // comes from the one change made to it.
        const auto stampPdf = platform::testing::MakePdf(p / "stamp.pdf", {SampleFile("printed-ht6-ct1-2px.png")});
        fs::path pdf = p / "hostile.pdf";
        if (kind == "forbidden") {
            platform::testing::EncryptPdf(stampPdf, pdf, "", false);
        } else if (kind == "locked") {
            platform::testing::EncryptPdf(stampPdf, pdf, "secret", true);
        } else if (kind == "truncated") {
            platform::testing::TruncatedCopy(stampPdf, pdf, 300);
        } else if (kind == "text") {
            std::ofstream(pdf) << "just text\n";
        } else if (kind == "empty") {
            // The page no longer names its picture.
            platform::testing::EditPdf(stampPdf, pdf, {{"\"/XObject\"", "\"/XObjectGone\""}});
        } else if (kind == "plain") {
            platform::testing::MakePdf(pdf, {platform::testing::MakePicture(p / "plain.png", 900, 300)});
        } else {
            // Only the declared width changes; the text to replace names the sample's real width
            // of 868, so another sample picture would need another number here.
            platform::testing::EditPdf(stampPdf, pdf, {{"\"/Width\": 868", "\"/Width\": 70000"}});
        }
        TestWindow w(folder);
        QVERIFY(w.Create());
        w.boxes.clear();
        AnswerLoadWith(w, pdf);
        w->SpeedButtonLoadImageClick();
        QVERIFY(w.handedOver.empty());
        // One box and no more: a refused file may not add a second message, such as one about a
        // failed decode.
        QCOMPARE(w.boxes.size(), size_t{1});
        QVERIFY2(w.boxes[0].text.starts_with(message.toStdString()), w.boxes[0].text.c_str());
        // "Error 17:" is also the answer to a PDF without stamps, so the log has to show that the
        // size limit was the reason.
        if (kind == "huge") QVERIFY(folder.Log().find("beyond the picture limits") != std::string::npos);
        // A refusal must also end the busy state, or the window would stay locked after a bad
        // file.
        QVERIFY(!w->Busy());
    }

    void hostilePicturesAreRefusedWithAMessage() {
        TestProgramFolder folder;
        const auto& p = folder.Path();
        std::ofstream(p / "text.png") << "not a picture";
        platform::testing::TruncatedCopy(SampleFile("printed-ht6-ct1-2px.png"), p / "cut.png", 300);
        std::ofstream(p / "notes.txt") << "a note";
        struct Case {
            fs::path file;
            const char* message;
        };
        // An empty message matches the start of any text, so for the two damaged pictures only the
        // error icon counts. The text file fails earlier, by its extension, and has a fixed
        // message.
        const Case cases[] = {{p / "text.png", ""}, {p / "cut.png", ""}, {p / "notes.txt", "Error 14:"}};
        for (const Case& c : cases) {
            // A new window for each case, so boxes and payloads cannot carry over from the one
            // before.
            TestWindow w(folder);
            QVERIFY(w.Create());
            w.boxes.clear();
            AnswerLoadWith(w, c.file);
            w->SpeedButtonLoadImageClick();
            QVERIFY(w.handedOver.empty());
            QCOMPARE(w.boxes.size(), size_t{1});
            QVERIFY2(w.boxes[0].icon == shell::BoxIcon::Error && w.boxes[0].text.starts_with(c.message),
                     w.boxes[0].text.c_str());
        }
    }

    void clipboard() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w.boxes.clear();
        QImage stamp(QString::fromStdString(SampleFile("printed-ht6-ct1-2px.png").string()));
        // Put there as an image, as another program would leave it; no file is involved in this
        // source.
        QApplication::clipboard()->setImage(stamp);
        QElapsedTimer t;
        t.start();
        w->SpeedButtonLoadClipboardClick();
        Report("clipboard", "printed-ht6-ct1-2px", Decoded(w, "printed-ht6-ct1-2px"), t);
        QVERIFY(Decoded(w, "printed-ht6-ct1-2px"));

        // Too small: with a device-independent bitmap it is tried again and refused, without
        // one nothing further happens.
        QImage small(500, 20, QImage::Format_RGB32);
        // 500 by 20 pixels and blank, so neither attempt can find a stamp in it.
        small.fill(Qt::white);
        w.boxes.clear();
        QApplication::clipboard()->setImage(small);
        w->SpeedButtonLoadClipboardClick();
        QCOMPARE(w.boxes.size(), size_t{0});
        // setMimeData takes ownership, so the object is created on the heap and not deleted here.
        auto* mime = new QMimeData;
        mime->setImageData(small);
        // The same size again, now also as BMP data. Having this format on the clipboard is the
        // one difference from the case before, and it leads to the second attempt and its "Warning
        // 3:".
        const auto bmp = platform::EncodeBmp(platform::Bitmap(500, 20, platform::PixelFormat::Grey8));
        mime->setData("image/bmp", QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
        QApplication::clipboard()->setMimeData(mime);
        w->SpeedButtonLoadClipboardClick();
        QCOMPARE(w.boxes.size(), size_t{1});
        QVERIFY(w.boxes[0].text.starts_with("Warning 3:"));
        // Leaves nothing behind for the tests that follow in the same process.
        QApplication::clipboard()->clear();
    }

    void droppedFiles() {
        TestProgramFolder folder;
        const auto& p = folder.Path();
        const auto stamp = SampleFile("printed-ht6-ct1-2px.png");
        const auto blank = platform::testing::MakePicture(p / "blank.png", 600, 200);
        const auto pdf = platform::testing::MakePdf(p / "stamp.pdf", {stamp});
        std::ofstream(p / "doc.xml") << "<?xml version=\"1.0\"?><doc/>";
        std::ofstream(p / "notes.txt") << "a note";
        // In box, a text is the start of a message that must appear, an empty text asks for none
        // by name, and null marks the document case, which is recognised by its entry in the log.
        struct Case {
            const char* name;
            std::vector<fs::path> files;
            bool decoded;
            const char* box;
        };
        // The order of the files is what most rows are about: {blank, stamp} decodes because the
        // last picture counts, whereas a document or an unknown kind in first place keeps the
        // stamp after it from being decoded.
        const Case cases[] = {
            {"one stamp", {stamp}, true, ""},
            {"the last picture is decoded", {blank, stamp}, true, ""},
            {"a PDF", {pdf}, true, ""},
            {"a document first: opened, nothing decoded", {p / "doc.xml", stamp, blank}, false, nullptr},
            {"an unknown kind ends the drop", {p / "notes.txt", stamp}, false, "Error 14:"},
        };
        for (const Case& c : cases) {
            TestWindow w(folder);
            QVERIFY(w.Create());
            w.boxes.clear();
            QElapsedTimer t;
            t.start();
            // The clock starts after the window exists, so the row times the drop alone.
            Drop(*w, c.files);
            Report("drop", c.name, Decoded(w, "printed-ht6-ct1-2px"), t);
            QVERIFY2(Decoded(w, "printed-ht6-ct1-2px") == c.decoded, c.name);
            if (c.decoded) QCOMPARE(Complaints(w), std::vector<std::string>{});
            if (c.box && *c.box) QVERIFY2(HasBoxStarting(w, c.box), c.name);
            // Decoded() is also false for a wrong payload, so this makes sure that nothing at all
            // was handed over.
            if (!c.decoded) QVERIFY(w.handedOver.empty());
            if (c.box == nullptr) QVERIFY(folder.Log().find("ParserFileXMLXSL") != std::string::npos);
        }
    }

    void archiveOnTheCommandLineRunsItsScript() {
        TestProgramFolder folder;
        const auto& p = folder.Path();
        std::ofstream(p / "start.qusc") << "mkdir from-archive\r\n";
        // The script is removed after packing, so a folder made later can only come from the copy
        // inside the archive. The steps are joined by &&, so it is not deleted if packing failed.
        RunTool("cd " + Quoted(p) + " && zip -q pack.qubs start.qusc && rm start.qusc");
        TestWindow w(folder, {(p / "pack.qubs").string()});
        QVERIFY(w.Create());
        // The script names the folder without a path, and it has to appear in the work folder,
        // where the archive is copied too.
        QVERIFY(fs::is_directory(folder.WorkFolder() / "from-archive"));
        QVERIFY(fs::exists(folder.WorkFolder() / "pack.qubs"));
    }

    void commandLine() {
        TestProgramFolder folder;
        const auto& p = folder.Path();
        const auto stamp = SampleFile("printed-ht6-ct1-2px.png");
        // The spelling Stamp.JPG is deliberate: a path changed to lower case on the way would not
        // be found on a file system that tells the two apart.
        RunTool("convert " + Quoted(stamp) + " -quality 95 " + Quoted(p / "Stamp.JPG"));
        RunTool("convert " + Quoted(stamp) + " -quality 95 " + Quoted(p / "stamp.jpeg"));
        RunTool("convert " + Quoted(stamp) + " " + Quoted(p / "stamp.tif"));
        RunTool("convert " + Quoted(stamp) + " " + Quoted(p / "stamp.bmp"));
        std::ofstream(p / "notes.txt") << "a note";
        platform::testing::MakePdf(p / "stamp.pdf", {stamp});
        std::ofstream(p / "Doc.XML") << "<?xml version=\"1.0\"?><doc/>";
        struct Case {
            fs::path argument;
            bool decoded;
            const char* box;  // the start of the one box shown, empty for none, null: not looked at
        };
        // Known kinds are taken by extension alone, which is why a .jpeg and a .png with a good
        // stamp are refused, while a missing .jpg raises no message.
        const Case cases[] = {
            {p / "Stamp.JPG", true, ""},  // the path as given, its extension in any case
            {p / "stamp.tif", true, ""},
            {p / "stamp.bmp", true, ""},
            {p / "stamp.jpeg", false, "Error 14:"},  // the command line takes .jpg, .tif, .bmp
            {SampleFile("printed-ht6-ct1-2px.png"), false, "Error 14:"},
            {p / "notes.txt", false, "Error 14:"},
            {p / "stamp.pdf", false, "Error 14:"},
            {p / "missing.jpg", false, ""},  // a known kind that is not there is ignored
            {p / "missing.xml", false, ""},
            {p / "Doc.XML", false, nullptr},  // to the payload's XML reader, by its path as given
        };
        for (const Case& c : cases) {
            TestWindow w(folder, {c.argument.string()});
            // Started before Create, because the file named in the argument is handled while the
            // window is being created.
            QElapsedTimer t;
            t.start();
            QVERIFY(w.Create());
            Report("command line", c.argument.filename().string(), Decoded(w, "printed-ht6-ct1-2px"), t);
            QVERIFY2(Decoded(w, "printed-ht6-ct1-2px") == c.decoded, c.argument.c_str());
            // The boxes cannot be cleared after Create as in the other tests, since the message
            // under test appears during it; the usual start-up warnings are filtered out instead.
            const std::vector<std::string> texts = Complaints(w);
            if (!c.box) {
                QVERIFY(folder.Log().find("ParserFileXMLXSL") != std::string::npos);
            } else if (*c.box) {
                // Checked before the text is read: a failing QCOMPARE leaves the function, so
                // texts[0] exists on the next line.
                QCOMPARE(texts.size(), size_t{1});
                QVERIFY2(texts[0].starts_with(c.box), texts[0].c_str());
            } else {
                // The condition inside the message keeps texts[0] from being read when the list is
                // empty, which is the passing case.
                QVERIFY2(texts.empty(), texts.empty() ? "" : texts[0].c_str());
            }
        }
    }
};

int main(int argc, char** argv) {
    // Qt WebEngine needs part of its setup before the application object exists, so this call has
    // to stay first.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("DecoderVexel");
    PictureSourcesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "picture_sources_test.moc"

// The real main window driven in this process: start-up, decodes of stamp pictures end to end,
// Clear and closing during a decode, the page operations, the message log and the certificate
// tree, the shortcuts and the splash.
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QCryptographicHash>
#include <QProcess>
#include <QTextCursor>
#include <QTextEdit>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineSettings>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "DecMultiKarvo.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "vexel/bitmap/ImageFiles.h"
#include "PagePresentation.h"
#include "PageRoutines.h"
#include "PictureView.h"
#include "SafeWebPage.h"
#include "pdf_fixtures.h"
#include "ui_test_support.h"

using namespace vexel;
using namespace vexel::ui;
using namespace vexel::ui::testing;
namespace fs = std::filesystem;

namespace {

// Runs the main window on a program folder of its own and checks what reaches its widgets, its log
// file and the records kept by TestWindow. A slot makes a TestProgramFolder, a TestWindow on it
// and then calls Create(); a picture is decoded either during Create(), when its path was given to
// TestWindow, or through SetDecoderImage followed by DecodeInFile. TestWindow records message
// boxes, file requests and payloads handed over, and the helpers turn widgets into plain values
// that compare in one step. DecodeInFile lets events through while it works, so a zero timer
// queued just before it acts in the middle of the decode.
struct LogView {
    std::vector<std::string> texts;
    std::vector<bool> ticks;
};

// Copies the list into two vectors that share their index, so a view already taken does not change
// when later lines are written. Anything but a full tick counts as false.
LogView MessageLog(TFormMain& form) {
    LogView view;
    QListWidget* list = form.CheckListBoxLogMain();
    for (int i = 0; i < list->count(); ++i) {
        view.texts.push_back(list->item(i)->text().toStdString());
        view.ticks.push_back(list->item(i)->checkState() == Qt::Checked);
    }
    return view;
}

// Hidden tabs stay in the bar, so an index here is the page number whatever else is hidden, and
// the result is in ascending order.
std::vector<int> ShownTabs(TFormMain& form) {
    std::vector<int> shown;
    auto* tabs = form.findChild<QTabBar*>("PageControl1Tabs");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) shown.push_back(i);
    return shown;
}

// Asks the stack of sheets and not the tab bar, because a page can be on display while its tab is
// hidden.
QWidget* DisplayedSheet(TFormMain& form) {
    return form.findChild<QStackedWidget*>("PageControl1Sheets")->currentWidget();
}

// Boxes of the decode driver itself (what the payload handlers show afterwards is theirs).
int DriverBoxes(const TestWindow& w) {
    // A box counts once even if it matches in several ways. The colon belongs to the prefix, so
    // "Error 3:" does not also take "Error 30:", and a PDF failure with "Error 24:" is left out
    // unless it carries the general wording below.
    return static_cast<int>(std::count_if(w.boxes.begin(), w.boxes.end(), [](const RecordedBox& b) {
        for (const char* driver : {"Error 3:", "Error 10:", "Error 18:", "Error 19:"})
            if (b.text.starts_with(driver)) return true;
        return b.text.find(" error raised, with message : ") != std::string::npos;
    }));
}

// A stamp made now by the test kit's encoder from a payload file.
fs::path MakeStamp(const fs::path& folder, const std::string& payload, int application) {
    const fs::path payloadFile = folder / "payload.bin";
    // The unnamed stream closes at the end of this statement, so the payload is complete on disk
    // before the encoder is started. Binary mode keeps its bytes as they are.
    std::ofstream(payloadFile, std::ios::binary) << payload;
    const fs::path stamp = folder / "stamp.png";
    QProcess stampgen;
    stampgen.start(VEXEL_STAMPGEN, {"--payload", QString::fromStdString(payloadFile.string()),
                                    "--header-type", "6", "--code-type", "1", "--compression",
                                    "lzma", "--customer", "1", "--application",
                                    QString::number(application), "--out",
                                    QString::fromStdString(stamp.string())});
    // An encoder that cannot start, runs over 60 seconds or ends with a code other than 0 gives
    // the empty path, which callers have to check for before they decode.
    if (!stampgen.waitForFinished(60000) || stampgen.exitCode() != 0) return {};
    return stamp;
}

}  // namespace

// Qt calls the private slots in the order of declaration. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row with
// a new folder and window.
class FormTest : public QObject {
    Q_OBJECT

  private slots:
    void startUp() {
        TestProgramFolder folder;
        fs::create_directories(folder.WorkFolder());
        // Put there before the window exists, so that its absence after Create() shows that
        // start-up removes it.
        std::ofstream(folder.WorkFolder() / "temp.xml") << "left over";
        TestWindow w(folder);
        QVERIFY(w.Create());
        QVERIFY(w->windowTitle().startsWith("DecoderVexel : "));
        QCOMPARE(ShownTabs(*w), std::vector<int>{0});
        QVERIFY(!fs::exists(folder.WorkFolder() / "temp.xml"));
        QVERIFY(!w->findChild<QToolButton*>("SpeedButtonPrint")->isEnabled());
        QVERIFY(!w->findChild<QToolButton*>("SpeedButtonSaveFileInTag")->isEnabled());
        // Without a scanner only files, the clipboard and dropped files are offered.
        w->show();
        QVERIFY(w->findChild<QToolButton*>("SpeedButtonLoadImage")->isVisible());
        QVERIFY(!w->findChild<QToolButton*>("SpeedButtonDecode")->isVisible());
        // Polled because the box may come only after show() has returned and events have run. The
        // exact size also rules out a second box.
        QTRY_COMPARE(w.boxes.size(), size_t{1});
        QVERIFY(w.boxes[0].text.starts_with("Warning 11:"));
        // The update check of the first activation, once the window has painted.
        QTRY_VERIFY(folder.Log().find("CheckSoftwareUpdate") != std::string::npos);
        const std::string log = folder.Log();
        QVERIFY(log.find("TFormMain.FormCreate") != std::string::npos);
        QVERIFY(log.find("Reset Decoder :  DecodeVexel ") != std::string::npos);
        // Never smaller than at creation.
        QCOMPARE(w->minimumSize(), w->MinimumFormSize());
        // Two sizes left at their default of 0 by 0 would pass the comparison above as well; this
        // line rules that out.
        QVERIFY(w->MinimumFormSize().width() > 0);
    }

    void workFolderMadeOrRefused() {
        {
            // The braces end the life of this window and its folder before the second case starts
            // with its own.
            TestProgramFolder folder;
            QVERIFY(!fs::exists(folder.WorkFolder()));
            TestWindow w(folder);
            QVERIFY(w.Create());
            QVERIFY(fs::is_directory(folder.WorkFolder()));
        }
        {
            // A work folder under a file cannot be made: the start says so and gives up.
            platform::testing::ScratchFolder elsewhere;
            // Creates a regular file. The work folder is then asked for as plainfile/xsl, and no
            // directory can be made beneath a file.
            std::ofstream(elsewhere.path() / "plainfile") << "x";
            TestProgramFolder folder("Language=english.lng\n", elsewhere.path() / "plainfile" / "xsl");
            TestWindow w(folder);
            QVERIFY(!w.Create());
            // The refusal is the only box: the window is never shown here, so the scanner warning
            // that follows show() does not mix in.
            QCOMPARE(w.boxes.size(), size_t{1});
            QVERIFY(w.boxes[0].text.find("work folder") != std::string::npos);
        }
    }

    void decodesStampOnTheCommandLine_data() {
        QTest::addColumn<QString>("sample");
        // The name serves twice: with ".png" added it finds the sample picture, and as it stands
        // it is the key to the expected payload hash.
        QTest::newRow("scanned road") << "printed-ht6-ct1-2px";
        QTest::newRow("header type 1 always decompressed") << "printed-ht1-ct1";
        QTest::newRow("generated road") << "generated-ht6-ct1";
    }

    void decodesStampOnTheCommandLine() {
        QFETCH(QString, sample);
        TestProgramFolder folder;
        const fs::path picture = ConvertedPicture(SampleFile(sample.toStdString() + ".png"),
                                                  folder.Path() / "stamp.bmp");
        QVERIFY(!picture.empty());
        TestWindow w(folder, {picture.string()});
        // The whole decode happens inside this call, because the picture was given as a start
        // argument; everything below only looks at what it left behind.
        QVERIFY(w.Create());
        // Not a check on boxes.size(): the payload handler may show boxes of its own, and those
        // are no failure of the decode.
        QCOMPARE(DriverBoxes(w), 0);
        QCOMPARE(w.handedOver.size(), size_t{1});
        QCOMPARE(Sha256(w.handedOver[0]), ExpectedPayloadSha(sample.toStdString()));
        const LogView log = MessageLog(*w);
        // The driver's four lines come first; the payload handler's follow.
        QVERIFY(log.texts.size() >= 4);
        QCOMPARE(log.texts[0], std::string("Decoding Vexel..."));
        QCOMPARE(log.texts[1], std::string("Decompressing tag..."));
        QCOMPARE(log.texts[2], std::string("Checking tag structure..."));
        // The extra parentheses keep the commas of the initialiser lists from being taken as
        // further macro arguments. Only the first three ticks are compared; the fourth line is
        // checked for its text.
        QCOMPARE((std::vector<bool>(log.ticks.begin(), log.ticks.begin() + 3)),
                 (std::vector<bool>{true, true, true}));
        // The fourth line names the application code, the same 195 that CodApp() returns below.
        QVERIFY(log.texts[3].find("195") != std::string::npos);
        QCOMPARE(w->InfoCli(), 1);
        QCOMPARE(w->CodApp(), 195);
        // The message log shows what became of the signed document (no CA list here).
        QVERIFY(w->PageTabVisible(shell::kPageLog));
        QVERIFY(!w->PageTabVisible(shell::kPagePreview));
        QVERIFY(!w->findChild<QProgressBar*>("ProgressBarMain")->isVisible());
        QVERIFY(folder.Log().find("bytes (decompressed) handed over") != std::string::npos);
        QVERIFY(folder.Log().find("CheckWhatInsideTag") != std::string::npos);
        QVERIFY(fs::exists(shell::ScanImageLogFile()));
    }

    void decodedDocumentAppearsOnItsPage() {
        TestProgramFolder folder;
        // Small enough to check by hand, yet it has a bold run, a colour, two paragraphs and a
        // character outside ASCII.
        const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
            "\\f0\\fs24 Contratto di {\\b fornitura}\\par {\\cf1 Importo: 1.250,00 \\u8364?}\\par}";
        // A failed encoder run gives an empty path into the conversion, so the single check on the
        // result is meant to cover both steps.
        const fs::path stamp =
            ConvertedPicture(MakeStamp(folder.Path(), rtf, 196), folder.Path() / "stamp.bmp");
        QVERIFY(!stamp.empty());
        TestWindow w(folder, {stamp.string()});
        QVERIFY(w.Create());
        QCOMPARE(DriverBoxes(w), 0);
        QCOMPARE(w->ActivePage(), shell::kPageRichEdit);
        QCOMPARE(DisplayedSheet(*w)->objectName(), QString("TB_RichEdit1"));
        auto* view = w->findChild<QTextEdit*>("RichEdit1");
        QCOMPARE(view->toPlainText(), QString::fromUtf8("Contratto di fornitura\nImporto: 1.250,00 €"));
        QVERIFY(view->isReadOnly());
        QTextCursor cursor(view->document());
        // charFormat() describes the character before the cursor. "Contratto di " takes 13
        // characters, so position 15 looks at index 14, the second letter of the bold word.
        cursor.setPosition(15);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(w->findChild<QToolButton*>("SpeedButtonPrint")->isEnabled());
    }

    void pdfPagesAndZoom() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        // One wide, one tall and one square picture, so the shape of the rendering tells which
        // page is on display.
        const fs::path first = platform::testing::MakePicture(folder.Path() / "p1.png", 960, 480);
        const fs::path second = platform::testing::MakePicture(folder.Path() / "p2.png", 480, 960);
        const fs::path third = platform::testing::MakePicture(folder.Path() / "p3.png", 480, 480);
        const fs::path pdf = platform::testing::MakePdf(folder.Path() / "doc.pdf", {first, second, third});
        QComboBox* zoom = w->ComboBoxPDFZoom();
        QLineEdit* number = w->EditPageNumber();
        QLabel* picture = w->ImagePDFViewer();
        // Zoom and active page are moved away from what loading might set, so that the zoom going
        // back to index 1 and the log page staying active can both be seen.
        zoom->setCurrentIndex(3);
        w->SelectPage(shell::kPageLog);
        w->LoadAndViewPDF(pdf);
        // A fresh document starts at page 1 and 50 %; page 1 is shown, the active page stays.
        QCOMPARE(number->text(), QString("1/3"));
        QCOMPARE(zoom->currentIndex(), 1);
        QVERIFY(w->PageTabVisible(shell::kPagePdf));
        QCOMPARE(w->ActivePage(), shell::kPageLog);
        const QSize at50 = picture->pixmap().size();
        zoom->setCurrentIndex(3);
        // The handler is called by hand after the index is set. The page 960 pixels wide is 10
        // inches at 96 dpi, so it is drawn 480 pixels wide at first and 960 now.
        w->ComboBoxPDFZoomChange();
        // img2pdf pages are as large as their pictures at its default resolution, so the
        // rendering at 96 dpi is twice that at 48 dpi.
        QCOMPARE(picture->pixmap().width(), at50.width() * 2);
        // On page 1 there is nothing before, so the number has to stay; the third Next below does
        // the same at page 3 of 3.
        w->ButtonPDFPrevClick();
        QCOMPARE(number->text(), QString("1/3"));
        w->ButtonPDFNextClick();
        w->ButtonPDFNextClick();
        QCOMPARE(number->text(), QString("3/3"));
        w->ButtonPDFNextClick();
        QCOMPARE(w->ViewPrintPageNum(), 3);
        w->ButtonPDFPrevClick();
        QCOMPARE(number->text(), QString("2/3"));
        // Page 2 is the tall picture, 480 by 960, so this shows that the rendering follows the
        // number and not only the text of the field.
        QVERIFY(picture->pixmap().height() > picture->pixmap().width());
        // A second document replaces the first and starts again at page 1.
        const fs::path single = platform::testing::MakePdf(folder.Path() / "one.pdf", {third});
        w->LoadAndViewPDF(single);
        QCOMPARE(number->text(), QString("1/1"));
        QCOMPARE(w->PdfPageCount(), 1);
        // A file that is no PDF: entry 24 and an empty viewer; a missing one: nothing said.
        std::ofstream(folder.Path() / "bad.pdf") << "not a pdf at all";
        // Emptied so that the count of 1 belongs to the bad file alone. It is still 1 after the
        // missing file, which is how its silence is shown.
        w.boxes.clear();
        w->LoadAndViewPDF(folder.Path() / "bad.pdf");
        QCOMPARE(w.boxes.size(), size_t{1});
        QVERIFY(w.boxes[0].text.starts_with("Error 24:"));
        QCOMPARE(w->PdfPageCount(), 0);
        QVERIFY(picture->pixmap().isNull());
        w->LoadAndViewPDF(folder.Path() / "missing.pdf");
        QCOMPARE(w.boxes.size(), size_t{1});
    }

    void multiStampDocument() {
        TestProgramFolder folder;
        // The first of two stamps that carry one document between them. It is converted to JPEG
        // here, while the second is loaded from its PNG.
        const fs::path part = ConvertedPicture(SampleFile("printed-ht6-ct1-stamp-1.png"),
                                               folder.Path() / "part-1.jpg");
        QVERIFY(!part.empty());
        TestWindow w(folder, {part.string()});
        QVERIFY(w.Create());
        // First part: codes kept, first line ticked, nothing handed over, no error.
        QCOMPARE(w.handedOver.size(), size_t{0});
        QCOMPARE(DriverBoxes(w), 0);
        QCOMPARE(w->CodApp(), 195);
        const LogView first = MessageLog(*w);
        QVERIFY(!first.ticks.empty());
        QVERIFY(first.ticks[0]);
        QVERIFY(!w->findChild<QProgressBar*>("ProgressBarMain")->isVisible());
        // The second stamp goes into the same window with no ResetDecoder() in between. Only now
        // is a payload handed over, one for both parts, and its expected hash is filed under the
        // name of the second sample.
        w->SetDecoderImage(platform::LoadImageFile(SampleFile("printed-ht6-ct1-stamp-2.png")));
        w->DecodeInFile();
        QCOMPARE(w.handedOver.size(), size_t{1});
        QCOMPARE(Sha256(w.handedOver[0]), ExpectedPayloadSha("printed-ht6-ct1-stamp-2"));
    }

    void failedDecodeReportsThisDecodeOnly() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w.boxes.clear();
        // Plants a routine name as an earlier failure could leave it in the decoder's shared
        // state. The message caught below must not contain it, so DecodeInFile may not report old
        // values.
        decoding::decoderState().ErrorRoutine = "RoutineOfAnEarlierDecode";
        platform::Bitmap blank(600, 120, platform::PixelFormat::Grey8);
        w->SetDecoderImage(blank);
        bool raised = false;
        try {
            // A failed decode leaves DecodeInFile as an exception, not as a box, so code that
            // calls it directly has to be ready to catch one.
            w->DecodeInFile();
        } catch (const std::exception& e) {
            // Set before the checks on the text. Without the flag, a decode that raised nothing
            // would skip the handler and the slot would pass unnoticed.
            raised = true;
            const std::string text = e.what();
            QVERIFY(text.starts_with("Error 3: Error decoding Vexel tag."));
            QVERIFY(text.find("RoutineOfAnEarlierDecode") == std::string::npos);
        }
        QVERIFY(raised);
        // The closing steps ran and the log keeps its lines.
        QVERIFY(!w->findChild<QProgressBar*>("ProgressBarMain")->isVisible());
        // One line is left: the first step was logged, and the decode failed before the later
        // steps could add theirs.
        QCOMPARE(MessageLog(*w).texts.size(), size_t{1});
        // Busy() has to be false again even though an exception ended the decode.
        QVERIFY(!w->Busy());
        // The part-count switch of one acquisition does not outlive it.
        decoding::decoderState().SuppressKarviMessage = true;
        // The switch was set by hand just above; ResetDecoder() is what clears it, so the next
        // acquisition starts without it.
        w->ResetDecoder();
        QVERIFY(!decoding::decoderState().SuppressKarviMessage);
    }

    void commandsOfADecodeAreRefusedMeanwhile() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->SetDecoderImage(platform::LoadImageFile(SampleFile("printed-ht6-ct1-2px.png")));
        // Starts as true so that the check below fails if the timer never ran during the decode.
        bool loadEnabledDuring = true;
        // The timer cannot fire here; it waits for the next pass of an event loop, and
        // DecodeInFile provides one while it works. The form as context drops the call if the form
        // is destroyed first.
        QTimer::singleShot(0, w.form.get(), [&] {
            loadEnabledDuring = w->findChild<QToolButton*>("SpeedButtonLoadImage")->isEnabled();
            // Called directly, past the disabled buttons, so the refusal has to come from the
            // handlers themselves. Shortcuts and other callers do not depend on a button being
            // grey.
            w->SpeedButtonLoadImageClick();
            w->SpeedButtonLoadClipboardClick();
        });
        w->DecodeInFile();
        QVERIFY(!loadEnabledDuring);
        QVERIFY(w.openRequests.empty());
        QCOMPARE(w.handedOver.size(), size_t{1});
        QVERIFY(w->findChild<QToolButton*>("SpeedButtonLoadImage")->isEnabled());
    }

    void clearDuringADecode() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->SetDecoderImage(platform::LoadImageFile(SampleFile("printed-ht6-ct1-2px.png")));
        QTimer::singleShot(0, w.form.get(), [&] {
            // During a decode this only asks it to stop. Freeing the picture at once would take it
            // away from the code that is still reading it.
            w->SpeedButtonClearClick();
            // Only the stop: the picture stays while the decode uses it.
            QVERIFY(!w->ImageDecoder().Empty());
        });
        w->DecodeInFile();
        // A stopped decode hands nothing over and shows no driver error: stopping is an ordinary
        // end, not a failure.
        QCOMPARE(w.handedOver.size(), size_t{0});
        QCOMPARE(DriverBoxes(w), 0);
        // The rest of Clear follows the decode.
        QTRY_VERIFY(w->ImageDecoder().Empty());
        // Both views shrink to nothing along with the picture, so no old stamp stays visible in
        // the decoder or its preview.
        QCOMPARE(w->findChild<PictureView*>("Image_Decoder")->size(), QSize(0, 0));
        QCOMPARE(w->findChild<PictureView*>("Image_Decoder_Preview")->size(), QSize(0, 0));
        QCOMPARE(ShownTabs(*w), std::vector<int>{0});
        QCOMPARE(MessageLog(*w).texts.size(), size_t{0});
    }

    void closingDuringADecodeWaitsForIt() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->show();
        QSignalSpy closed(w.form.get(), &TFormMain::Closed);
        w->SetDecoderImage(platform::LoadImageFile(SampleFile("printed-ht6-ct1-2px.png")));
        // The close arrives in the middle of the decode, as it would from a user who does not want
        // to wait.
        QTimer::singleShot(0, w.form.get(), [&] { w->close(); });
        w->DecodeInFile();
        // Still 0 when DecodeInFile returns: the close is put off and carried out later from the
        // event loop, which is why the next line polls for it.
        QCOMPARE(closed.count(), 0);
        QTRY_COMPARE(closed.count(), 1);
        const std::string log = folder.Log();
        // Compares the last place of each text in the log: the form's closing has to be written
        // after the decode's own last entry.
        QVERIFY(log.rfind("TFormMain.FormClose") > log.rfind("DecodeVexel"));
    }

    void pageOperations() {
        // The second setting turns the internal viewer on, and it is the reason why page 7 appears
        // among the browser tabs further down.
        TestProgramFolder folder("Language=english.lng\nUseInternalHTMLViewer=1\n");
        TestWindow w(folder);
        QVERIFY(w.Create());
        shell::ShowOnlyPages(*w, {shell::kPageLog});
        QCOMPARE(ShownTabs(*w), std::vector<int>{shell::kPageLog});
        // A selected page shows even without its tab.
        w->SetPageTabVisible(shell::kPageDocumentList, false);
        w->SetPageSheetVisible(shell::kPageDocumentList, true);
        w->SelectPage(shell::kPageDocumentList);
        QCOMPARE(DisplayedSheet(*w)->objectName(), QString("VerificaDoc"));
        QCOMPARE(w->ActivePage(), shell::kPageDocumentList);
        // The browser page: 2 and 4 shown, 7 with the internal viewer, 2 selected, print on.
        shell::ShowPages(*w, {0, 1, 3, 5, 6});
        // Five other tabs were switched on just before, so the result of 2, 4 and 7 shows that
        // this call also hides what does not belong to the browser view.
        w->ShowWindowBrowserForHTML();
        QCOMPARE(ShownTabs(*w), (std::vector<int>{2, 4, 7}));
        QCOMPARE(w->ActivePage(), shell::kPageBrowser);
        QCOMPARE(DisplayedSheet(*w)->objectName(), QString("TB_WebBrowserMain"));
        QVERIFY(w->findChild<QToolButton*>("SpeedButtonPrint")->isEnabled());
        // Out-of-range pages are refused.
        QVERIFY(shell::ShowPages(*w, {2, 99}));
        bool refused = false;
        try {
            // Pages count from 0, so kPageCount is one past the last. SelectPage throws for it,
            // and the exception type is part of what callers can rely on.
            w->SelectPage(shell::kPageCount);
        } catch (const std::out_of_range&) {
            refused = true;
        }
        QVERIFY(refused);
        // The reset before an acquisition leaves only the preview.
        w->ResetDecoder();
        QCOMPARE(ShownTabs(*w), std::vector<int>{0});
        QVERIFY(!w->findChild<QToolButton*>("SpeedButtonPrint")->isEnabled());
    }

    void payloadPageOperationsInTheWidgets_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("printOn");
        // Before each: pages 0 and 6 shown, page 0 selected, print off.
        QTest::newRow("log, select pdf") << 0 << QList<int>{0, 4, 6} << 1 << false;
        // Pages 2 and 4 join the 0 and 6 that were there. The lists are in ascending order because
        // ShownTabs walks the bar from its start.
        QTest::newRow("browser") << 1 << QList<int>{0, 2, 4, 6} << 2 << true;
        // With the internal viewer tab 7 takes the place of tab 2, yet page 2 is the one selected,
        // so a selected page need not be in the list of shown ones.
        QTest::newRow("browser, internal viewer") << 2 << QList<int>{0, 4, 6, 7} << 2 << true;
        QTest::newRow("rich edit") << 3 << QList<int>{0, 3, 4, 6} << 3 << true;
        QTest::newRow("render") << 4 << QList<int>{0, 1, 3, 6} << 2 << true;
        QTest::newRow("pdf with source") << 5 << QList<int>{1, 4, 5} << 1 << true;
        // Pages 0 and 6 are gone here, while the row below keeps them and adds 1, 4 and 5; that is
        // the difference between the two operations.
        QTest::newRow("pdf") << 6 << QList<int>{1, 4} << 1 << true;
        QTest::newRow("pdf keep others") << 7 << QList<int>{0, 1, 4, 5, 6} << 1 << true;
    }

    void payloadPageOperationsInTheWidgets() {
        QFETCH(int, operation);
        QFETCH(QList<int>, shown);
        QFETCH(int, selected);
        QFETCH(bool, printOn);
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        // Sets the common starting state that the expected lists in the table are built on. Print
        // starts off, so a true in the last column was switched on by the operation.
        shell::ShowOnlyPages(*w, {0, 6});
        w->SelectPage(0);
        w->SetPrintEnabled(false);
        switch (operation) {
            case 0: payload::ShowLogSelectPdfPage(*w); break;
            case 1: payload::ShowBrowserPages(*w, false); break;
            case 2: payload::ShowBrowserPages(*w, true); break;
            case 3: payload::ShowRichEditPages(*w); break;
            case 4: payload::ShowRenderPages(*w); break;
            case 5: payload::ShowPdfPagesWithSource(*w); break;
            case 6: payload::ShowPdfPages(*w); break;
            default: payload::ShowPdfPagesKeepOthers(*w); break;
        }
        const std::vector<int> tabs = ShownTabs(*w);
        // The tabs are copied into a QList because the table holds that type and QCOMPARE is to
        // see the same type on both sides.
        QCOMPARE(QList<int>(tabs.begin(), tabs.end()), shown);
        QCOMPARE(w->ActivePage(), selected);
        // The selected page is the one displayed, with or without its tab.
        QCOMPARE(DisplayedSheet(*w), w->findChild<QStackedWidget*>("PageControl1Sheets")->widget(selected));
        QCOMPARE(w->findChild<QToolButton*>("SpeedButtonPrint")->isEnabled(), printOn);
    }

    void messageLogAndCertificateTree() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->ScriviLog("Envelope verified", true);
        w->ScriviLog("Certificate expired", false);
        const LogView log = MessageLog(*w);
        QCOMPARE(log.texts, (std::vector<std::string>{"Envelope verified", "Certificate expired"}));
        QCOMPARE(log.ticks, (std::vector<bool>{true, false}));
        auto* list = w->findChild<QListWidget*>("CheckListBoxLogMain");
        // The ticks are a report and not a choice: without these flags a user can neither change a
        // tick nor select a line, while the program can still set both.
        QVERIFY(!(list->item(0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!(list->item(0)->flags() & Qt::ItemIsSelectable));

        auto* tree = w->findChild<QTreeWidget*>("VirtualStringTreeCertxX509");
        QCOMPARE(tree->headerItem()->text(0), QString("Campo"));
        QCOMPARE(tree->headerItem()->text(1), QString("Valore"));
        QCOMPARE(tree->columnWidth(0), 214);
        QCOMPARE(tree->columnWidth(1), 500);
        // kNoTreeNode as parent makes a top-level entry. The returned node is the parent to pass
        // for the lines below it, so it has to be kept until they are added.
        const shell::TreeNode signer = w->AddVSTStructure(shell::kNoTreeNode, {"Signer", ""});
        w->AddVSTStructure(signer, {"Subject", "CN=Mario Rossi"});
        w->AddVSTStructure(signer, {"Valid to", "2030-01-01"});
        const shell::TreeNode issuer = w->AddVSTStructure(shell::kNoTreeNode, {"Issuer", ""});
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(1), QString("CN=Mario Rossi"));
        QVERIFY(tree->topLevelItem(0)->child(0)->font(0).bold());
        QCOMPARE(tree->topLevelItem(0)->child(0)->foreground(1).color(), QColor(Qt::red));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString("Issuer"));
        // Node numbers grow with each addition, across parents and children alike: the issuer was
        // added after the signer and its two lines.
        QVERIFY(issuer > signer);
        bool refused = false;
        try {
            // Only four nodes exist, and 42 was never returned for one of them. An unknown parent
            // throws instead of becoming a new top-level entry.
            w->AddVSTStructure(42, {"x", "y"});
        } catch (const std::out_of_range&) {
            refused = true;
        }
        QVERIFY(refused);
        w->ClearCertificateTree();
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    // The pages no start shows are made when first shown or written to: what a decode writes
    // before, the log's lines with their ticks and colour and the certificate tree, is all there
    // when the page appears.
    void messageLogWrittenBeforeItsPageIsShown() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        // Looks the widgets up by name so that the search itself creates nothing; a null result
        // means the page has not been built although the window is on screen.
        for (const char* name : {"CheckListBoxLogMain", "VirtualStringTreeCertxX509", "RichEdit1",
                                 "ImagePDFViewer", "ComboBoxPDFZoom"})
            QVERIFY2(w->findChild<QWidget*>(name) == nullptr, name);
        // Clearing comes first, as at the start of a decode, and has to work whether or not the
        // page exists yet.
        w->ClearMessageLog();
        w->ClearCertificateTree();
        w->ScriviLog("Envelope read", false);
        // Turns the tick on for the line just written, so "Envelope read" is expected as ticked
        // although it was written with false.
        w->TickLastLogLine();
        w->SetMessageLogColour(shell::LogColour::Blue);
        w->ScriviLog("Signature valid", true);
        w->ScriviLog("Certificate expired", false);
        const shell::TreeNode signer = w->AddVSTStructure(shell::kNoTreeNode, {"Signer", ""});
        w->AddVSTStructure(signer, {"Subject", "CN=Mario Rossi"});
        w->SetPageTabVisible(shell::kPageLog, true);
        w->SelectPage(shell::kPageLog);
        QCOMPARE(DisplayedSheet(*w)->objectName(), QString("TB_LogDecoding"));
        auto* list = w->findChild<QListWidget*>("CheckListBoxLogMain");
        auto* tree = w->findChild<QTreeWidget*>("VirtualStringTreeCertxX509");
        QVERIFY(list && tree);
        // Both widgets sit on the log page, so they become visible together once it is selected;
        // the check polls because showing can take some event handling.
        QTRY_VERIFY(list->isVisible() && tree->isVisible());
        const LogView log = MessageLog(*w);
        QCOMPARE(log.texts, (std::vector<std::string>{"Envelope read", "Signature valid",
                                                      "Certificate expired"}));
        QCOMPARE(log.ticks, (std::vector<bool>{true, true, false}));
        QCOMPARE(list->item(0)->foreground().style(), Qt::NoBrush);
        QCOMPARE(list->item(2)->foreground().color(), QColor(Qt::blue));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(1), QString("CN=Mario Rossi"));
        QCOMPARE(w->findChild<QTabBar*>("PageControl1Tabs")->tabText(shell::kPageLog),
                 QString::fromStdString(w->LogTabCaption()));
    }

    void documentListGrid() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        // Nine columns by three rows: row 0 holds the headings and rows 1 and 2 one document each.
        w->SetGridSize(9, 3);
        const char* header[] = {"Stato", "Azione", "Nome File", "Hash", "HashVal", "URL", "FLAG", "", ""};
        for (int c = 0; c < 9; ++c) w->SetGridCell(c, 0, header[c]);
        // Grid cells are addressed as column, then row, while QTableWidget::item below takes row,
        // then column. So (2, 1) here is item(1, 2) there.
        w->SetGridCell(2, 1, "contract.pdf");
        w->SetGridCell(6, 1, "TBV");
        w->SetGridCell(2, 2, "annex.pdf");
        w->SetGridCell(6, 2, "VER");
        QCOMPARE(w->GridCell(2, 1), std::string("contract.pdf"));
        auto* grid = w->findChild<QTableWidget*>("StringGrid1");
        QCOMPARE(grid->rowHeight(1), 32);
        QCOMPARE(grid->columnWidth(0), 32);
        // The picture in column 1 follows the flag in column 6: the row with "TBV" has one and the
        // row with "VER" has none, where a missing item counts as none.
        QVERIFY(!grid->item(1, 1)->data(Qt::DecorationRole).isNull());
        QVERIFY(grid->item(2, 1) == nullptr || grid->item(2, 1)->data(Qt::DecorationRole).isNull());
        // The flag and the two columns after it hold data for the program only; they are hidden
        // and can still be written and read through the grid calls.
        QVERIFY(grid->isColumnHidden(6) && grid->isColumnHidden(7) && grid->isColumnHidden(8));
    }

    void shortcuts() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QTRY_COMPARE(w.boxes.size(), size_t{1});  // the scanner warning of the start
        w.boxes.clear();
        QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.aboutShown, 1);
        // With Shift added the shortcut must not fire, so the count stays at 1; the pair for L
        // further down follows the same rule.
        QTest::keyClick(w.form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.aboutShown, 1);
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(w.openRequests.size(), size_t{1});
        QCOMPARE(w.openRequests[0].title, std::string("Open..."));
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.openRequests.size(), size_t{1});
        // Ctrl with any other modifier pastes, with V or F7; an empty clipboard says so.
        QApplication::clipboard()->clear();
        // The two keys give one warning each, hence the count of 2. The plain V afterwards leaves
        // it there, as pasting needs Ctrl.
        QTest::keyClick(w.form.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(w.form.get(), Qt::Key_F7, Qt::ControlModifier);
        QCOMPARE(w.boxes.size(), size_t{2});
        QVERIFY(w.boxes[0].text.starts_with("Warning 3:"));
        QTest::keyClick(w.form.get(), Qt::Key_V);
        QCOMPARE(w.boxes.size(), size_t{2});
    }

    void pasteDecodesClipboardPicture() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        QImage stamp(QString::fromStdString(SampleFile("printed-ht6-ct1-2px.png").string()));
        QVERIFY(!stamp.isNull());
        QApplication::clipboard()->setImage(stamp);
        // No DecodeInFile here: pasting loads the picture and decodes it in one go, and the
        // payload is there when the call returns.
        w->SpeedButtonLoadClipboardClick();
        QCOMPARE(w.handedOver.size(), size_t{1});
        QCOMPARE(Sha256(w.handedOver[0]), ExpectedPayloadSha("printed-ht6-ct1-2px"));
    }

    void splashClosesByItself() {
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        // Counts visible top-level windows by object name, because the slot has no pointer to the
        // splash, which the main window makes for itself.
        auto splashes = [] {
            int visible = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "AboutBoxSplash" && widget->isVisible()) ++visible;
            return visible;
        };
        // Without a file to decode at start the splash comes over the window once that is on
        // screen.
        QCOMPARE(splashes(), 0);
        w->show();
        QTRY_COMPARE(splashes(), 1);
        // First the splash has to appear, then this waits up to 10 seconds for it to go without
        // anyone closing it; a check for 0 alone would also pass if it had never come.
        QTRY_COMPARE_WITH_TIMEOUT(splashes(), 0, 10000);
    }

    void browserPagesAreLockedDown() {
#if defined(__SANITIZE_ADDRESS__)
        // The web engine's own allocations do not pass the address sanitizer's checks.
        QSKIP("the web engine is not run under the address sanitizer");
#endif
        TestProgramFolder folder;
        TestWindow w(folder);
        QVERIFY(w.Create());
        const fs::path page = folder.WorkFolder() / "temp.html";
        // Leaves visible evidence: if scripts ran, the title would become "ran". The file lies in
        // the work folder because pages from elsewhere are refused.
        std::ofstream(page) << "<html><body><p id=t>Document</p>"
                               "<script>document.title='ran'</script>"
                               "<img src='https://tracker.example/pixel.gif'></body></html>";
        // Navigation comes before the lookup, since the browser view may not exist until something
        // is to be shown in it.
        w->NavigateBrowser(page.string());
        auto* view = w->findChild<QWebEngineView*>("WebBrowserMain");
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        // wait() sees only signals that arrive while it waits; the count covers a load that
        // finished before it began.
        QVERIFY(loaded.wait(60000) || loaded.count() > 0);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        const QWebEngineSettings* s = view->page()->settings();
        QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(!s->testAttribute(QWebEngineSettings::PluginsEnabled));
        QVERIFY(!s->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QVERIFY(view->title() != "ran");
        // A page outside the work folder is not shown.
        QSignalSpy refused(view, &QWebEngineView::loadFinished);
        w->NavigateBrowser("/etc/hostname");
        QVERIFY(refused.wait(60000) || refused.count() > 0);
        // Judged by the address the view ends up with and not by the load result, so it holds
        // whatever a refused navigation reports.
        QVERIFY(view->url().toLocalFile() != "/etc/hostname");
    }

    void italianTables() {
        TestProgramFolder folder("Language=italian.lng\n");
        TestWindow w(folder);
        QVERIFY(w.Create());
        QCOMPARE(w->Messages().InfoList.at(3), std::string("Decodifica del karvo..."));
        // The caption the form reports and the text on the tab have to agree after the language
        // file is read, so the Italian table reaches the widget too.
        QCOMPARE(QString::fromStdString(w->LogTabCaption()),
                 w->findChild<QTabBar*>("PageControl1Tabs")->tabText(shell::kPageLog));
    }
};

int main(int argc, char** argv) {
    // Has to come before the QApplication, as part of the web engine's preparation is ignored once
    // that object exists. The window under test needs the engine for its browser page.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("DecoderVexel");
    FormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"

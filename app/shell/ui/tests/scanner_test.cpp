// The scanner commands of the real main window: SANE's own test backend (a private
// configuration) for the source list, the preview, the mouse-drawn selection and its remembered
// copy, the decoding scans and Clear during a scan; a scanner whose bed holds a test-kit stamp
// page for the automatic search; scripted scanners for devices that fail or lack options.
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "PictureView.h"
#include "SafeWebPage.h"
#include "ScanLayout.h"
#include "ScannerFactory.h"
#include "ScannerListing.h"
#include "file_scanner.h"
#include "sane_test_backend.h"
#include "ui_test_support.h"
#include "vexel/bitmap/ImageFiles.h"

using namespace vexel;
using namespace vexel::ui;
using namespace vexel::ui::testing;
namespace fs = std::filesystem;
using platform::testing::FileScannerSources;
using platform::testing::SaneTestBackend;

namespace {

// The listing thread loads the scanner module and SANE's backends: on a machine busy with a
// whole test suite that takes longer than QtTest's usual five seconds.
constexpr int kListingWait = 30000;

// The boxes shown, without those of a start in a bare folder (no CA list).
std::vector<std::string> Complaints(const TestWindow& w) {
    std::vector<std::string> texts;
    for (const auto& b : w.boxes)
        if (!b.text.starts_with("CA File")) texts.push_back(b.text);
    return texts;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

PictureView* DecoderView(TFormMain& form) { return form.findChild<PictureView*>("Image_Decoder"); }

// Drags the selection on the picture control from one point to another (the events go to the
// control itself, wherever the window's layout has put it).
void DrawSelection(TFormMain& form, QPoint from, QPoint to) {
    PictureView* view = DecoderView(form);
    const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A scanner that answers each scan with the next of its results: a picture, or an error.
struct ScriptedScan {
    std::optional<platform::ScannerErrorKind> error;
    platform::Bitmap picture;
};

class ScriptedDevice final : public platform::ScannerDevice {
  public:
    explicit ScriptedDevice(std::shared_ptr<std::deque<ScriptedScan>> script) : script_(std::move(script)) {}
    std::optional<platform::ScannedPicture> Acquire(const platform::ScanSettings& s, const platform::ScanPump&) override {
        if (script_->empty()) throw platform::ScannerError(platform::ScannerErrorKind::DeviceFailed, "no more");
        ScriptedScan next = std::move(script_->front());
        script_->pop_front();
        if (next.error) throw platform::ScannerError(*next.error, "scripted failure");
        return platform::ScannedPicture{std::move(next.picture), double(s.dpi), double(s.dpi)};
    }

  private:
    std::shared_ptr<std::deque<ScriptedScan>> script_;
};

class ScriptedSources final : public platform::ScannerSources {
  public:
    explicit ScriptedSources(std::shared_ptr<std::deque<ScriptedScan>> script) : script_(std::move(script)) {}
    std::vector<std::string> Names() const override { return {"Scripted scanner"}; }
    std::unique_ptr<platform::ScannerDevice> Open(size_t) override {
        return std::make_unique<ScriptedDevice>(script_);
    }

  private:
    std::shared_ptr<std::deque<ScriptedScan>> script_;
};

// A scanner list that is ready only once the test lets it: a backend still being asked for its
// devices (a network scanner that does not answer).
class Gate {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class GatedSources final : public platform::ScannerSources {
  public:
    explicit GatedSources(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::vector<std::string> Names() const override {
        gate_->Wait();
        return {"Gated scanner"};
    }
    std::unique_ptr<platform::ScannerDevice> Open(size_t) override {
        throw platform::ScannerError(platform::ScannerErrorKind::OpenFailed, "gated scanner");
    }

  private:
    std::shared_ptr<Gate> gate_;
};

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The system's scanners again after each test (the test window puts a machine without
// scanners in place; each test chooses its scanner after making the window).
struct FactoryReset {
    ~FactoryReset() { SetScannerFactory({}); }
};

}  // namespace

class ScannerTest : public QObject {
    Q_OBJECT

  private slots:
    void layoutOfSelections() {
        // Drawn either way, a selection gives one region; a line gives none.
        QCOMPARE(Normalised({300, 150, 150, 75})->x1, 150);
        QCOMPARE(Normalised({300, 150, 150, 75})->y2, 150);
        QVERIFY(!Normalised({150, 75, 150, 300}).has_value());
        QVERIFY(!Normalised({0, 0, 0, 0}).has_value());
        // (150, 75)-(300, 150) on a 75-dpi preview: 2, 1, 4, 2 inches.
        const auto preview = AreaOf({150, 75, 300, 150}, 75);
        QCOMPARE(preview.left, 2 * 25.4);
        QCOMPARE(preview.top, 1 * 25.4);
        QCOMPARE(preview.right, 4 * 25.4);
        QCOMPARE(preview.bottom, 2 * 25.4);
        // A tag at (600, 300)-(1200, 450) of a 300-dpi page: 2, 1, 4, 1.5 inches.
        const auto tag = AreaOf({600, 300, 1200, 450}, 300);
        QCOMPARE(tag.right, 4 * 25.4);
        QCOMPARE(tag.bottom, 1.5 * 25.4);
        QCOMPARE(AreaOf({-30, -10, 75, 75}, 75).left, 0.0);
    }

    void sourcesPreviewAndSelection() {
        SaneTestBackend backend({"number_of_devices 2", "test-picture \"Solid white\""});
        TestProgramFolder folder;
        TestWindow w(folder);
        SetScannerFactory({});  // the system's scanners: SANE's test backend here
        QVERIFY(w.Create());
        w->show();
        auto* sources = w->findChild<QComboBox*>("CB_Source");
        QCOMPARE(sources->count(), 2);
        QVERIFY(sources->itemText(0).endsWith("(test:0)"));
        QVERIFY(sources->itemText(1).endsWith("(test:1)"));
        sources->setCurrentIndex(1);

        QElapsedTimer t;
        t.start();
        w->SpeedButtonPreviewClick();
        qInfo("source | scanner preview | SANE test backend, 75 dpi bed | - | %lld ms", (long long)t.elapsed());
        QCOMPARE(Complaints(w), std::vector<std::string>{});
        QVERIFY(!DecoderView(*w)->isHidden());
        // 200 mm at 75 dpi.
        QCOMPARE(w->ImageDecoder().Width(), 590);
        QCOMPARE(w->ImageDecoder().Height(), 590);

        // Drawn from bottom right to top left: black, framed in white inside and out.
        DrawSelection(*w, QPoint(300, 150), QPoint(150, 75));
        const QImage shown = DecoderView(*w)->Picture();
        QCOMPARE(qGray(shown.pixel(200, 75)), 0);
        QCOMPARE(qGray(shown.pixel(200, 74)), 255);
        QCOMPARE(qGray(shown.pixel(200, 76)), 255);
        QCOMPARE(qGray(shown.pixel(300, 100)), 0);
        QCOMPARE(qGray(shown.pixel(250, 100)), 255);
        QCOMPARE(shown.size(), QSize(590, 590));
    }

    void decodingScansOfTheSelectionAndItsRememberedCopy() {
        SaneTestBackend backend({"test-picture \"Solid white\""});
        TestProgramFolder folder;
        const std::string area = "Scan at 300 dpi of the area 50.800000, 25.400000, 101.600000, 50.800000 mm";
        {
            TestWindow w(folder);
            SetScannerFactory({});  // the system's scanners: SANE's test backend here
            QVERIFY(w.Create());
            w->show();
            w->SpeedButtonPreviewClick();
            DrawSelection(*w, QPoint(300, 150), QPoint(150, 75));
            w.boxes.clear();
            w->SpeedButtonDecodeClick();
            // The region was scanned at the working resolution; a white scan holds no stamp.
            QCOMPARE(Count(folder.Log(), area), size_t{1});
            QVERIFY(folder.Log().find("Scanned 600 x ") != std::string::npos);
            QCOMPARE(Complaints(w).size(), size_t{1});
            QVERIFY(Complaints(w)[0].starts_with("Error 3:"));
            const std::string ini = ReadWholeFile(folder.SettingsFile());
            for (const char* key : {"Xleft=300", "Xright=150", "Ybottom=75", "Ytop=150"})
                QVERIFY2(ini.find(key) != std::string::npos, key);
            // Again without a preview: the remembered region.
            w->SpeedButtonDecodeClick();
            QCOMPARE(Count(folder.Log(), area), size_t{2});
        }
        {
            // After a restart too, until Clear.
            TestWindow w(folder);
            SetScannerFactory({});  // the system's scanners: SANE's test backend here
            QVERIFY(w.Create());
            w->SpeedButtonDecodeClick();
            QCOMPARE(Count(folder.Log(), area), size_t{3});
            w->SpeedButtonClearClick();
            w->SpeedButtonDecodeClick();
            QCOMPARE(Count(folder.Log(), "Scan at "), size_t{4});  // the preview and three scans
        }
    }

    void manualScanOfAStampPage() {
        // Preview of a stamp page, the stamp selected on it, then scanned at the working resolution.
        FactoryReset reset;
        const platform::Bitmap page = platform::LoadImageFile(SampleFile("page-a4-ht6-ct1.png"));
        auto log = std::make_shared<platform::testing::FileScannerLog>();
        TestProgramFolder folder;
        TestWindow w(folder);
        SetScannerFactory([&] { return std::make_unique<FileScannerSources>(page, 300, log); });
        QVERIFY(w.Create());
        w->show();
        w->SpeedButtonPreviewClick();
        QCOMPARE(w->ImageDecoder().Width(), 620);
        // The symbol's corners (920, 1420)-(1747, 1563) on the page are (230, 355)-(437, 391) here.
        DrawSelection(*w, QPoint(447, 401), QPoint(220, 345));
        w.boxes.clear();
        QElapsedTimer t;
        t.start();
        w->SpeedButtonDecodeClick();
        const bool decoded = w.handedOver.size() == 1 && Sha256(w.handedOver[0]) == ExpectedPayloadSha("page-a4-ht6-ct1");
        qInfo("source | scanner manual decode scan (300 dpi) | page-a4-ht6-ct1, selected stamp | %s | %lld ms",
              decoded ? "yes" : "no", (long long)t.elapsed());
        QCOMPARE(log->scans.size(), size_t{2});
        QCOMPARE(log->scans[1].dpi, 300);
        QVERIFY(log->scans[1].area.has_value());
        QVERIFY(std::abs(log->scans[1].area->left - 220 / 75.0 * 25.4) < 1e-3);  // inches in single precision
        QVERIFY(decoded);
        QCOMPARE(Complaints(w), std::vector<std::string>{});
    }

    void decodeThroughTheScannersOwnSettings() {
        // With the scanner's own settings the decode button reminds of them first, then scans
        // the whole bed at the working resolution.
        FactoryReset reset;
        const platform::Bitmap stamp = platform::LoadImageFile(SampleFile("printed-ht6-ct1-2px.png"));
        auto log = std::make_shared<platform::testing::FileScannerLog>();
        TestProgramFolder folder("Language=english.lng\nShowTwainDriver=1\n");
        TestWindow w(folder);
        SetScannerFactory([&] { return std::make_unique<FileScannerSources>(stamp, 300, log); });
        QVERIFY(w.Create());
        w.boxes.clear();
        QElapsedTimer t;
        t.start();
        w->SpeedButtonDecodeClick();
        const bool decoded = w.handedOver.size() == 1 && Sha256(w.handedOver[0]) == ExpectedPayloadSha("printed-ht6-ct1-2px");
        qInfo("source | scanner decode through the scanner's settings (300 dpi bed) | printed-ht6-ct1-2px | %s | %lld ms",
              decoded ? "yes" : "no", (long long)t.elapsed());
        QVERIFY(!w.boxes.empty());
        QVERIFY(w.boxes[0].text.starts_with("Remember that the settings to be taken for proper scanning"));
        QCOMPARE(log->scans.size(), size_t{1});
        QCOMPARE(log->scans[0].dpi, 300);
        QVERIFY(!log->scans[0].area.has_value());
        QVERIFY(decoded);
    }

    void listingStillRunningWhenAScanIsAskedForAndWhenTheWindowCloses() {
        FactoryReset reset;
        TestProgramFolder folder("Language=english.lng\nShowTwainDriver=1\n");
        {
            auto gate = std::make_shared<Gate>();
            TestWindow w(folder);
            SetScannerFactory([gate] { return std::make_unique<GatedSources>(gate); });
            // The window starts and shows while the list is still being made, offering files.
            QVERIFY(w->FormCreate());
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
            QVERIFY(!w->ScannersListed());
            QVERIFY(!w->findChild<QToolButton*>("SpeedButtonDecode")->isVisible());
            QVERIFY(w->findChild<QToolButton*>("SpeedButtonLoadImage")->isVisible());
            // A scan through the scanner's own settings asked for now is told there is no
            // scanner yet, and does not wait for the list.
            w.boxes.clear();
            w->SpeedButtonDecodeClick();
            QVERIFY(AnyContains(Complaints(w), "no scanner chosen"));
            QVERIFY(!w->Busy());
            // The list arrives: the source and the scanner commands appear.
            gate->Open();
            QTRY_VERIFY_WITH_TIMEOUT(w->ScannersListed(), kListingWait);
            auto* sources = w->findChild<QComboBox*>("CB_Source");
            QCOMPARE(sources->count(), 1);
            QCOMPARE(sources->currentText(), QString("Gated scanner"));
            QVERIFY(w->findChild<QToolButton*>("SpeedButtonDecode")->isVisible());
            QVERIFY(!w->findChild<QToolButton*>("SpeedButtonPreview")->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ScannerListingRunning(), kListingWait);
        {
            // Closed while the list is being made: the window goes at once and cleans up; the
            // listing ends by itself later and delivers nothing.
            auto gate = std::make_shared<Gate>();
            TestWindow w(folder);
            SetScannerFactory([gate] { return std::make_unique<GatedSources>(gate); });
            QVERIFY(w->FormCreate());
            w->show();
            QVERIFY(w->close());
            w.form.reset();
            QVERIFY(folder.Log().find("TFormMain.FormClose") != std::string::npos);
            QVERIFY(ScannerListingRunning());
            gate->Open();
            QTRY_VERIFY_WITH_TIMEOUT(!ScannerListingRunning(), kListingWait);
        }
    }

    // The program asks for the scanner list only once its window has painted: the scanner
    // libraries do not hold up the first paint. The list then comes as at any start.
    void programListsTheScannersOnceItsWindowHasPainted() {
        FactoryReset reset;
        TestProgramFolder folder("Language=english.lng\n");
        auto asked = std::make_shared<std::atomic<int>>(0);
        SetScannerFactory([asked] {
            ++*asked;
            return std::make_unique<ScriptedSources>(std::make_shared<std::deque<ScriptedScan>>());
        });
        TestWindow w(folder, {}, true);
        QVERIFY(w->FormCreate());
        QApplication::processEvents();
        QCOMPARE(asked->load(), 0);
        QVERIFY(!w->ScannersListed());
        QVERIFY(!w->findChild<QToolButton*>("SpeedButtonDecode")->isVisibleTo(w.form.get()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(w->ScannersListed(), kListingWait);
        QCOMPARE(asked->load(), 1);
        QCOMPARE(w->findChild<QComboBox*>("CB_Source")->currentText(), QString("Scripted scanner"));
        QVERIFY(w->findChild<QToolButton*>("SpeedButtonDecode")->isVisible());
    }

    void clearDuringAScanStopsIt() {
        SaneTestBackend backend;
        TestProgramFolder folder;
        TestWindow w(folder);
        SetScannerFactory({});  // the system's scanners: SANE's test backend here
        QVERIFY(w.Create());
        w->show();
        w->SpeedButtonPreviewClick();
        DrawSelection(*w, QPoint(100, 100), QPoint(400, 300));
        w.boxes.clear();
        // Clear once the scan runs (the window is busy only while the scanner delivers).
        std::function<void()> clearWhenScanning = [&] {
            if (w->Busy())
                w->SpeedButtonClearClick();
            else
                QTimer::singleShot(0, w.form.get(), clearWhenScanning);
        };
        QTimer::singleShot(0, w.form.get(), clearWhenScanning);
        w->SpeedButtonDecodeClick();
        // Stopped: no picture, no decode, no message.
        QCOMPARE(Complaints(w), std::vector<std::string>{});
        QVERIFY(w.handedOver.empty());
        QCOMPARE(Count(folder.Log(), "Scanned "), size_t{1});  // the preview only
        QVERIFY(!w->Busy());
    }

    void automaticSearchOfAStampPage_data() {
        QTest::addColumn<int>("bedDpi");
        QTest::addColumn<bool>("mobileScan");
        QTest::addColumn<int>("workingDpi");
        QTest::newRow("300-dpi page") << 300 << false << 300;
        QTest::newRow("600-dpi page") << 600 << false << 300;
        QTest::newRow("page scanned at the working resolution") << 300 << true << 300;
        // Too coarse for the tag: it is scanned again at 600 dpi.
        QTest::newRow("coarse page scan, finer rescan") << 300 << true << 150;
    }

    void automaticSearchOfAStampPage() {
        QFETCH(int, bedDpi);
        QFETCH(bool, mobileScan);
        QFETCH(int, workingDpi);
        FactoryReset reset;
        platform::Bitmap page = platform::LoadImageFile(SampleFile("page-a4-ht6-ct1.png"));
        if (bedDpi != 300) {
            const platform::Bitmap small = page;
            page = platform::Bitmap(small.Width() * 2, small.Height() * 2, platform::PixelFormat::Grey8);
            for (int y = 0; y < page.Height(); ++y)
                for (int x = 0; x < page.Width(); ++x) page.SetPixel(x, y, small.PixelAt(x / 2, y / 2));
        }
        auto log = std::make_shared<platform::testing::FileScannerLog>();
        TestProgramFolder folder("Language=english.lng\nDPI=" + std::to_string(workingDpi / 2) + "\n" +
                                 (mobileScan ? "UseMobileScan=1\n" : ""));
        TestWindow w(folder);
        SetScannerFactory([&] { return std::make_unique<FileScannerSources>(page, bedDpi, log); });
        QVERIFY(w.Create());
        w.boxes.clear();
        QElapsedTimer t;
        t.start();
        w->SpeedButtonAutomaticVexelClick();
        const bool decoded = w.handedOver.size() == 1 && Sha256(w.handedOver[0]) == ExpectedPayloadSha("page-a4-ht6-ct1");
        qInfo("source | scanner automatic search (%s, %s) | page-a4-ht6-ct1 on a %d-dpi bed | %s | %lld ms",
              mobileScan ? "working resolution" : "300 dpi", log->scans.size() > 1 ? "600-dpi rescan" : "crop",
              bedDpi, decoded ? "yes" : "no", (long long)t.elapsed());
        QVERIFY(!log->scans.empty());
        QCOMPARE(w->Settings().ScanDPI, workingDpi);
        QCOMPARE(log->scans[0].dpi, mobileScan ? workingDpi : 300);
        QVERIFY(!log->scans[0].area.has_value());
        if (log->scans.size() > 1) {
            // The finer scan of the tag: 600 dpi, its area from the page scan's own resolution.
            QCOMPARE(log->scans[1].dpi, 600);
            QVERIFY(log->scans[1].area.has_value());
            // It holds the symbol, whose corners on the 300-dpi page are (920, 1420)-(1747, 1563).
            const auto& a = *log->scans[1].area;
            const auto mm = [](int pixels) { return pixels / 300.0 * 25.4; };
            QVERIFY(a.left <= mm(920) && a.top <= mm(1420) && a.right >= mm(1747) && a.bottom >= mm(1563));
            QVERIFY(a.right - a.left < mm(1747 - 920) * 1.5);
        }
        QCOMPARE(log->scans.size() > 1, workingDpi < 300);
        QVERIFY2(decoded, Complaints(w).empty() ? "" : Complaints(w)[0].c_str());
        QCOMPARE(Complaints(w), std::vector<std::string>{});
    }

    void automaticSearchWithoutATag() {
        FactoryReset reset;
        auto script = std::make_shared<std::deque<ScriptedScan>>();
        script->push_back({std::nullopt, platform::Bitmap(800, 600, platform::PixelFormat::Grey8)});
        TestProgramFolder folder;
        TestWindow w(folder);
        SetScannerFactory([script] { return std::make_unique<ScriptedSources>(script); });
        QVERIFY(w.Create());
        w.boxes.clear();
        w->SpeedButtonAutomaticVexelClick();
        QCOMPARE(Complaints(w).size(), size_t{1});
        QVERIFY2(Complaints(w)[0].starts_with("Error 22: Error Unable to recognize the marker Vexel!"),
                 Complaints(w)[0].c_str());
        QVERIFY(w.handedOver.empty());
    }

    void failingAndIncompleteDevices_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("box");
        using K = platform::ScannerErrorKind;
        // Setup faults are always told; a scan that fails is quiet in the preview and the
        // automatic page scan, and told in a decoding scan.
        QTest::newRow("preview, no grey mode") << "preview" << int(K::NoGreyMode) << "Error 21:";
        QTest::newRow("preview, device failure") << "preview" << int(K::DeviceFailed) << "";
        QTest::newRow("automatic, no resolution") << "automatic" << int(K::NoResolution) << "Error 21:";
        QTest::newRow("automatic, device failure") << "automatic" << int(K::DeviceFailed) << "";
        QTest::newRow("decode, no area") << "decode" << int(K::NoArea) << "Error 21:";
        QTest::newRow("decode, device failure") << "decode" << int(K::DeviceFailed) << "Error 21:";
        QTest::newRow("decode, empty scan") << "decode" << -1 << "Error 2: Image too big  to scanning!";
    }

    void failingAndIncompleteDevices() {
        QFETCH(QString, command);
        QFETCH(int, error);
        QFETCH(QString, box);
        FactoryReset reset;
        auto script = std::make_shared<std::deque<ScriptedScan>>();
        const auto result = [&]() -> ScriptedScan {
            if (error < 0) return {std::nullopt, platform::Bitmap()};
            return {platform::ScannerErrorKind(error), {}};
        };
        if (command == "decode") script->push_back({std::nullopt, platform::Bitmap(600, 400, platform::PixelFormat::Grey8)});
        script->push_back(result());
        TestProgramFolder folder;
        TestWindow w(folder);
        SetScannerFactory([script] { return std::make_unique<ScriptedSources>(script); });
        QVERIFY(w.Create());
        w->show();
        if (command == "decode") {
            w->SpeedButtonPreviewClick();
            DrawSelection(*w, QPoint(10, 10), QPoint(500, 100));
        }
        w.boxes.clear();
        if (command == "preview") w->SpeedButtonPreviewClick();
        if (command == "automatic") w->SpeedButtonAutomaticVexelClick();
        if (command == "decode") w->SpeedButtonDecodeClick();
        const auto texts = Complaints(w);
        if (box.isEmpty()) {
            QCOMPARE(texts, std::vector<std::string>{});
        } else {
            QCOMPARE(texts.size(), size_t{1});
            QVERIFY2(texts[0].starts_with(box.toStdString()), texts[0].c_str());
        }
        QVERIFY(w.handedOver.empty());
        QVERIFY(!w->Busy());
    }
};

int main(int argc, char** argv) {
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("DecoderVexel");
    ScannerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scanner_test.moc"

// The scanner: its source list, the preview scan with the selection drawn on it by mouse, the
// decoding scans of the selected or remembered region, and the automatic search of a whole
// page for the tag, which is then cropped or scanned again finer. Every scan is grey; while it
// runs the window keeps painting and Clear stops it.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <mutex>

#include "BusyScope.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PageRoutines.h"
#include "PictureImage.h"
#include "PictureView.h"
#include "ScanLayout.h"
#include "ScannerFactory.h"
#include "ScannerListing.h"
#include "TFormMain.h"
#include "UiText.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexeldec.h"

namespace vexel::ui {

namespace fs = std::filesystem;
using decoding::decoderState;
using platform::ScannerError;
using platform::ScannerErrorKind;
using shell::MessageTable;
using shell::WriteLog;

namespace {

constexpr int kWarningNoScanner = 11;
constexpr int kErrorEmptyScan = 2;
constexpr int kErrorScanner = 21;
constexpr int kErrorNoTag = 22;
constexpr int kInfoPreviewing = 6;
constexpr int kInfoScanning = 7;
constexpr int kInfoScanSettings = 45;

constexpr int kPreviewDpi = 75;
constexpr int kPageDpi = 300;
constexpr int kFineDpi = 600;

// How soon the scanner list that arrived during a command is tried again.
constexpr int kListedRetryMs = 50;

// ZJ_FindTag's sampling codes the search acts on.
constexpr int kSamplingFiner = 1;
constexpr int kSamplingEnough = 2;

std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}
ScannerFactory& Factory() {
    static ScannerFactory factory;
    return factory;
}

// Faults of the device's setup are shown even where the scan's own failures stay quiet.
bool IsSetupFault(const ScannerError& e) {
    return e.Kind() == ScannerErrorKind::NoGreyMode || e.Kind() == ScannerErrorKind::NoResolution ||
           e.Kind() == ScannerErrorKind::NoArea;
}

}  // namespace

void SetScannerFactory(ScannerFactory factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

std::unique_ptr<platform::ScannerSources> OpenScanners() {
    std::lock_guard lock(FactoryMutex());
    return Factory() ? Factory()() : platform::OpenSystemScanners();
}

// What the scanner commands keep between one command and the next.
struct TFormMain::ScannerState {
    bool imageAcquired = false;
    bool selecting = false;
    // The resolutions the device granted for the last preview and page scan.
    double previewDpi = kPreviewDpi;
    double pageDpi = kPageDpi;
};

// The mouse on Image_Decoder draws the selection.
class DecoderMouseFilter : public QObject {
  public:
    DecoderMouseFilter(TFormMain& form, QObject* parent) : QObject(parent), form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                return form_.DecoderMouse(static_cast<QMouseEvent*>(event));
            default:
                return false;
        }
    }

  private:
    TFormMain& form_;
};

TFormMain::ScannerState& TFormMain::Scanner() {
    if (!scanner_) {
        scanner_ = std::make_shared<ScannerState>();
        Image_Decoder->installEventFilter(new DecoderMouseFilter(*this, Image_Decoder));
    }
    return *scanner_;
}

void TFormMain::StartScannerListing() {
    Scanner();
    scannersListed_ = false;
    delete scannerListing_;
    scannerListing_ = new ScannerListing(this);
    connect(scannerListing_, &ScannerListing::Listed, this, &TFormMain::OnScannersListed);
    scannerListing_->Start();
}

// The scanner commands and their groups; without a scanner only files, the clipboard and
// dropped files are offered.
void TFormMain::ShowScannerCommands(bool shown) {
    SpeedButtonPreview->setVisible(shown && !settings_.ShowTwainDriver);
    SpeedButtonAutomaticVexel->setVisible(shown && !settings_.ShowTwainDriver);
    SpeedButtonDecode->setVisible(shown);
    GroupBoxScansioneManuale->setVisible(shown);
    GroupBoxAutomatica->setVisible(shown);
    SpeedButtonLoadImage->setVisible(!shown || settings_.ButtonVisible);
}

// The list of the start has arrived: the window takes the layout it allows. Not in the middle
// of a command (the first start with a scanner changes the settings and the language): then
// once the command has ended.
void TFormMain::OnScannersListed(const QStringList& sources, bool failed) {
    if (busy_) {
        QTimer::singleShot(kListedRetryMs, this, [this, sources, failed] { OnScannersListed(sources, failed); });
        return;
    }
    CB_Source->clear();
    if (failed || sources.isEmpty()) {
        scannersListed_ = true;
        WarnAtStart(Text(MessageTable::Warnings, kWarningNoScanner));
        return;
    }
    CB_Source->addItems(sources);
    LoadIniSelectedScanner();
    std::error_code ec;
    if (!fs::exists(settingsFile_, ec)) {
        // The first start on a machine with a scanner.
        CB_Source->setCurrentIndex(0);
        shell::ApplyFirstRun(settings_, programFolder_);
        LoadLocalize("IT");
    }
    ShowScannerCommands(true);
    scannersListed_ = true;
}

// A warning of the start comes once the window is on screen to show it over.
void TFormMain::WarnAtStart(const std::string& text) {
    if (startShown_)
        ShowStartWarning(text);
    else
        startWarnings_.push_back(text);
}

// It does not hold the program in a box of its own: the window stays usable, and can close
// while the box is open.
void TFormMain::ShowStartWarning(const std::string& text) {
    if (closeRequested_ || cleanedUp_) return;
    if (seams.box) {
        seams.box(shell::BoxIcon::Warning, text, shell::BoxButtons::Ok, shell::BoxAnswer::Ok);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), Q(text),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFormMain::LoadIniSelectedScanner() {
    const int count = CB_Source->count();
    if (count == 0) return;
    const platform::IniDocument ini = platform::IniDocument::Load(settingsFile_);
    CB_Source->setCurrentIndex(shell::SelectedScannerIndex(ini, count));
}

ScanRect TFormMain::Selection() const {
    if (selectionRect_.isNull()) return {};
    ScanRect r;
    selectionRect_.getCoords(&r.x1, &r.y1, &r.x2, &r.y2);
    return r;
}

void TFormMain::SetSelection(const ScanRect& r) {
    if (r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0) {
        selectionRect_ = QRect();
        return;
    }
    selectionRect_.setCoords(r.x1, r.y1, r.x2, r.y2);
}

// One scan from the source chosen in CB_Source; nullopt when Clear stopped it.
std::optional<platform::ScannedPicture> TFormMain::Acquire(const platform::ScanSettings& settings) {
    WriteLog("Msg", shell::kLogDetail,
             "Scan at " + std::to_string(settings.dpi) + " dpi" +
                 (settings.area ? " of the area " + std::to_string(settings.area->left) + ", " +
                                      std::to_string(settings.area->top) + ", " +
                                      std::to_string(settings.area->right) + ", " +
                                      std::to_string(settings.area->bottom) + " mm"
                                : std::string(" of the whole bed")));
    // Checked before the scanners are opened: while the list of the start is still being made,
    // opening them would wait for it.
    const int index = CB_Source->currentIndex();
    if (index < 0) throw ScannerError(ScannerErrorKind::NoSuchSource, "no scanner chosen");
    const auto sources = OpenScanners();
    const auto device = sources->Open(static_cast<size_t>(index));
    auto scan = device->Acquire(settings, [this] {
        ProcessMessages();
        return !decoderState().AbortDecoding;
    });
    if (scan) {
        WriteLog("Msg", shell::kLogDetail,
                 "Scanned " + std::to_string(scan->picture.Width()) + " x " +
                     std::to_string(scan->picture.Height()) + " pixels at " +
                     std::to_string(static_cast<int>(scan->dpiX)) + " dpi");
    }
    return scan;
}

// A scan whose failures end the command quietly (the preview and the automatic page scan);
// a device that cannot be set up for it is still reported.
std::optional<platform::ScannedPicture> TFormMain::QuietAcquire(const platform::ScanSettings& settings) {
    try {
        return Acquire(settings);
    } catch (const ScannerError& e) {
        WriteLog("Msg", shell::kLogDetail, std::string("Scanner: ") + e.what());
        if (IsSetupFault(e)) ShowScannerError(e);
        return std::nullopt;
    }
}

void TFormMain::ShowScannerError(const ScannerError& e) {
    MessageBox(shell::BoxIcon::Error, Text(MessageTable::Errors, kErrorScanner) + " " + e.what());
}

void TFormMain::OnScannerImage(const platform::Bitmap& picture) {
    imageDecoderPreview_ = picture.Converted(platform::PixelFormat::Bgra32);
    Image_Decoder_Preview->SetPicture(ToQImage(imageDecoderPreview_));
    Image_Decoder_Preview->hide();
    SetDecoderImage(imageDecoderPreview_);
    Scanner().imageAcquired = true;
}

// The preview picture with the selection drawn over it: black, framed by white lines one pixel
// outside and one inside.
void TFormMain::DrawSelection() {
    QImage shown = ToQImage(imageDecoderPreview_).convertToFormat(QImage::Format_RGB32);
    const ScanRect r = Selection();
    const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
    const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
    QPainter painter(&shown);
    const auto frame = [&painter](const QColor& colour, int l, int t, int rr, int b) {
        painter.setPen(QPen(colour, 1));
        painter.drawLine(l, t, rr, t);
        painter.drawLine(rr, t, rr, b);
        painter.drawLine(rr, b, l, b);
        painter.drawLine(l, b, l, t);
    };
    frame(Qt::white, left - 1, top - 1, right + 1, bottom + 1);
    if (right - left > 1 && bottom - top > 1) frame(Qt::white, left + 1, top + 1, right - 1, bottom - 1);
    frame(Qt::black, left, top, right, bottom);
    painter.end();
    Image_Decoder->SetPicture(shown);
}

bool TFormMain::DecoderMouse(QMouseEvent* event) {
    const QEvent::Type type = event->type();
    ScannerState& st = Scanner();
    if (!st.imageAcquired || imageDecoderPreview_.Empty()) return false;
    const QPoint at = event->position().toPoint();
    ScanRect r = Selection();
    if (type == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
        Image_Decoder->setCursor(Qt::CrossCursor);
        r = {at.x(), at.y(), at.x(), at.y()};
        SetSelection(r);
        st.selecting = true;
        return true;
    }
    if (type == QEvent::MouseMove && st.selecting) {
        r.x2 = at.x();
        r.y2 = at.y();
        SetSelection(r);
        DrawSelection();
        return true;
    }
    if (type == QEvent::MouseButtonRelease && st.selecting) {
        st.selecting = false;
        Image_Decoder->unsetCursor();
        r.x2 = at.x();
        r.y2 = at.y();
        SetSelection(r);
        DrawSelection();
        return true;
    }
    return false;
}

void TFormMain::SpeedButtonPreviewClick() {
    RunCommand("SpeedButtonPreviewClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry,
                 "Acquisizione da scanner Preview:   scanner = " + U(CB_Source->currentText()));
        ResetDecoder();
        BusyScope busy(*this);
        SetStatusText(Text(MessageTable::Info, kInfoPreviewing));
        ProcessMessages();
        ScannerState& st = Scanner();
        st.imageAcquired = false;
        decodePending_ = false;
        decoderState().AbortDecoding = false;
        SetSelection({});
        settings_.savedCrop = {};
        ClearImages();
        Image_Decoder->repaint();
        const auto scan = QuietAcquire({kPreviewDpi, std::nullopt});
        if (scan && !scan->picture.Empty()) {
            st.previewDpi = scan->dpiX;
            OnScannerImage(scan->picture);
        }
        if (st.imageAcquired) {
            Image_Decoder->repaint();
            SetStatusText("");
        }
    }, true);
}

void TFormMain::SpeedButtonDecodeClick() {
    RunCommand("SpeedButtonDecodeClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "Acquisizione da scanner:  Scanner = " + U(CB_Source->currentText()));
        ResetDecoder();
        tabBar_->setTabText(shell::kPageLog, Q(logTabCaption_));
        if (settings_.ShowTwainDriver) MessageBox(shell::BoxIcon::None, Text(MessageTable::Info, kInfoScanSettings));
        shell::ShowPages(*this, {shell::kPagePreview});
        shell::HidePages(*this, {1, 2, 4});
        auto& s = decoderState();
        s.SyntheticImage = false;
        s.AutomaticSearch = false;
        SetPrintEnabled(false);
        const shell::SavedCrop& crop = settings_.savedCrop;
        const ScanRect remembered{crop.left, crop.top, crop.right, crop.bottom};
        if (settings_.ShowTwainDriver) {
            SetSelection(remembered);
            DecodeTwain();
        } else if (remembered.AllNonZero()) {
            SetSelection(remembered);
            Decode();
        } else {
            const ScanRect r = Selection();
            settings_.savedCrop = {r.x1, r.x2, r.y2, r.y1};
            std::error_code ec;
            if (fs::exists(settingsFile_, ec)) shell::WriteSavedCrop(settingsFile_, settings_.savedCrop);
            DecodeImage();
        }
    }, true);
}

// The scans that decode what they bring: the common preparation, the scan, and the rule after it.
void TFormMain::DecodingScan(const platform::ScanSettings& settings, ScanRoad road) {
    ProcessMessages();
    SetStatusText(Text(MessageTable::Info, kInfoScanning));
    ProcessMessages();
    BusyScope busy(*this);
    ClearImages();
    ScannerState& st = Scanner();
    decoderState().AbortDecoding = false;
    st.imageAcquired = false;
    decodePending_ = true;
    std::optional<platform::ScannedPicture> scan;
    try {
        scan = Acquire(settings);
    } catch (const ScannerError& e) {
        decodePending_ = false;
        SetStatusText("");
        WriteLog("Msg", shell::kLogDetail, std::string("Scanner: ") + e.what());
        ShowScannerError(e);
        return;
    }
    st.imageAcquired = true;
    if (!scan) {
        // Clear stopped the scan: nothing further.
        decodePending_ = false;
        SetStatusText("");
        return;
    }
    if (!scan->picture.Empty()) OnScannerImage(scan->picture);
    if (imageDecoder_.Empty()) {
        decodePending_ = false;
        SetStatusText("");
        if (road != ScanRoad::Dialog) ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorEmptyScan);
        return;
    }
    if (road == ScanRoad::FineRescan) {
        SetStatusText("Nuova scansione del karvo digitale identificato...");
        if (settings_.DebugScanImageAuto) platform::SaveBmp(imageDecoder_, settings_.XSLDirPath / "ImageAfteriSampling.bmp");
    }
    SetStatusText("");
    ProcessMessages();
    if (decodePending_) {
        decodePending_ = false;
        DecodeInFile();
    } else if (road == ScanRoad::Dialog) {
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorEmptyScan);
    }
}

// Through the scanner's own settings: the whole bed at the working resolution.
void TFormMain::DecodeTwain() { DecodingScan({settings_.ScanDPI, std::nullopt}, ScanRoad::Dialog); }

// The remembered region again, without a new preview.
void TFormMain::Decode() {
    const auto rect = Normalised(Selection());
    if (!rect) return;
    SetSelection(*rect);
    DecodingScan({settings_.ScanDPI, AreaOf(*rect, Scanner().previewDpi)}, ScanRoad::Region);
}

// The region selected on the preview on screen.
void TFormMain::DecodeImage() {
    if (imageDecoder_.Empty() || Image_Decoder->isHidden()) return;
    const auto rect = Normalised(Selection());
    if (!rect) return;
    SetSelection(*rect);
    DecodingScan({settings_.ScanDPI, AreaOf(*rect, Scanner().previewDpi)}, ScanRoad::Region);
}

void TFormMain::SpeedButtonAutomaticVexelClick() {
    RunCommand("AutomatiResearchVexel", [this] { AutomatiResearchVexel(); }, true);
}

void TFormMain::AutomatiResearchVexel() {
    WriteLog("Msg", shell::kLogEmptyLine, "");
    WriteLog("Msg", shell::kLogEntry,
             "Acquisizione da scanner con ricerca Automatica: Scanner = " + U(CB_Source->currentText()));
    ResetDecoder();
    BusyScope busy(*this);
    SetStatusText(Text(MessageTable::Info, kInfoPreviewing));
    ProcessMessages();
    ScannerState& st = Scanner();
    auto& s = decoderState();
    st.imageAcquired = false;
    decodePending_ = false;
    s.AbortDecoding = false;
    SetSelection({});
    settings_.savedCrop = {};
    ClearImages();
    Image_Decoder->repaint();

    const int pageDpi = settings_.UseMobileScan ? settings_.ScanDPI : kPageDpi;
    const auto scan = QuietAcquire({pageDpi, std::nullopt});
    if (scan && !scan->picture.Empty()) {
        st.pageDpi = scan->dpiX;
        OnScannerImage(scan->picture);
    }
    s.AutomaticSearch = true;
    if (!st.imageAcquired) return;
    Image_Decoder->repaint();
    SetStatusText("");

    const int w = imageDecoderPreview_.Width();
    const int h = imageDecoderPreview_.Height();
    if (settings_.DebugScanImageAuto) platform::SaveBmp(imageDecoderPreview_, settings_.XSLDirPath / "ImageFirstAcq.bmp");
    // The grey page: the green byte of every pixel, as rows for the decoder and back to back
    // for the search.
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
    s.GrayWidth = w;
    s.GrayHeight = h;
    s.GrayMatrix.assign(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        const auto row = imageDecoderPreview_.ScanLine(y);
        auto& out = s.GrayMatrix[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) out[static_cast<size_t>(x)] = row[static_cast<size_t>(x) * 4 + 1];
        std::copy(out.begin(), out.end(), grey.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    SetStatusText("Analisi immagine acquisita...");
    ProcessMessages();
    int sampling = -1;
    float angle = 0;
    ScanRect tag;
    const int result = ZJ_FindTag(grey.data(), h, w, 0, 0, &sampling, &angle, &tag.x1, &tag.y1, &tag.x2, &tag.y2);
    SetStatusText("");
    WriteLog("Msg", shell::kLogDetail,
             "Tag search: result " + std::to_string(result) + ", sampling " + std::to_string(sampling) + ", box " +
                 std::to_string(tag.x1) + ", " + std::to_string(tag.y1) + ", " + std::to_string(tag.x2) + ", " +
                 std::to_string(tag.y2));
    if (result != 0) {
        MessageBox(shell::BoxIcon::Error, Text(MessageTable::Errors, kErrorNoTag) + std::to_string(result));
        return;
    }
    SetSelection(tag);
    if (sampling == kSamplingEnough) {
        // The tag cut out of the page; a box reaching past the page's edge is cut at it.
        const int left = std::clamp(tag.x1, 0, w), right = std::clamp(tag.x2, 0, w);
        const int top = std::clamp(tag.y1, 0, h), bottom = std::clamp(tag.y2, 0, h);
        if (right <= left || bottom <= top) {
            ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorNoTag);
            return;
        }
        platform::Bitmap page(w, h, platform::PixelFormat::Grey8);
        for (int y = 0; y < h; ++y) {
            const auto& src = s.GrayMatrix[static_cast<size_t>(y)];
            std::copy(src.begin(), src.end(), page.ScanLine(y).begin());
        }
        SetDecoderImage(page.Crop(left, top, right - left, bottom - top).Converted(platform::PixelFormat::Bgra32));
        DecodeInFile();
        return;
    }
    if (sampling == kSamplingFiner) {
        if (imageDecoder_.Empty() || Image_Decoder->isHidden()) return;
        const auto rect = Normalised(tag);
        if (!rect) return;
        SetSelection(*rect);
        SetStatusText(Text(MessageTable::Info, kInfoScanning));
        DecodingScan({kFineDpi, AreaOf(*rect, st.pageDpi)}, ScanRoad::FineRescan);
        return;
    }
    if (sampling == 0) ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorNoTag);
    // A tag found at a third or a quarter of the page's resolution: the search ends here.
}

}  // namespace vexel::ui

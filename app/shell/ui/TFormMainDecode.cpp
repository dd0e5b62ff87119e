// Decode driving: the choice of road for the picture in Image_Decoder, the two drivers that turn
// it into a payload (join of multi-stamp parts, decompression, hand-over), the reset before
// each acquisition and the Clear command, which also stops a running decode.
#include <cxxabi.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include "SafeWebPage.h"
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "BusyScope.h"
#include "DecMultiKarvo.h"
#include "DecSynImg.h"
#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PageRoutines.h"
#include "PdfPages.h"
#include "PictureView.h"
#include "ScanImageLog.h"
#include "vexel/bitmap/ImageFiles.h"
#include "TFormMain.h"
#include "UiText.h"
#include "WorkFiles.h"
#include "vexeldec.h"

namespace vexel::ui {

using decoding::decoderState;
using decoding::MemoryStream;
using shell::BoxIcon;
using shell::MessageTable;
using shell::WriteLog;

namespace {

// Turns the picture in imageDecoder_ into a payload and passes it to HandOver. IniziaDecodifica
// picks the road and both roads run through RunDriver, which decodes, joins parts, decompresses
// when needed and moves the progress bar through its stages. The decoder reports back through the
// shared decoderState(), whose flags decide the next step. ProcessMessages lets other events in
// between the steps, so Clear can arrive in mid-decode; it then only raises flags that RunDriver
// checks once the decoder returns, and ClearAll does the real clearing outside a decode.
constexpr int kUncompressCapacity = 100'000'000;

// Entries of the message tables the driver shows.
constexpr int kInfoDecoding = 3;
constexpr int kInfoDecompressing = 4;
constexpr int kInfoCheckingStructure = 5;
constexpr int kInfoDecoded = 8;
// The error table is numbered separately from the information table: entry 3 is used in both, with
// a different text in each.
constexpr int kErrorDecoding = 3;
constexpr int kErrorDecompress = 10;
constexpr int kErrorCodeType = 18;
constexpr int kErrorSampling = 19;

// FailureRoad recognises these failures by comparing LastError with the texts below, so they must
// match the decoder's wording character for character; a text that differs ends in the general
// error instead.
constexpr std::string_view kUnknownCodeType = "Tipo Codice Non riconosciuto";
constexpr std::string_view kUnknownHeaderType = "Tipo Header Non riconosciuto";
constexpr std::string_view kWrongSampling = "Fattore di campionamento errato";

// Since the exception arrives by reference, typeid gives its real class, for example
// std::runtime_error behind a std::exception. The demangled buffer comes from malloc, hence
// std::free as the deleter; when demangling fails the raw type name is returned.
std::string ClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

// The picture as the scan-image log keeps it: grey or R, G, B rows.
void SaveScanImage(const platform::Bitmap& picture) {
    if (picture.Empty()) return;
    // The log takes three channels for colour, so the fourth byte of each pixel is dropped first.
    // The converted copy is a named object so that its pixels live until the call has returned.
    if (picture.Format() == platform::PixelFormat::Bgra32) {
        const platform::Bitmap rgb = picture.Converted(platform::PixelFormat::Rgb24);
        shell::SaveScanImageToLogDir({rgb.Pixels(), rgb.Width(), rgb.Height(), 3});
        return;
    }
    shell::SaveScanImageToLogDir({picture.Pixels(), picture.Width(), picture.Height(),
                                  platform::BytesPerPixel(picture.Format())});
}

// The cursor of a running decode, restored on every exit.
class Hourglass {
  public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copied
    // Hourglass would restore twice, which is why copying is deleted.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

// The result of the check is kept in the decoder state as well as choosing the road. The automatic
// search setting is copied only for a scanned picture; a generated one leaves the earlier value in
// place.
void TFormMain::IniziaDecodifica() {
    auto& s = decoderState();
    s.SyntheticImage = decoding::CheckSynteticImg(imageDecoder_);
    if (s.SyntheticImage) {
        DecodeInFileSynteticImg();
    } else {
        s.AutomaticSearch = settings_.AutomaticSearch;
        DecodeInFile();
    }
}

void TFormMain::DecodeInFile() { RunDriver(false); }

void TFormMain::DecodeInFileSynteticImg() { RunDriver(true); }

// Runs one decode from start to hand-over. It returns early when the decode was stopped, failed,
// was refused by the join, still lacks parts or could not be decompressed; the local guards tidy
// the window on each of these exits and also when an exception passes through.
void TFormMain::RunDriver(bool synthetic) {
    auto& s = decoderState();
    if (!synthetic) WriteLog("Msg", shell::kLogEntry, "TFormMain.DecodeInFile");
    SetStatusText("");
    BusyScope busy(*this);
    Hourglass hourglass;
    ProcessMessages();

    MemoryStream decodedPayload;
    // Clear sets this flag and does not take it back, so without this line the first decode after
    // a Clear would begin with a stop already requested.
    s.AbortDecoding = false;
    // What an earlier decode left must not be reported as this one's.
    s.ErrorRoutine.clear();
    SetProgressBar();
    // Locals are destroyed in reverse order, so this one goes first: the progress bar and status
    // text are reset, and events processed, while the busy scope and the wait cursor are still in
    // force.
    struct Closing {
        TFormMain& form;
        ~Closing() {
            form.ResetProgressBar();
            form.SetStatusText("");
            form.ProcessMessages();
        }
    } closing{*this};

    SetStatusText(Text(MessageTable::Info, kInfoDecoding));
    ProcessMessages();
    shell::ShowPages(*this, {shell::kPageLog});
    shell::HidePages(*this, {0, 1, 2, 3});
    ClearMessageLog();
    if (!synthetic && settings_.DebugScanImageAuto)
        platform::SaveBmp(imageDecoder_, settings_.XSLDirPath / "ImageAfterScanning.bmp");
    ScriviLog(Text(MessageTable::Info, kInfoDecoding), false);
    ProcessMessages();
    SetProgress(25);
    ProcessMessages();

    uint16_t customerCode = 0;
    uint8_t applicationCode = 0;
    bool decoded = false;
    // The two decoders report in opposite ways: the synthetic one returns 1 for failure, while for
    // DecodeVexel 0 is the failure and 1 counts as success. Both are turned into the same flag
    // here. Only the synthetic call has its exceptions caught; those of DecodeVexel leave
    // RunDriver.
    if (synthetic) {
        try {
            decoded = decoding::DecodeVexel_SynteticImg(customerCode, applicationCode,
                                                        decodedPayload, imageDecoder_) != 1;
        } catch (const std::exception& e) {
            MessageBox(BoxIcon::Error,
                       ClassName(e) + " error raised, with message : " + std::string(e.what()));
            // The box has told the user; the decode ends here without a second message.
            return;
        }
    } else {
        decoded = decoding::DecodeVexel(customerCode, applicationCode, decodedPayload,
                                        imageDecoder_) != 0;
    }
    // Stopped by Clear or by closing the window: what came out is dropped without a message.
    if (clearRequested_ || closeRequested_) return;
    if (!decoded) {
        FailureRoad(synthetic);
        return;
    }

    SaveScanImage(imageDecoder_);
    // Ticks the decoding line that was added unticked before the decoder ran, so a failed decode
    // never shows it as done.
    TickLastLogLine();
    infoCli_ = customerCode;
    codApp_ = applicationCode;

    // A stamp that is one part of a larger payload goes through the collection first. The check
    // after the join tests MultiKarvo and not the join's result, so the decode goes on only once
    // that flag is false.
    if (s.MultiKarvo) {
        const int joined = decoding::AssembleMultiKarvo(customerCode, applicationCode, decodedPayload);
        if (joined == decoding::kKarviComplete) {
            // For a joined payload, bit 0 of the part header's flags tells whether it is
            // compressed: flags of 5 give true, flags of 4 give false. This must be set before the
            // decompression test below reads SwCom.
            s.SwCom = (s.KarvoPartHeader.Flags & 1) != 0;
            if (synthetic) s.MultiKarvo = false;
        } else if (joined == decoding::kKarviRefused) {
            ResetDecoder();
            decoding::ResetMultiKarvo();
            return;
        }
        // Parts still missing: this one stays in the collection, nothing is handed over.
        if (s.MultiKarvo) return;
    }

    decodedPayload.Position = 0;
    bool decompressed = false;
    // Either sign is enough to decompress. Decompress replaces the bytes but leaves Position
    // alone, so it is moved to the new end here, whereas a payload that was not compressed is
    // handed over at position 0. When Decompress returns false the user has already been told.
    if (s.SwCom || s.HeaderType == 1) {
        if (!Decompress(decodedPayload.Bytes, synthetic)) return;
        decodedPayload.Position = decodedPayload.Size();
        decompressed = true;
    }

    SetStatusText(Text(MessageTable::Info, kInfoCheckingStructure));
    ProcessMessages();
    const std::string decodedLine = Text(MessageTable::Info, kInfoDecoded);
    if (synthetic) {
        ScriviLog(Text(MessageTable::Info, kInfoCheckingStructure), true);
        // For application 5 and customer 12 this line ends in "App: 5 Cli: 12"; the scanned road
        // below writes just "5 12", with the application first in both.
        ScriviLog(decodedLine + " App: " + std::to_string(s.ApplicationCode) +
                      " Cli: " + std::to_string(s.CustomerCode),
                  false);
    } else {
        ScriviLog(Text(MessageTable::Info, kInfoCheckingStructure), true);
        ProcessMessages();
        ScriviLog(decodedLine + " " + std::to_string(s.ApplicationCode) + " " +
                      std::to_string(s.CustomerCode),
                  false);
    }
    ProcessMessages();
    SetProgress(75);
    ProcessMessages();
    // The hand-over runs inside the guards, so the window stays busy, with the wait cursor, until
    // the payload handler returns.
    HandOver(decodedPayload, decompressed);
}

// The reasons of a failed decode as the user sees them.
void TFormMain::FailureRoad(bool synthetic) {
    auto& s = decoderState();
    SaveScanImage(imageDecoder_);
    const std::string& reason = s.LastError;
    // These two reasons must match in full. The synthetic road throws the text for its caller to
    // deal with, while the scanned road shows it in a box and empties the log.
    if (reason == kUnknownCodeType || reason == kUnknownHeaderType) {
        const std::string text = Text(MessageTable::Errors, kErrorCodeType) +
                                 ": HT = " + std::to_string(s.HeaderType) +
                                 ", CT = " + std::to_string(s.CodeType);
        if (synthetic) throw std::runtime_error(text);
        MessageBox(BoxIcon::Warning, text);
        ClearMessageLog();
        ProcessMessages();
        return;
    }
    // Only the start of the reason has to match, and whatever follows it is kept: a reason ending
    // in "errato: 3" is shown as the table's text followed by ": 3".
    if (!synthetic && reason.compare(0, kWrongSampling.size(), kWrongSampling) == 0 &&
        reason.size() >= kWrongSampling.size()) {
        MessageBox(BoxIcon::Warning,
                   Text(MessageTable::Errors, kErrorSampling) + reason.substr(kWrongSampling.size()));
        ClearMessageLog();
        ProcessMessages();
        return;
    }
    throw std::runtime_error(Text(MessageTable::Errors, kErrorDecoding) + " : " + s.ErrorRoutine +
                             ", " + reason);
}

// Unpacks the payload in place. On failure it shows the reason, empties the log and returns false
// with the payload unchanged.
bool TFormMain::Decompress(std::vector<uint8_t>& payload, bool) {
    const std::string& line = Text(MessageTable::Info, kInfoDecompressing);
    SetStatusText(line);
    ProcessMessages();
    ScriviLog(line, false);
    ProcessMessages();
    auto failed = [this](const std::string& text) {
        MessageBox(BoxIcon::Error, text);
        ClearMessageLog();
        ProcessMessages();
        return false;
    };
    // The library takes the length as an int, and a larger size would turn into a wrong, possibly
    // negative, number in the cast below.
    if (payload.size() > static_cast<size_t>(INT32_MAX))
        return failed(Text(MessageTable::Errors, kErrorDecompress));
    const int n = static_cast<int>(payload.size());
    // The for_overwrite form skips zeroing 100 million bytes on every call. The buffer therefore
    // holds undefined content beyond outputLength and must not be read there.
    auto output = std::make_unique_for_overwrite<uint8_t[]>(kUncompressCapacity);
    int outputLength = 0;
    const int code = autoUncompress(payload.data(), n, output.get(), kUncompressCapacity, &outputLength);
    // The length is checked even when the code is 0, because it sets the range copied into the
    // payload.
    if (code != 0 || outputLength < 0 || outputLength > kUncompressCapacity)
        return failed(Text(MessageTable::Errors, kErrorDecompress) + " " + std::to_string(code));
    // The collected parts are dropped only after a successful unpacking; a failure returns before
    // this point and leaves them.
    decoding::ResetMultiKarvo();
    payload.assign(output.get(), output.get() + outputLength);
    output.reset();
    SetProgress(50);
    ProcessMessages();
    // Ticks whatever line is last in the log, so nothing may be logged between the decompressing
    // line and here.
    TickLastLogLine();
    return true;
}

void TFormMain::ResetDecoder() {
    auto& s = decoderState();
    WriteLog("Msg", shell::kLogEntry,
             "Reset Decoder :  DecodeVexel " + exeVersion_ + "  LibVexelDec.dll " +
                 decoderLibVersion_);
    shell::DeleteFiles({settings_.P7mFileDirectory, settings_.XSLDirPath, settings_.CertDirPath,
                        programFolder_},
                       filesToDelete_);
    s.SyntheticImage = false;
    // The part-count message switch belongs to one acquisition.
    s.SuppressKarviMessage = false;
    shell::ShowPages(*this, {shell::kPagePreview});
    shell::HidePages(*this, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ViewPdfDocument(nullptr);
    // The members are tested directly because the accessors would build a view that was never
    // shown, just to empty it.
    if (htmlViewer1_) htmlViewer1_->clear();
    if (richEdit1_) richEdit1_->clear();
    ClearMessageLog();
    ClearCertificateTree();
    if (webBrowserMain_) LoadWebPage(webBrowserMain_, QUrl("about:blank"));
    SetPrintEnabled(false);
    // Restores the log tab's usual caption, which SetPageCaption can have replaced.
    tabBar_->setTabText(shell::kPageLog, Q(logTabCaption_));
    SetSaveControlsEnabled(false);
    ResetProgressBar();
    LB_CodCli_Form->hide();
    LB_CodApp_Form->hide();
}

void TFormMain::ClearImages() {
    SetDecoderImage({});
    imageDecoderPreview_ = {};
    Image_Decoder_Preview->SetPicture({});
    Image_Decoder->hide();
}

// The busy test must come before RunCommand, which refuses commands while the window is busy and
// would leave the running decode without its stop request.
void TFormMain::SpeedButtonClearClick() {
    WriteLog("Msg", shell::kLogEmptyLine, "");
    WriteLog("Msg", shell::kLogEntry, "SpeedButtonClearClick");
    auto& s = decoderState();
    s.AbortDecoding = true;
    decodePending_ = false;
    // During a decode Clear only stops it: what the decode uses stays until it has returned,
    // and the rest of Clear follows then.
    if (busy_) {
        clearRequested_ = true;
        return;
    }
    RunCommand("SpeedButtonClearClick", [this] { ClearAll(); });
}

void TFormMain::ClearAll() {
    // If this stayed set, RunDriver would take the next decode for a stopped one and silently drop
    // its result.
    clearRequested_ = false;
    selectionRect_ = QRect();
    // The empty crop is written to the settings file too, so the old selection is not read back at
    // a later start.
    settings_.savedCrop = {};
    shell::WriteSavedCrop(settingsFile_, settings_.savedCrop);
    ClearImages();
    SetStatusText("");
    ClearMessageLog();
    ClearCertificateTree();
    ResetDecoder();
    // ResetDecoder leaves the collected parts alone, since it also runs before each acquisition
    // and the parts of one payload arrive over several. Clear has to drop them itself.
    decoding::ResetMultiKarvo();
    repaint();
}

}  // namespace vexel::ui

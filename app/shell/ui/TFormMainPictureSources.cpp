// Picture sources: the load command, the clipboard, dropped files and the file named on the
// command line. Pictures are read through the program's own image files layer, PDF files
// through the PDF layer (their stamp pictures searched and decoded), and documents handed to
// the payload's file readers. A dropped or pasted picture is treated exactly like a loaded one.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTabBar>

#include <vector>

#include "DecVexel.h"
#include "FilesFromDisk.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PayloadArchive.h"
#include "PayloadContext.h"
#include "PayloadSession.h"
#include "PictureImage.h"
#include "PictureSourceKinds.h"
#include "PictureView.h"
#include "ScanImageLog.h"
#include "TFormMain.h"
#include "UiText.h"
#include "vexel/bitmap/ImageFiles.h"
#include "vexel/pdf/PdfImages.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using decoding::decoderState;
using shell::MessageTable;
using shell::WriteLog;

namespace {

constexpr int kErrorInvalidFileType = 14;
constexpr int kErrorNoStampInPdf = 17;
constexpr int kErrorPdfNotOpened = 24;
constexpr int kWarningClipboard = 3;
constexpr int kInfoDecoding = 3;

// The smallest picture worth decoding: below it no tag can be found.
constexpr int kMinStampWidth = 402;
constexpr int kMinStampHeight = 25;

bool LargeEnough(const platform::Bitmap& picture) {
    return picture.Width() >= kMinStampWidth && picture.Height() >= kMinStampHeight;
}

// The load dialog's filter, label and patterns in pairs (the dialog shows the patterns).
constexpr const char* kLoadFilter =
    "All Images|*.gif;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.png;*.pdf"
    "|GIF Image File|*.gif|JPEG Image File|*.jpg;*.jpeg|Bitmap Image File|*.bmp"
    "|PNG Image File|*.png|TIF Image File|*.tif;*.tiff|P7m file|*.p7m|XML File|*.xml"
    "|QUBS File|*.qubs|PDF File|*.pdf";

class Hourglass {
  public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// The picture as the decode drivers take it: the four-byte layout.
platform::Bitmap AsDecoderPicture(platform::Bitmap picture) {
    if (picture.Format() != platform::PixelFormat::Bgra32) picture.Convert(platform::PixelFormat::Bgra32);
    return picture;
}

void SaveScanImage(const platform::Bitmap& picture) {
    if (picture.Empty()) return;
    const platform::Bitmap rgb = picture.Converted(platform::PixelFormat::Rgb24);
    shell::SaveScanImageToLogDir({rgb.Pixels(), rgb.Width(), rgb.Height(), 3});
}

}  // namespace

// Documents and payload archives go to the payload's file readers, with the session the
// decode hand-over uses.
void TFormMain::OpenDocumentFile(const fs::path& file) {
    payload::PayloadContext& context = PayloadSession(*this);
    context.FilesToDelete = std::move(filesToDelete_);
    struct GiveBack {
        std::vector<std::string>& to;
        std::vector<std::string>& from;
        ~GiveBack() { to = std::move(from); }
    } giveBack{filesToDelete_, context.FilesToDelete};
    struct KeepDocument {
        std::string& to;
        const std::string& from;
        ~KeepDocument() {
            if (!from.empty()) to = from;
        }
    } keepDocument{currentDocFile_, context.CurrentDocFile};
    if (KindOfFile(file, FileOrigin::CommandLine) == FileKind::Archive)
        payload::ParserFile2DQUBSZip(context, file);
    else
        payload::OpenDocumentFile(context, file);
}

// One embedded picture into Image_Decoder; false when it is not one the decoder can take.
bool TFormMain::TakePdfImage(const platform::PdfImages& pdf, int id) {
    platform::PdfImage image = pdf.Extract(id);
    if (!image.note.empty()) WriteLog("Msg", shell::kLogDetail, "PDF: " + image.note);
    if (image.type == platform::PdfImageType::Unsupported) return false;
    SetDecoderImage(AsDecoderPicture(std::move(image.picture)));
    return true;
}

// The stamp pictures of a PDF: true when one waits in Image_Decoder for the caller to decode
// (the earlier ones of a stamp spread over several pictures are decoded here).
bool TFormMain::ReadPdfAndDecode(const fs::path& file) {
    auto& s = decoderState();
    s.SuppressKarviMessage = false;
    ProcessMessages();
    SetStatusText(Text(MessageTable::Info, kInfoDecoding));
    ProcessMessages();
    std::optional<platform::PdfImages> pdf;
    try {
        pdf.emplace(platform::PdfImages::Open(file));
    } catch (const platform::PdfError& e) {
        WriteLog("Msg", shell::kLogDetail, std::string("PDF not read: ") + e.what());
        SetStatusText("");
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorPdfNotOpened);
        return false;
    }
    if (pdf->ImageIds().empty() || !pdf->ExtractionAllowed()) {
        if (!pdf->ExtractionAllowed()) WriteLog("Msg", shell::kLogDetail, "PDF: extraction not permitted");
        SetStatusText("");
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorNoStampInPdf);
        ProcessMessages();
        return false;
    }
    std::vector<int> candidates;
    for (int id : pdf->ImageIds()) {
        ProcessMessages();
        if (!TakePdfImage(*pdf, id)) continue;
        if (imageDecoder_.Width() > kMinStampWidth - 1 && imageDecoder_.Height() > kMinStampHeight - 1 &&
            decoding::CheckTagImg(imageDecoder_) == 0) {
            candidates.push_back(id);
        }
    }
    if (candidates.empty()) {
        SetDecoderImage({});
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorNoStampInPdf);
        SetStatusText("");
        ProcessMessages();
        return false;
    }
    if (candidates.size() > 1) {
        // One document spread over several stamps: the part-count message stays silent while
        // the PDF's own parts are gathered.
        s.SuppressKarviMessage = true;
        for (size_t i = 0; i + 1 < candidates.size(); ++i) {
            if (!TakePdfImage(*pdf, candidates[i])) continue;
            s.SyntheticImage = decoding::CheckSynteticImg(imageDecoder_);
            if (s.SyntheticImage) {
                DecodeInFileSynteticImg();
            } else {
                s.AutomaticSearch = settings_.AutomaticSearch;
                DecodeInFile();
            }
        }
    }
    return TakePdfImage(*pdf, candidates.back());
}

// One file into Image_Decoder: true when a picture now waits to be decoded.
bool TFormMain::ReadFileAndDecode(const fs::path& file) {
    WriteLog("Msg", shell::kLogEntry, "Acquisizione da file. File name : " + file.filename().string());
    switch (KindOfFile(file, FileOrigin::Loaded)) {
        case FileKind::Picture:
            ProcessMessages();
            SetDecoderImage(AsDecoderPicture(platform::LoadImageFile(file)));
            return true;
        case FileKind::Pdf:
            return ReadPdfAndDecode(file);
        case FileKind::Document:
        case FileKind::Archive:
            OpenDocumentFile(file);
            return false;
        case FileKind::Unknown:
            break;
    }
    ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorInvalidFileType);
    return false;
}

void TFormMain::SpeedButtonLoadImageClick() {
    RunCommand("SpeedButtonLoadImageClick", [this] {
        struct Closing {
            TFormMain& form;
            ~Closing() { form.Image_Decoder->hide(); form.Image_Decoder->repaint(); }
        } closing{*this};
        ResetDecoder();
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonLoadImageClick");
        tabBar_->setTabText(shell::kPageLog, Q(logTabCaption_));
        shell::FileDialogRequest request;
        request.title = settings_.Lang == "IT" ? "Apri..." : "Open...";
        request.filter = kLoadFilter;
        request.defaultExt = "*.jpg";
        ProcessMessages();
        const auto chosen = AskOpenFileName(request);
        if (!chosen) return;
        Hourglass hourglass;
        if (ReadFileAndDecode(*chosen)) IniziaDecodifica();
    }, true);
}

void TFormMain::SpeedButtonLoadClipboardClick() {
    RunCommand("TFormMain.SpeedButtonLoadClipboardClick", [this] {
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "TFormMain.SpeedButtonLoadClipboardClick");
        tabBar_->setTabText(shell::kPageLog, Q(logTabCaption_));
        ResetDecoder();
        WriteLog("Msg", shell::kLogEntry, "Acquisizione File da ClipBoard");
        ProcessMessages();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const QImage image = QApplication::clipboard()->image();
        if (!mime || image.isNull()) {
            ShowTableMessage(shell::BoxIcon::Warning, MessageTable::Warnings, kWarningClipboard);
            return;
        }
        SetDecoderImage(AsDecoderPicture(FromQImage(image)));
        Image_Decoder->repaint();
        if (!LargeEnough(imageDecoder_)) {
            // A second try with the clipboard's device-independent bitmap, when it has one.
            if (!mime->hasFormat("image/bmp")) return;
            const QByteArray bmp = mime->data("image/bmp");
            const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(bmp.constData()),
                                                 static_cast<size_t>(bmp.size()));
            SetDecoderImage(AsDecoderPicture(platform::DecodeImage(bytes, platform::ImageFileType::Bmp)));
            Image_Decoder->repaint();
            if (!LargeEnough(imageDecoder_)) {
                ShowTableMessage(shell::BoxIcon::Warning, MessageTable::Warnings, kWarningClipboard);
                return;
            }
        }
        SaveScanImage(imageDecoder_);
        IniziaDecodifica();
    }, true);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    std::vector<fs::path> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(P(url.toLocalFile()));
    event->acceptProposedAction();
    DropFiles(files);
}

// The dropped files in the order given; only the last picture read is decoded.
void TFormMain::DropFiles(const std::vector<fs::path>& files) {
    RunCommand("WMDropFiles", [this, &files] {
        struct Closing {
            TFormMain& form;
            ~Closing() { form.Image_Decoder->hide(); form.Image_Decoder->repaint(); }
        } closing{*this};
        if (files.empty()) return;
        Hourglass hourglass;
        for (const fs::path& file : files)
            if (!ReadFileAndDecode(file)) return;
        IniziaDecodifica();
    }, true);
}

// The first program argument, before the window is first shown.
void TFormMain::OpenCommandLineFile(const std::string& argument) {
    RunCommand("CommandLine", [this, &argument] {
        const fs::path file = argument;
        std::error_code ec;
        switch (KindOfFile(file, FileOrigin::CommandLine)) {
            case FileKind::Picture: {
                ProcessMessages();
                if (!fs::is_regular_file(file, ec)) return;
                SetDecoderImage(AsDecoderPicture(platform::LoadImageFile(file)));
                auto& s = decoderState();
                s.SyntheticImage = decoding::CheckSynteticImg(imageDecoder_);
                if (s.SyntheticImage)
                    DecodeInFileSynteticImg();
                else
                    DecodeInFile();
                return;
            }
            case FileKind::Document:
            case FileKind::Archive:
                if (fs::is_regular_file(file, ec)) OpenDocumentFile(file);
                return;
            case FileKind::Pdf:
            case FileKind::Unknown:
                break;
        }
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorInvalidFileType);
    }, true);
}

}  // namespace vexel::ui

// Picture sources: the load command, the clipboard, dropped files and the file named on the
// command line. Pictures are read through the program's own image files layer and decoded.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTabBar>
#include <algorithm>
#include <cctype>

#include "DecVexel.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PictureImage.h"
#include "TFormMain.h"
#include "UiText.h"
#include "vexel/bitmap/ImageFiles.h"

namespace vexel::ui {
namespace fs = std::filesystem;
using shell::MessageTable;
using shell::WriteLog;

namespace {

constexpr int kErrorInvalidFileType = 14;
constexpr int kWarningClipboard = 3;

std::string LowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool IsPictureExtension(const std::string& ext) {
    static const char* const kPictures[] = {".bmp", ".jpg", ".jpeg", ".png", ".tif", ".tiff", ".gif"};
    return std::any_of(std::begin(kPictures), std::end(kPictures),
                       [&](const char* known) { return ext == known; });
}

}  // namespace

// One file into Image_Decoder: true when a picture now waits to be decoded.
bool TFormMain::ReadFileAndDecode(const fs::path& file) {
    WriteLog("Msg", shell::kLogEntry,
             "Acquisizione da file. File name : " + file.filename().string());
    const std::string ext = LowerExtension(file);
    if (!IsPictureExtension(ext)) {
        ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorInvalidFileType);
        return false;
    }
    ProcessMessages();
    SetDecoderImage(platform::LoadImageFile(file));
    return true;
}

void TFormMain::SpeedButtonLoadImageClick() {
    RunCommand("SpeedButtonLoadImageClick", [this] {
        ResetDecoder();
        WriteLog("Msg", shell::kLogEmptyLine, "");
        WriteLog("Msg", shell::kLogEntry, "SpeedButtonLoadImageClick");
        tabBar_->setTabText(shell::kPageLog, Q(logTabCaption_));
        shell::FileDialogRequest request;
        request.title = settings_.Lang == "IT" ? "Apri..." : "Open...";
        request.filter =
            "All Images (*.gif, *.jpg, *.bmp, *.tif, *.tiff, *.png)|*.gif;*.jpg;*.jpeg;*.bmp;*.tif;"
            "*.tiff;*.png";
        request.defaultExt = "*.jpg";
        ProcessMessages();
        const auto chosen = AskOpenFileName(request);
        if (!chosen) return;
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
        const QImage image = QApplication::clipboard()->image();
        if (image.isNull() || image.width() < 402 || image.height() < 25) {
            ShowTableMessage(shell::BoxIcon::Warning, MessageTable::Warnings, kWarningClipboard);
            return;
        }
        SetDecoderImage(FromQImage(image));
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

void TFormMain::DropFiles(const std::vector<fs::path>& files) {
    RunCommand("WMDropFiles", [this, &files] {
        decoding::decoderState().SuppressKarviMessage = false;
        if (files.empty()) return;
        for (const fs::path& file : files)
            if (!ReadFileAndDecode(file)) return;
        IniziaDecodifica();
    }, true);
}

// The first program argument, before the window is first shown.
void TFormMain::OpenCommandLineFile(const std::string& argument) {
    RunCommand("CommandLine", [this, &argument] {
        const fs::path file = argument;
        const std::string ext = LowerExtension(file);
        if (!IsPictureExtension(ext)) {
            ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, kErrorInvalidFileType);
            return;
        }
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return;
        ProcessMessages();
        SetDecoderImage(platform::LoadImageFile(file));
        auto& s = decoding::decoderState();
        s.SyntheticImage = decoding::CheckSynteticImg(imageDecoder_);
        if (s.SyntheticImage)
            DecodeInFileSynteticImg();
        else
            DecodeInFile();
    }, true);
}

}  // namespace vexel::ui

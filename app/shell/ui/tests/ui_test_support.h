// A main window for one test: its own program folder with a settings file that puts the work,
// log, debug, certificate and envelope folders inside it, and boxes and dialogs recorded
// instead of shown.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DecMultiKarvo.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "TFormMain.h"
#include "scratch_folder.h"

namespace vexel::ui::testing {

struct RecordedBox {
    shell::BoxIcon icon;
    std::string text;
};

inline std::filesystem::path SampleFile(const std::string& name) {
    return std::filesystem::path(VEXEL_SAMPLES_DIR) / name;
}

// The picture as ImageMagick writes it in the format of target's extension (the command line
// reads .bmp, .jpg and .tif only).
inline std::filesystem::path ConvertedPicture(const std::filesystem::path& source,
                                              const std::filesystem::path& target) {
    const std::string command = "convert '" + source.string() + "' '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return target;
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The SHA-256 of bytes, lower-case hexadecimal.
inline std::string Sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The SHA-256 of the payload a sample stamp carries, from its JSON sidecar.
inline std::string ExpectedPayloadSha(const std::string& sample) {
    const std::string json = ReadWholeFile(SampleFile(sample + ".json"));
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    return doc.object()["payload"].toObject()["source_sha256"].toString().toStdString();
}

// The program folder of a test run, with its settings file.
class TestProgramFolder {
  public:
    // extraSettings: further lines of the [Application] section.
    // workFolder: in place of xsl/ inside the folder.
    explicit TestProgramFolder(const std::string& extraSettings = "Language=english.lng\n",
                               const std::filesystem::path& workFolder = {}) {
        const auto& p = scratch_.path();
        // The log of this test from the first line on, also for what runs before the window.
        shell::SetLogPath(p / "Log");
        shell::InitLog();
        std::ofstream ini(SettingsFile());
        ini << "[Application]\n" << extraSettings << "[Tag]\n"
            << "XSLDirPath=" << (workFolder.empty() ? p / "xsl" : workFolder).string() << "\n"
            << "CertDirPath=" << (p / "certificati").string() << "\n"
            << "LogPathDir=" << (p / "Log").string() << "\n"
            << "TestPathDir=" << (p / "Test").string() << "\n"
            << "P7mFileDirectory=" << (p / "p7m").string() << "/\n";
        std::filesystem::create_directories(p / "p7m");
        std::filesystem::create_directories(p / "certificati");
    }
    const std::filesystem::path& Path() const { return scratch_.path(); }
    std::filesystem::path SettingsFile() const { return scratch_.path() / "DecoderVexel.ini"; }
    std::filesystem::path WorkFolder() const { return scratch_.path() / "xsl"; }
    std::string Log() const { return ReadWholeFile(scratch_.path() / "Log" / "LOG.LOG"); }

  private:
    platform::testing::ScratchFolder scratch_;
};

// The window with its boxes recorded and every dialog cancelled.
struct TestWindow {
    explicit TestWindow(const TestProgramFolder& folder, std::vector<std::string> arguments = {},
                        bool listScannersAfterFirstPaint = false) {
        decoding::ResetDecoderState();
        decoding::ResetMultiKarvo();
        TFormMain::StartOptions options;
        options.programFolder = folder.Path();
        options.settingsFile = folder.SettingsFile();
        options.arguments = std::move(arguments);
        options.listScannersAfterFirstPaint = listScannersAfterFirstPaint;
        form = std::make_unique<TFormMain>(std::move(options));
        form->seams.box = [this](shell::BoxIcon icon, std::string_view text, shell::BoxButtons,
                                 shell::BoxAnswer answer) {
            boxes.push_back({icon, std::string(text)});
            return answer;
        };
        form->seams.openFile = [this](const shell::FileDialogRequest& r) {
            openRequests.push_back(r);
            return std::optional<std::filesystem::path>();
        };
        form->seams.styleSheet = [this](const shell::StyleSheetDialogRequest& r) {
            ++styleSheetAsked;
            return shell::StyleSheetDialogResult{false, r.address, {}};
        };
        form->seams.document = [](const shell::DocumentDialogRequest& r) {
            return shell::DocumentDialogResult{false, r.address, r.folder, r.askFolder};
        };
        form->seams.aboutShown = [this] { ++aboutShown; };
        form->seams.handOver = [this](const decoding::MemoryStream& payload) {
            handedOver.emplace_back(payload.Bytes.begin(), payload.Bytes.end());
        };
    }
    ~TestWindow() {
        if (form) form->close();
        form.reset();
        // Windows of the start (the splash) go with the window that made them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "AboutBoxSplash") w->close();
        QApplication::processEvents();
    }
    // The window's start, and the scanner list it makes on a thread of its own, so that a test
    // sees the window as the list leaves it (the warning of a machine without scanners queued
    // for the first showing, as it comes when the list is ready before the window shows).
    bool Create() {
        const bool created = form->FormCreate();
        if (!created) return false;
        for (int i = 0; i < 3000 && !form->ScannersListed(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!form->ScannersListed()) QThread::msleep(5);
        }
        return form->ScannersListed();
    }
    TFormMain& operator*() { return *form; }
    TFormMain* operator->() { return form.get(); }

    std::unique_ptr<TFormMain> form;
    std::vector<RecordedBox> boxes;
    std::vector<shell::FileDialogRequest> openRequests;
    std::vector<std::string> handedOver;
    int aboutShown = 0;
    int styleSheetAsked = 0;
};

}  // namespace vexel::ui::testing

#include "ProgramEntry.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "GlobalDefinitions.h"
#include "SafeWebPage.h"
#include "ScannerListing.h"
#include "SignalClose.h"
#include "SystemRoutines.h"
#include "TFormMain.h"
#include "UiText.h"
#include "vexel/system/InstanceLock.h"

namespace vexel::ui {

namespace {
constexpr const char* kProgramName = "DecoderVexel";
constexpr const char* kInstanceLockName = "DecoderVexelClient";
}  // namespace

std::string InstanceWarningText(std::string_view languageName) {
    if (languageName == "Italiano (Italia)")
        return "Attenzione! E'già attiva un'istanza del DecoderVexel.";
    return "Warning! There is already an active instance of DecoderVexel.";
}

namespace {

int RunWindow(int argc, char** argv, const std::function<void(TFormMain&)>& beforeLoop) {
    // The decoder state's start-up values.
    decoding::decoderState();
    shell::CreateInstanceMutex(kProgramName);
    std::optional<platform::InstanceLock> instance;
    bool lockFailed = false;
    try {
        instance = platform::InstanceLock::TryAcquire(kInstanceLockName);
    } catch (const std::exception&) {
        lockFailed = true;
    }

    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProgramName);
    QApplication::setQuitOnLastWindowClosed(false);

    if (!instance || lockFailed) {
        const std::string text = InstanceWarningText(shell::CurrentLanguageName());
        std::fprintf(stderr, "%s\n", text.c_str());
        QMessageBox::warning(nullptr, kProgramName, Q(text));
        return 1;
    }

    TFormMain::StartOptions options;
    options.listScannersAfterFirstPaint = true;
    // Named against the folder the program was started in: the clean-up of the start changes
    // the current folder to the work folder.
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], ec);
        options.arguments.push_back(ec ? std::string(argv[i]) : absolute.string());
    }
    TFormMain form(std::move(options));
    QObject::connect(&form, &TFormMain::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    SignalClose closeOnSignal([&form] { form.RequestClose(); });
    if (!form.FormCreate()) return 1;
    if (form.CloseRequested()) {
        // Told to end while starting: the clean-up of the close, and no window.
        form.close();
        return 0;
    }
    form.show();
    if (beforeLoop) beforeLoop(form);
    return app.exec();
}

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void(TFormMain&)>& beforeLoop) {
    const int code = RunWindow(argc, argv, beforeLoop);
    if (ScannerListingRunning()) {
        // A scanner backend is still answering the list of the start (a network scanner that
        // does not reply): the window is closed and cleaned up, and the program does not wait.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace vexel::ui

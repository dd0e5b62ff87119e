/*
 * Forwards web view work to an engine module loaded at run time, and limits what a plain rich-text
 * browser may fetch. Making, loading and printing a view all go through one module object, which
 * the first such call obtains and later calls reuse. PrepareWebEngine touches only process-wide
 * settings and does not load the module.
 */
#include "SafeWebPage.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLibrary>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "UiText.h"
#include "webengine/WebEngineModule.h"
#include "vexel/system/ProgramInfo.h"

namespace vexel::ui {
namespace fs = std::filesystem;

namespace {

// The module beside the executable, else where the build put it.
const WebEngineModule& Module() {
    // Set once on success. If the lambda throws, the static stays uninitialised and the next call
    // tries both places again. The QLibrary object may go out of scope, because its destructor
    // does not unload the library.
    static const WebEngineModule* module = [] {
        QString error;
        for (const fs::path& candidate :
             {platform::ProgramFolder() / kWebEngineModuleFile, fs::path(VEXEL_WEBENGINE_MODULE)}) {
            QLibrary library(QP(candidate));
            if (!library.load()) {
                error = library.errorString();
                continue;
            }
            auto entry = reinterpret_cast<WebEngineModuleEntry>(library.resolve(kWebEngineModuleEntry));
            if (entry) return entry();
            error = library.errorString();
        }
        throw std::runtime_error("The document viewer cannot be started: " + U(error));
    }();
    return *module;
}

}  // namespace

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

QWidget* MakeSafeWebView(QWidget* parent, const fs::path& workFolder, const char* objectName) {
    return Module().makeView(parent, QP(workFolder), objectName);
}

void LoadWebPage(QWidget* view, const QUrl& url) { Module().load(view, url); }

bool PrintWebPage(QWidget* view, QPrinter& printer) { return Module().print(view, &printer); }

LocalTextBrowser::LocalTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalTextBrowser::loadResource(int type, const QUrl& name) {
    const QString scheme = name.scheme().toLower();
    // A relative name has no scheme and passes; a scheme other than file or data yields an empty
    // QVariant.
    if (!scheme.isEmpty() && scheme != "file" && scheme != "data") return {};
    return QTextBrowser::loadResource(type, name);
}

}  // namespace vexel::ui

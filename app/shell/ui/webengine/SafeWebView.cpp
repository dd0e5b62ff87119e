// The web engine module: locked-down web views for payload pages.
#include <QEventLoop>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <filesystem>

#include "../SafeWebPage.h"
#include "WebEngineModule.h"

namespace vexel::ui {
namespace {
namespace fs = std::filesystem;

// The text goes over as UTF-8 bytes, which a POSIX path keeps unchanged, so accented folder names
// survive.
fs::path PathOf(const QString& text) { return fs::path(text.toUtf8().toStdString()); }

// Applies PageMayLoad to the requests of the whole profile, so images and style sheets that a page
// pulls in are checked too, not just the page address that SafePage sees.
class WorkFolderInterceptor : public QWebEngineUrlRequestInterceptor {
  public:
    WorkFolderInterceptor(fs::path workFolder, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), workFolder_(std::move(workFolder)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!PageMayLoad(info.requestUrl(), workFolder_)) info.block(true);
    }

  private:
    fs::path workFolder_;
};

// Applies the same rule one step earlier, when the page is about to go to another address: a
// refused link leaves the present page standing. Returning null from createWindow means a link
// that asks for a new window gets none.
class SafePage : public QWebEnginePage {
  public:
    SafePage(QWebEngineProfile* profile, fs::path workFolder, QObject* parent)
        : QWebEnginePage(profile, parent), workFolder_(std::move(workFolder)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return PageMayLoad(url, workFolder_);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    fs::path workFolder_;
};

QWidget* MakeView(QWidget* parent, const QString& workFolderText, const char* objectName) {
    const fs::path workFolder = PathOf(workFolderText);
    auto* view = new QWebEngineView(parent);
    view->setObjectName(objectName);
    // Off the record: nothing of a payload page is kept on disk. The profile belongs to the
    // window, made after the window's pages, so it outlives the page that uses it.
    auto* profile = new QWebEngineProfile(parent ? parent->window() : nullptr);
    // The profile does not take ownership of an interceptor, so the parent given here ties its
    // life to the profile. It is set before the page exists, so the first load already passes
    // through it.
    profile->setUrlRequestInterceptor(new WorkFolderInterceptor(workFolder, profile));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    auto* page = new SafePage(profile, workFolder, view);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Stays on so that a page opened from a file can use other files, such as its pictures; which
    // of them may load is still decided by PageMayLoad.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // The view does not own a page set this way; the page goes with the view because it was made
    // as its child.
    view->setPage(page);
    view->setAcceptDrops(false);
    return view;
}

void Load(QWidget* view, const QUrl& url) {
    if (auto* web = qobject_cast<QWebEngineView*>(view)) web->load(url);
}

// The engine prints asynchronously and reports the end by a signal; the local event loop turns
// that into a plain return value. A widget that is no web view, or a null printer, gives false at
// once.
bool Print(QWidget* view, QPrinter* printer) {
    auto* web = qobject_cast<QWebEngineView*>(view);
    if (!web || !printer) return false;
    QEventLoop wait;
    bool printed = false;
    QMetaObject::Connection finished;
    // A printer set to PDF but without a file name takes the other branch, since printToPdf needs
    // a name to write to.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        finished = QObject::connect(web, &QWebEngineView::pdfPrintingFinished, &wait,
                                    [&](const QString&, bool success) {
                                        printed = success;
                                        wait.quit();
                                    });
        web->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    } else {
        finished = QObject::connect(web, &QWebEngineView::printFinished, &wait, [&](bool success) {
            printed = success;
            wait.quit();
        });
        web->print(printer);
    }
    // Events of the application go on being handled during this wait, so other slots can run
    // before Print returns.
    wait.exec();
    QObject::disconnect(finished);
    return printed;
}

// The order must match the fields of WebEngineModule: makeView, load, print.
constexpr WebEngineModule kModule{MakeView, Load, Print};

}  // namespace
}  // namespace vexel::ui

// C linkage keeps the symbol name unmangled, so that it equals kWebEngineModuleEntry, and default
// visibility keeps it exported even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const vexel::ui::WebEngineModule*
VexelWebEngineModule() {
    return &vexel::ui::kModule;
}

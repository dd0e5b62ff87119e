#include "SafeWebPage.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <cstdlib>

#include "UiText.h"

namespace vexel::ui {
namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path relative = target.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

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

}  // namespace

bool PageMayLoad(const QUrl& url, const fs::path& workFolder) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "data") return true;
    if (scheme == "about") return url.path() == "blank";
    if (scheme == "file" || scheme.isEmpty()) {
        const QString local = url.toLocalFile();
        return !local.isEmpty() && Inside(P(local), workFolder);
    }
    return false;
}

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

QWebEngineView* MakeSafeWebView(QWidget* parent, const fs::path& workFolder,
                                const char* objectName) {
    auto* view = new QWebEngineView(parent);
    view->setObjectName(objectName);
    // Off the record: nothing of a payload page is kept on disk. The profile belongs to the
    // window, made after the window's pages, so it outlives the page that uses it.
    auto* profile = new QWebEngineProfile(parent->window());
    profile->setUrlRequestInterceptor(new WorkFolderInterceptor(workFolder, profile));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    auto* page = new SafePage(profile, workFolder, view);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    view->setPage(page);
    view->setAcceptDrops(false);
    return view;
}

LocalTextBrowser::LocalTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalTextBrowser::loadResource(int type, const QUrl& name) {
    const QString scheme = name.scheme().toLower();
    if (!scheme.isEmpty() && scheme != "file" && scheme != "data") return {};
    return QTextBrowser::loadResource(type, name);
}

}  // namespace vexel::ui

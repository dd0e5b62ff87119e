// The web views of the window: payload pages are shown with JavaScript and plugins off and may
// load only files of the work folder and their own inline data; the internal HTML viewer loads
// only local files. The web engine lives in a module of its own, loaded when the first web view
// is made, so that the program starts without it.
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <filesystem>

class QPrinter;
class QWidget;

namespace vexel::ui {

// Whether a page shown from the work folder may load url: files inside the folder (symbolic
// links resolved), inline data and the empty page; nothing else, no remote address.
bool PageMayLoad(const QUrl& url, const std::filesystem::path& workFolder);

// Settings the web engine needs before the application object exists: shared OpenGL contexts,
// and, only when the program runs as root, the engine's sandbox off (it refuses to start as
// root otherwise).
void PrepareWebEngine();

// A web view with the restrictions above, named objectName. Throws std::runtime_error when
// the web engine module cannot be loaded.
QWidget* MakeSafeWebView(QWidget* parent, const std::filesystem::path& workFolder,
                         const char* objectName);

// Loads url into a view made by MakeSafeWebView.
void LoadWebPage(QWidget* view, const QUrl& url);

// Prints the page of such a view on printer, letting the message loop run until it is done.
// True when printed.
bool PrintWebPage(QWidget* view, QPrinter& printer);

// A rich-text browser that follows no link and loads only local files.
class LocalTextBrowser : public QTextBrowser {
    Q_OBJECT

  public:
    explicit LocalTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace vexel::ui

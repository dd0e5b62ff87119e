/*
 * Keeps one window whose web view is built at the first message and reused for later ones, so
 * constructing the window does not load the web engine.
 */
#include "ShowHTMLMsg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "SafeWebPage.h"
#include "UiText.h"

namespace vexel::ui {

TMessaggio::TMessaggio(std::filesystem::path workFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), workFolder_(std::move(workFolder)) {
    setObjectName("Messaggio");
    setWindowTitle("DecoderVexel: Messaggio");
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    hide();
}

void TMessaggio::ShowMsg(std::string_view msgName) {
    if (!viewer_) {
        viewer_ = MakeSafeWebView(this, workFolder_, "HTMLMsgViewer");
        layout()->addWidget(viewer_);
    }
    show();
    const QString target = Q(msgName);
    const QUrl url(target);
    // A one-letter scheme is taken for a drive letter: C:/a.html is loaded as a local file, while
    // a name starting with file: is used as a URL.
    LoadWebPage(viewer_, url.scheme().size() > 1 ? url : QUrl::fromLocalFile(target));
    raise();
}

void TMessaggio::ExitClick() {
    hide();
    close();
}

}  // namespace vexel::ui

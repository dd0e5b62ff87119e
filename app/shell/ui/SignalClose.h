// SIGTERM and SIGINT as a request to close the main window: the handler only writes to a pipe,
// and the message loop runs the request like any other event.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vexel::ui {

class SignalClose : public QObject {
    Q_OBJECT

  public:
    // Installs the handlers; only one instance may exist at a time.
    explicit SignalClose(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalClose() override;

  private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vexel::ui

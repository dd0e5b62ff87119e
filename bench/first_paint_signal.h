// The start benchmark's children: at the first paint of their main window they write one byte
// to the descriptor named by VEXEL_BENCH_READY_FD and close the window.
#pragma once

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

class FirstPaintSignal : public QObject {
  public:
    explicit FirstPaintSignal(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!sent_ && watched == &window_ && event->type() == QEvent::Paint) {
            sent_ = true;
            if (const char* fd = std::getenv("VEXEL_BENCH_READY_FD")) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t n = ::write(std::atoi(fd), &byte, 1);
            }
            QTimer::singleShot(0, &window_, [this] { window_.close(); });
        }
        return false;
    }

  private:
    QWidget& window_;
    bool sent_ = false;
};

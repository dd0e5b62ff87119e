// The smallest Qt Widgets program with one window, reporting its first paint.
#include <QApplication>
#include <QWidget>

#include "first_paint_signal.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    new FirstPaintSignal(window);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    window.show();
    return app.exec();
}

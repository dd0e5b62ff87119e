// The smallest Qt Widgets program with one window that shows a line of text, reporting its
// first paint: the first text of a program reads the font configuration, which the empty
// window never does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "first_paint_signal.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    new QLabel("Manual scan", &window);
    new FirstPaintSignal(window);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    window.show();
    return app.exec();
}

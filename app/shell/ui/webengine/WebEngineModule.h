// The face of the web engine module: the program loads it with the first web view it makes.
#pragma once

#include <QString>
#include <QUrl>

class QPrinter;
class QWidget;

namespace vexel::ui {

struct WebEngineModule {
    // A web view with JavaScript, plugins and remote loads off, loading only files of
    // workFolder and inline data.
    QWidget* (*makeView)(QWidget* parent, const QString& workFolder, const char* objectName);
    void (*load)(QWidget* view, const QUrl& url);
    // Prints the page shown and waits for the end: to a PDF file the engine writes the file
    // itself (text kept as text), to a printer through the printer. True when printed.
    bool (*print)(QWidget* view, QPrinter* printer);
};

using WebEngineModuleEntry = const WebEngineModule* (*)();

inline constexpr const char* kWebEngineModuleFile = "libvexel_webengine.so";
inline constexpr const char* kWebEngineModuleEntry = "VexelWebEngineModule";

}  // namespace vexel::ui

// The face of the printing module (Qt's print support behind it): the program loads it with its
// first print, so that it starts without that library. Each routine shows the print dialog (or
// the replacement the request names) and prints when it is accepted; failures throw
// std::runtime_error with the text to show.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

class QPrinter;
class QTextDocument;
class QWidget;

namespace vexel::ui {

struct PrintRequest {
    QWidget* dialogParent = nullptr;
    QString docName;
    // Replaces the print dialog when set: prepares the printer (output, page range within
    // minPage to maxPage) and tells whether to print.
    std::function<bool(QPrinter&, int minPage, int maxPage)> dialog;
};

struct PrintModule {
    // Hands the printer to print once the dialog is accepted (a web page prints itself).
    void (*printWith)(const PrintRequest& request, const std::function<void(QPrinter&)>& print);
    // Pages 1 to count drawn by render(page, dpi), each unscaled in the middle of the paper.
    void (*printPages)(const PrintRequest& request, int count,
                       const std::function<QImage(int page, int dpi)>& render);
    // The document laid out on the chosen printer's page inside the margins; announce gets the
    // number of pages about to be printed, before they are.
    void (*printDocument)(const PrintRequest& request, const QTextDocument& document,
                          double marginMillimetres, const std::function<void(int pages)>& announce);
};

using PrintModuleEntry = const PrintModule* (*)();

inline constexpr const char* kPrintModuleFile = "libvexel_print.so";
inline constexpr const char* kPrintModuleEntry = "VexelPrintModule";

}  // namespace vexel::ui

// The printing module: the print dialog and the printing of web pages, PDF pages and rich text.
#include "PrintModule.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace vexel::ui {
namespace {

// PDF pages go to the printer as pictures of at most this resolution.
constexpr int kPagePrintDpi = 300;

// Returns false when the user cancels, and the callers then leave without printing. A dialog
// supplied in the request replaces Qt's own. maxPage 0 means the page count is not known yet, so
// no page range is offered.
bool RunDialog(const PrintRequest& request, QPrinter& printer, int minPage, int maxPage) {
    if (request.dialog) return request.dialog(printer, minPage, maxPage);
    QPrintDialog dialog(&printer, request.dialogParent);
    if (maxPage > 0) {
        dialog.setMinMax(minPage, maxPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return dialog.exec() == QDialog::Accepted;
}

// The page as it is, neither enlarged nor reduced, turned when its orientation differs from the
// paper's, in the middle of the paper.
void DrawUnscaledCentred(QPainter& painter, const QRectF& paper, const QImage& page, double pageDpi,
                         double printerDpi) {
    // Converts picture pixels to printer dots so the physical size stays the same: 2480 pixels at
    // 300 dpi on a 1200 dpi printer become 2480 * 1200 / 300 = 9920 dots.
    const QSizeF size(page.width() * printerDpi / pageDpi, page.height() * printerDpi / pageDpi);
    // A square page is excluded because it counts as "not wider than high" and would be turned on
    // landscape paper for no gain.
    const bool turn = (size.width() > size.height()) != (paper.width() > paper.height()) &&
                      size.width() != size.height();
    painter.save();
    // With the origin at the paper's centre, the rotation and the symmetric rectangle below both
    // keep the page centred.
    painter.translate(paper.center());
    if (turn) painter.rotate(90);
    painter.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), page);
    painter.restore();
}

void PrintWith(const PrintRequest& request, const std::function<void(QPrinter&)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.docName);
    if (!RunDialog(request, printer, 0, 0)) return;
    print(printer);
}

// Renders and prints one page at a time. count must be at least 1, as std::clamp needs its low
// bound not above its high one.
void PrintPages(const PrintRequest& request, int count,
                const std::function<QImage(int page, int dpi)>& render) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.docName);
    printer.setFromTo(1, count);
    if (!RunDialog(request, printer, 1, count)) return;
    int from = 1, to = count;
    // fromPage 0 means that no range was set. Of 10 pages, a request for 3 to 20 prints 3 to 10,
    // and 8 to 5 prints page 8 alone.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage(), 1, count);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, from, count);
    }
    // Makes the painter's origin the corner of the paper, matching paperRect below; it has to be
    // set before the painter begins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer could not be started.");
    const int dpi = std::min(printer.resolution(), kPagePrintDpi);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int page = from; page <= to; ++page) {
        // begin has already opened the first page, so a new one is needed only between pages.
        if (page > from) printer.newPage();
        const QImage picture = render(page, dpi);
        if (picture.isNull()) {
            // Ends the painter while the printer is still alive, then reports the page that
            // failed.
            painter.end();
            throw std::runtime_error("Page " + std::to_string(page) + " of the PDF could not be drawn.");
        }
        DrawUnscaledCentred(painter, paper, picture, dpi, printer.resolution());
    }
    painter.end();
}

// The margins are set before the dialog opens, while the layout waits until after it, since the
// choices made there can change the page size. The document passed in stays untouched because a
// clone is laid out.
void PrintDocument(const PrintRequest& request, const QTextDocument& document,
                   double marginMillimetres, const std::function<void(int pages)>& announce) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.docName);
    const double m = marginMillimetres;
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    if (!RunDialog(request, printer, 0, 0)) return;
    // Laid out on the chosen printer's page, inside its margins, before anything is printed.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    const int pages = copy->pageCount();
    int printed = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int last = std::min(printer.toPage() > 0 ? printer.toPage() : pages, pages);
        // With 5 pages, a range of 2 to 9 gives 5 - 2 + 1 = 4; a range starting at 7 would give -1
        // and is raised to 0.
        printed = std::max(0, last - printer.fromPage() + 1);
    }
    announce(printed);
    copy->print(&printer);
}

// Filled by position, so the three functions must stay in the order of PrintModule's members.
const PrintModule kModule{PrintWith, PrintPages, PrintDocument};

}  // namespace
}  // namespace vexel::ui

// C linkage keeps the name unmangled and default visibility exports it, so the function can be
// found by name in the loaded library. The pointer refers to a static object: the caller must not
// delete it or use it after unloading the library.
extern "C" __attribute__((visibility("default"))) const vexel::ui::PrintModule* VexelPrintModule() {
    return &vexel::ui::kModule;
}

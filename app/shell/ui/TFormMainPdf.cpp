// Page 1: a PDF file opened for the viewer, its pages rendered through the PDF layer.
#include <QComboBox>

#include <string>

#include "FileRoutines.h"
#include "LogUtil.h"
#include "PdfPages.h"
#include "TFormMain.h"
#include "vexel/pdf/PdfDocument.h"

namespace vexel::ui {

namespace {

constexpr int kErrorPdfNotOpened = 24;

class DocumentPages : public PdfPages {
  public:
    explicit DocumentPages(platform::PdfDocument document) : document_(std::move(document)) {}
    int PageCount() const override { return document_.PageCount(); }
    QImage RenderPage(int page, int dpi) const override {
        try {
            return document_.RenderPage(page - 1, dpi);
        } catch (const platform::PdfError&) {
            // A page that cannot be drawn (too large, broken) shows empty.
            return {};
        }
    }

  private:
    platform::PdfDocument document_;
};

}  // namespace

void TFormMain::LoadAndViewPDF(const std::filesystem::path& file) {
    ComboBoxPDFZoom()->setCurrentIndex(1);
    ViewPdfDocument(nullptr);
    if (!shell::FileCanBeOpened(file)) return;
    std::unique_ptr<PdfPages> document;
    try {
        document = std::make_unique<DocumentPages>(platform::PdfDocument::Open(file));
    } catch (const platform::PdfError& e) {
        // The reason (a damaged file, or a PDF reader that cannot be started) goes to the log.
        shell::WriteLog("Msg", shell::kLogDetail, std::string("PDF not read: ") + e.what());
        ShowTableMessage(shell::BoxIcon::Error, shell::MessageTable::Errors, kErrorPdfNotOpened);
        return;
    }
    ViewPdfDocument(std::move(document));
}

}  // namespace vexel::ui

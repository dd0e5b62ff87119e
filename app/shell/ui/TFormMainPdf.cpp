// Page 1: opening a PDF file for the viewer.
#include "FileRoutines.h"
#include "PdfPages.h"
#include "TFormMain.h"

#include <QComboBox>

namespace vexel::ui {

namespace {
constexpr int kErrorPdfNotOpened = 24;

// No PDF layer in this build yet: no document can be opened.
std::unique_ptr<PdfPages> OpenPdfPages(const std::filesystem::path&) { return nullptr; }
}  // namespace

void TFormMain::LoadAndViewPDF(const std::filesystem::path& file) {
    ComboBoxPDFZoom->setCurrentIndex(1);
    ViewPdfDocument(nullptr);
    if (!shell::FileCanBeOpened(file)) return;
    std::unique_ptr<PdfPages> document = OpenPdfPages(file);
    if (!document) {
        ShowTableMessage(shell::BoxIcon::Error, shell::MessageTable::Errors, kErrorPdfNotOpened);
        return;
    }
    ViewPdfDocument(std::move(document));
}

}  // namespace vexel::ui

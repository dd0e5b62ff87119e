// The PDF readers as the program sees them: every call goes to the PDF reader module, loaded
// with the first, so that the program starts without poppler and qpdf.
#include <stdexcept>

#include "pdf_module.h"
#include "vexel/system/ProgramModule.h"

namespace vexel::platform {
namespace {

const detail::PdfModule& Module() {
    static const detail::PdfModule* const module = [] {
        try {
            auto entry = reinterpret_cast<detail::PdfModuleEntry>(LoadProgramModule(
                detail::kPdfModuleFile, VEXEL_PDF_MODULE, detail::kPdfModuleEntry, "The PDF reader"));
            return entry();
        } catch (const std::runtime_error& e) {
            throw PdfError(PdfErrorKind::Unreadable, e.what());
        }
    }();
    return *module;
}

}  // namespace

// A library object exists only once the module has made it, so these never load the module.
void detail::PopplerDocumentDelete::operator()(Poppler::Document* document) const noexcept {
    if (document) Module().deletePopplerDocument(document);
}
void detail::QpdfDelete::operator()(QPDF* pdf) const noexcept {
    if (pdf) Module().deleteQpdf(pdf);
}

QByteArray ReadPdfFile(const std::filesystem::path& file, int64_t maxBytes) {
    return Module().readFile(file, maxBytes);
}

PdfDocument PdfDocument::Open(const std::filesystem::path& file, int64_t maxBytes) {
    return Module().openDocument(file, maxBytes);
}
PdfDocument PdfDocument::FromData(QByteArray data) { return Module().documentFromData(std::move(data)); }
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;
int PdfDocument::PageCount() const { return Module().pageCount(*this); }
QSizeF PdfDocument::PageSizePoints(int index) const { return Module().pageSizePoints(*this, index); }
QImage PdfDocument::RenderPage(int index, double dpi) const { return Module().renderPage(*this, index, dpi); }

PdfImages PdfImages::Open(const std::filesystem::path& file, int64_t maxBytes) {
    return Module().openImages(file, maxBytes);
}
PdfImages PdfImages::FromData(QByteArray data) { return Module().imagesFromData(std::move(data)); }
PdfImages::PdfImages(PdfImages&&) noexcept = default;
PdfImages& PdfImages::operator=(PdfImages&&) noexcept = default;
PdfImages::~PdfImages() = default;
PdfImage PdfImages::Extract(int id) const { return Module().extract(*this, id); }

}  // namespace vexel::platform

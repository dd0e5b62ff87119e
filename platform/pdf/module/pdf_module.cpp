// The PDF reader module: the readers of this layer behind the table the program calls through.
#include "pdf_module.h"

#include <utility>

namespace vexel::platform::detail {
namespace {

// The lambdas capture nothing, so they convert to the plain function pointers of PdfModule, in
// member order. The calls must bind to the readers linked into the module: the front defines the
// same names and forwards them to this table, so binding there would recurse without end.
const PdfModule kModule{
    [](const std::filesystem::path& file, int64_t maxBytes) { return ReadPdfFile(file, maxBytes); },
    [](const std::filesystem::path& file, int64_t maxBytes) { return PdfDocument::Open(file, maxBytes); },
    [](QByteArray data) { return PdfDocument::FromData(std::move(data)); },
    [](Poppler::Document* document) { PopplerDocumentDelete()(document); },
    [](const PdfDocument& document) { return document.PageCount(); },
    [](const PdfDocument& document, int index) { return document.PageSizePoints(index); },
    [](const PdfDocument& document, int index, double dpi) { return document.RenderPage(index, dpi); },
    [](const std::filesystem::path& file, int64_t maxBytes) { return PdfImages::Open(file, maxBytes); },
    [](QByteArray data) { return PdfImages::FromData(std::move(data)); },
    [](QPDF* pdf) { QpdfDelete()(pdf); },
    [](const PdfImages& images, int id) { return images.Extract(id); },
};

}  // namespace
}  // namespace vexel::platform::detail

// C linkage keeps the symbol equal to kPdfModuleEntry, by which the front looks it up.
extern "C" __attribute__((visibility("default"))) const vexel::platform::detail::PdfModule* VexelPdfModule() {
    return &vexel::platform::detail::kModule;
}

/*
 * Opens PDF data with poppler's Qt interface and measures or draws its pages. FromData refuses
 * damaged, locked and empty documents before a PdfDocument exists, so the other methods can count
 * on an open document with a page. Page size and rendering both go through PageAt, which checks
 * the index and fetches the page anew on each call.
 */
#include <poppler-qt6.h>

#include <cmath>
#include <mutex>
#include <string>

#include "vexel/bitmap/Bitmap.h"
#include "vexel/pdf/PdfDocument.h"

namespace vexel::platform {

namespace {

// Poppler writes its complaints about broken files to stderr; our callers report through
// PdfError instead.
void SilencePoppler() {
    // The error function is global to poppler, so one call per process is enough, even when
    // several threads open their first document together.
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    });
}

}  // namespace

void detail::PopplerDocumentDelete::operator()(Poppler::Document* document) const noexcept { delete document; }

// The loader's pointer has the default deleter and the member has its own; release() hands the
// document over so that just one of them deletes it.
PdfDocument::PdfDocument(QByteArray data, std::unique_ptr<Poppler::Document> document)
    : data_(std::move(data)), document_(document.release()) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
// Members go in reverse order of declaration, so the document is deleted before the bytes it
// reads.
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::Open(const std::filesystem::path& file, int64_t maxBytes) {
    return FromData(ReadPdfFile(file, maxBytes));
}

PdfDocument PdfDocument::FromData(QByteArray data) {
    SilencePoppler();
    // Like PDF readers, accept the header anywhere in the first kilobyte.
    if (!data.left(1024).contains("%PDF-")) {
        throw PdfError(PdfErrorKind::Damaged, "not a PDF file");
    }
    // The bytes are moved into the result only after loading. Moving a QByteArray keeps its buffer
    // at the same address.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document) throw PdfError(PdfErrorKind::Damaged, "the PDF file cannot be read");
    if (document->isLocked()) throw PdfError(PdfErrorKind::Locked, "the PDF file needs a password");
    if (document->numPages() < 1) throw PdfError(PdfErrorKind::Damaged, "the PDF file has no pages");
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return PdfDocument(std::move(data), std::move(document));
}

int PdfDocument::PageCount() const { return document_->numPages(); }

static std::unique_ptr<Poppler::Page> PageAt(const Poppler::Document& document, int index) {
    // Indexes start at 0 but messages count from 1: index 4 is reported as page 5.
    if (index < 0 || index >= document.numPages()) {
        throw PdfError(PdfErrorKind::NoSuchPage, "no page " + std::to_string(index + 1));
    }
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page) throw PdfError(PdfErrorKind::Damaged, "page " + std::to_string(index + 1) + " is damaged");
    return page;
}

QSizeF PdfDocument::PageSizePoints(int index) const { return PageAt(*document_, index)->pageSizeF(); }

QImage PdfDocument::RenderPage(int index, double dpi) const {
    const auto page = PageAt(*document_, index);
    const QSizeF points = page->pageSizeF();
    // The negated comparison also catches NaN, which would pass a test for dpi <= 0.
    if (!(dpi > 0) || !std::isfinite(dpi)) {
        throw PdfError(PdfErrorKind::TooLarge, "resolution refused: " + std::to_string(dpi));
    }
    // A page of 612 x 792 points at 150 dpi needs 1275 x 1650 pixels. The limits are checked in
    // double, before poppler allocates the picture, so a huge dpi cannot overflow an integer here.
    const double width = std::ceil(points.width() * dpi / 72.0);
    const double height = std::ceil(points.height() * dpi / 72.0);
    if (!(width >= 1 && height >= 1) || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        width * height > static_cast<double>(kMaxBitmapPixels)) {
        throw PdfError(PdfErrorKind::TooLarge, "page " + std::to_string(index + 1) +
                                                   " is too large at " + std::to_string(dpi) + " dpi");
    }
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull()) {
        throw PdfError(PdfErrorKind::RenderFailed, "page " + std::to_string(index + 1) + " cannot be drawn");
    }
    // Gives callers one pixel format, whichever one poppler rendered in.
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace vexel::platform

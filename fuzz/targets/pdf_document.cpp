// PDF files from outside: opening, page count and sizes, rendering the first pages at a low
// resolution, and the embedded pictures with their extraction.
#include <QByteArray>
#include <QImage>
#include <exception>

#include "fuzz_support.h"
#include "vexel/pdf/PdfDocument.h"
#include "vexel/pdf/PdfImages.h"

using namespace vexel::platform;

namespace {
constexpr int kPagesRendered = 2;
constexpr double kRenderDpi = 12;
constexpr int kImagesExtracted = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const PdfDocument doc = PdfDocument::FromData(bytes);
        const int pages = doc.PageCount();
        FUZZ_CHECK(pages >= 0, "page count");
        for (int i = 0; i < std::min(pages, kPagesRendered); ++i) {
            (void)doc.PageSizePoints(i);
            (void)doc.RenderPage(i, kRenderDpi);
        }
    } catch (const PdfError&) {
    }
    try {
        const PdfImages images = PdfImages::FromData(bytes);
        int n = 0;
        for (const int id : images.ImageIds()) {
            if (n++ == kImagesExtracted) break;
            (void)images.Extract(id);
        }
    } catch (const PdfError&) {
    }
    return 0;
}

// The face of the PDF reader module (poppler and qpdf behind it): the program loads it when it
// opens its first PDF. The objects of the libraries behind the public classes are made and
// deleted inside the module.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <cstdint>
#include <filesystem>

#include "vexel/pdf/PdfDocument.h"
#include "vexel/pdf/PdfImages.h"

namespace vexel::platform::detail {

struct PdfModule {
    QByteArray (*readFile)(const std::filesystem::path& file, int64_t maxBytes);

    PdfDocument (*openDocument)(const std::filesystem::path& file, int64_t maxBytes);
    PdfDocument (*documentFromData)(QByteArray data);
    void (*deletePopplerDocument)(Poppler::Document* document);
    int (*pageCount)(const PdfDocument& document);
    QSizeF (*pageSizePoints)(const PdfDocument& document, int index);
    QImage (*renderPage)(const PdfDocument& document, int index, double dpi);

    PdfImages (*openImages)(const std::filesystem::path& file, int64_t maxBytes);
    PdfImages (*imagesFromData)(QByteArray data);
    void (*deleteQpdf)(QPDF* pdf);
    PdfImage (*extract)(const PdfImages& images, int id);
};

using PdfModuleEntry = const PdfModule* (*)();

inline constexpr const char* kPdfModuleFile = "libvexel_pdf.so";
inline constexpr const char* kPdfModuleEntry = "VexelPdfModule";

}  // namespace vexel::platform::detail

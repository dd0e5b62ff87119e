// A PDF file opened for its pages: how many, how large, and each one rendered as a picture.
// The file is read whole into memory, up to kMaxPdfFileBytes; a larger file is refused before
// it is read. A missing, damaged or password-protected file, a page number outside the
// document and a rendering beyond the picture limits of vexel/bitmap/Bitmap.h are all reported
// by PdfError (with its kind), never by a crash.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace Poppler {
class Document;
}

namespace vexel::platform {

namespace detail {
// Deletes a document of the PDF library, where that library is linked.
struct PopplerDocumentDelete {
    void operator()(Poppler::Document* document) const noexcept;
};
}  // namespace detail

inline constexpr int64_t kMaxPdfFileBytes = int64_t{256} << 20;

enum class PdfErrorKind : uint8_t {
    Unreadable,   // missing, not a file, unreadable, or above kMaxPdfFileBytes
    Damaged,      // not a PDF, or one too broken to open
    Locked,       // needs a password to open
    NoSuchPage,   // page index outside 0 .. PageCount() - 1
    TooLarge,     // the rendering would exceed the picture limits
    RenderFailed  // the page could not be drawn
};

class PdfError : public std::runtime_error {
  public:
    PdfError(PdfErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    PdfErrorKind Kind() const { return kind_; }

  private:
    PdfErrorKind kind_;
};

// The bytes of a PDF file, read under the size limit (PdfError Unreadable otherwise).
QByteArray ReadPdfFile(const std::filesystem::path& file, int64_t maxBytes = kMaxPdfFileBytes);

class PdfDocument {
  public:
    // Opens with an empty password. Throws PdfError (Unreadable, Damaged, Locked).
    static PdfDocument Open(const std::filesystem::path& file, int64_t maxBytes = kMaxPdfFileBytes);
    static PdfDocument FromData(QByteArray data);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // At least 1: a document without pages is refused as Damaged when opened.
    int PageCount() const;
    // The page's size in points (1/72 inch), as displayed (its rotation applied).
    QSizeF PageSizePoints(int index) const;
    // The page drawn on white at dpi dots per inch in both directions, antialiased, in
    // QImage::Format_RGB32. Throws PdfError (NoSuchPage, TooLarge, RenderFailed).
    QImage RenderPage(int index, double dpi) const;

  private:
    PdfDocument(QByteArray data, std::unique_ptr<Poppler::Document> document);

    QByteArray data_;  // poppler reads from these bytes for the document's lifetime
    std::unique_ptr<Poppler::Document, detail::PopplerDocumentDelete> document_;
};

}  // namespace vexel::platform

// The pictures embedded in a PDF file, found and taken out.
// The images are those the pages draw as image objects, also through form objects nested in
// them (up to kMaxFormDepth deep), each once, in page order and, within one page or form, in
// the order of their resource names. An image is named by its object number.
// Taking one out undoes its filters with qpdf's own decoders: an image whose last filter is
// DCT keeps its JPEG data (and is also decoded); one in Flate, LZW, ASCII85, ASCIIHex or
// run-length coding, with or without a predictor, is turned from its samples (grey, RGB, CMYK,
// calibrated, ICC-based or indexed colour; 1, 2, 4, 8 or 16 bits; or an image mask) into a
// picture. Other codings, pictures beyond the limits of vexel/bitmap/Bitmap.h and damaged
// image data give an image of type Unsupported with a note saying why. Decoded data is bounded
// by what the image's size needs, so a small stream cannot swell without limit.
// Opening reports a missing, oversized, damaged or password-protected file by PdfError.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vexel/bitmap/Bitmap.h"
#include "vexel/pdf/PdfDocument.h"

class QPDF;

namespace vexel::platform {

namespace detail {
// Deletes a document of the PDF object library, where that library is linked.
struct QpdfDelete {
    void operator()(QPDF* pdf) const noexcept;
};
}  // namespace detail

inline constexpr int kMaxFormDepth = 32;

enum class PdfImageType : uint8_t {
    Unsupported = 0,  // nothing taken out; Note says why
    Jpeg = 1,         // DCT data kept in Jpeg, decoded into Picture
    Bitmap = 2,       // samples decoded into Picture
};

struct PdfImage {
    int id = 0;
    PdfImageType type = PdfImageType::Unsupported;
    int width = 0;   // of Picture; for an unsupported image, as its dictionary says (or 0)
    int height = 0;
    vexel::platform::Bitmap picture;
    std::vector<uint8_t> jpeg;
    std::string note;
};

class PdfImages {
  public:
    // Opens with an empty password. Throws PdfError (Unreadable, Damaged, Locked).
    static PdfImages Open(const std::filesystem::path& file, int64_t maxBytes = kMaxPdfFileBytes);
    static PdfImages FromData(QByteArray data);

    PdfImages(PdfImages&&) noexcept;
    PdfImages& operator=(PdfImages&&) noexcept;
    ~PdfImages();

    // Whether the document's permissions let its content be extracted (always so when the
    // document is not encrypted).
    bool ExtractionAllowed() const { return extractionAllowed_; }
    // The object numbers of the embedded images.
    const std::vector<int>& ImageIds() const { return ids_; }
    // One image taken out; an id not in ImageIds() gives an Unsupported image.
    PdfImage Extract(int id) const;

  private:
    PdfImages(QByteArray data, std::unique_ptr<QPDF> pdf);

    QByteArray data_;  // qpdf reads from these bytes for the document's lifetime
    std::unique_ptr<QPDF, detail::QpdfDelete> pdf_;
    bool extractionAllowed_ = false;
    std::vector<int> ids_;
    std::vector<int> generations_;  // beside ids_
};

}  // namespace vexel::platform

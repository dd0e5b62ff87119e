#include <QFile>

#include <system_error>

#include "vexel/pdf/PdfDocument.h"

namespace vexel::platform {

QByteArray ReadPdfFile(const std::filesystem::path& file, int64_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw PdfError(PdfErrorKind::Unreadable, "not a readable file: " + file.string());
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || static_cast<uint64_t>(size) > static_cast<uint64_t>(maxBytes)) {
        throw PdfError(PdfErrorKind::Unreadable, "PDF file too large: " + file.string());
    }
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        throw PdfError(PdfErrorKind::Unreadable, "cannot open " + file.string());
    }
    // Read one byte beyond the limit so a file that grew since it was measured is still refused.
    QByteArray data = in.read(maxBytes + 1);
    if (data.size() > maxBytes) {
        throw PdfError(PdfErrorKind::Unreadable, "PDF file too large: " + file.string());
    }
    return data;
}

}  // namespace vexel::platform

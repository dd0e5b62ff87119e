/*
 * Copies pictures between the program's Bitmap and QImage row by row, in three layouts: grey, RGB
 * and four-byte BGRA.
 */
#include "PictureImage.h"

#include <cstring>

namespace vexel::ui {

using platform::Bitmap;
using platform::PixelFormat;

QImage ToQImage(const Bitmap& picture) {
    if (picture.Empty()) return {};
    QImage::Format format = QImage::Format_Grayscale8;
    if (picture.Format() == PixelFormat::Rgb24) format = QImage::Format_RGB888;
    // ARGB32 is a 32-bit value, so on a little-endian machine its bytes lie as blue, green, red,
    // alpha, the Bgra32 order.
    if (picture.Format() == PixelFormat::Bgra32) format = QImage::Format_ARGB32;
    QImage image(picture.Width(), picture.Height(), format);
    for (int y = 0; y < picture.Height(); ++y) {
        const auto row = picture.ScanLine(y);
        // Rows are copied singly because QImage pads each to four bytes: an RGB row of 5 pixels
        // has 15 bytes but takes 16.
        std::memcpy(image.scanLine(y), row.data(), row.size());
    }
    return image;
}

Bitmap FromQImage(const QImage& source) {
    if (source.isNull() || source.width() == 0 || source.height() == 0) return {};
    PixelFormat format = PixelFormat::Rgb24;
    QImage image;
    // Alpha is tested first, so a grey picture with an alpha channel keeps it as Bgra32.
    if (source.hasAlphaChannel()) {
        format = PixelFormat::Bgra32;
        image = source.convertToFormat(QImage::Format_ARGB32);
    } else if (source.isGrayscale()) {
        format = PixelFormat::Grey8;
        image = source.convertToFormat(QImage::Format_Grayscale8);
    } else {
        image = source.convertToFormat(QImage::Format_RGB888);
    }
    Bitmap picture(image.width(), image.height(), format);
    for (int y = 0; y < picture.Height(); ++y) {
        auto row = picture.ScanLine(y);
        std::memcpy(row.data(), image.constScanLine(y), row.size());
    }
    return picture;
}

}  // namespace vexel::ui

/*
 * Draws the pictures of the document-list grid in code instead of loading image files. GridPicture
 * picks by name: the three states share StateDisc, which paints a coloured disc and lets a
 * callback draw the white mark on it, while the button is painted directly. Nothing is cached, and
 * painting a pixmap needs a running QGuiApplication.
 */
#include "GridPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vexel::ui {

namespace {

QPixmap Blank(int width, int height) {
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined content; the transparent fill lets the background show around
    // the shape.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap StateDisc(const QColor& colour, const std::function<void(QPainter&)>& mark) {
    QPixmap pixmap = Blank(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(140), 1.5));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    // The mark inherits this pen, and NoBrush keeps an open path such as the tick from being
    // filled.
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    mark(p);
    return pixmap;
}

}  // namespace

QPixmap GridPicture(const QString& name) {
    if (name == "ImgVER")
        return StateDisc(QColor(0x2e, 0x9d, 0x3a), [](QPainter& p) {
            QPainterPath tick;
            tick.moveTo(9, 16.5);
            tick.lineTo(14, 21.5);
            tick.lineTo(23, 11);
            p.drawPath(tick);
        });
    if (name == "ImgKOV")
        return StateDisc(QColor(0xc8, 0x2a, 0x2a), [](QPainter& p) {
            p.drawLine(QPointF(11, 11), QPointF(21, 21));
            p.drawLine(QPointF(21, 11), QPointF(11, 21));
        });
    if (name == "ImgTBV")
        return StateDisc(QColor(0xe0, 0xa0, 0x10), [](QPainter& p) {
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(20);
            p.setFont(font);
            p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, "?");
        });
    if (name == "ImgBTVerifica") {
        QPixmap pixmap = Blank(79, 32);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xe8, 0xec, 0xf2));
        p.setPen(QPen(QColor(0x70, 0x80, 0x98), 1));
        // Half-pixel edges centre the 1-wide outline on whole pixels, which keeps it crisp.
        p.drawRoundedRect(QRectF(1.5, 3.5, 76, 25), 4, 4);
        p.setPen(QColor(0x20, 0x30, 0x50));
        p.drawText(QRectF(1, 3, 77, 26), Qt::AlignCenter, "Verifica");
        return pixmap;
    }
    return {};
}

}  // namespace vexel::ui

/*
 * Paints a QImage unscaled in a widget fixed to its size, with a dashed red selection on top; both
 * setters ask for a repaint.
 */
#include "PictureView.h"

#include <QPainter>

namespace vexel::ui {

PictureView::PictureView(QWidget* parent) : QWidget(parent) { setFixedSize(0, 0); }

void PictureView::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    setFixedSize(picture_.size());
    update();
}

void PictureView::SetSelection(QRect selection) {
    selection_ = selection;
    update();
}

QSize PictureView::sizeHint() const { return picture_.size(); }

void PictureView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    if (!selection_.isNull()) {
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        // A rectangle dragged up or left has a negative width or height; normalized() swaps its
        // edges for drawing only.
        painter.drawRect(selection_.normalized());
    }
}

}  // namespace vexel::ui

// A picture control: shows a picture at its own size, with an optional selection rectangle
// drawn over it.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace vexel::ui {

class PictureView : public QWidget {
    Q_OBJECT

  public:
    explicit PictureView(QWidget* parent = nullptr);

    // The control takes the picture's size; an empty image makes it 0 x 0.
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

    void SetSelection(QRect selection);
    QRect Selection() const { return selection_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QRect selection_;
};

}  // namespace vexel::ui

// The program's pictures as Qt images and back.
#pragma once

#include <QImage>

#include "vexel/bitmap/Bitmap.h"

namespace vexel::ui {

// A deep copy in the matching Qt format (grey, RGB, or ARGB for the four-byte layout).
QImage ToQImage(const platform::Bitmap& picture);

// A deep copy as grey, RGB or four-byte picture, by whether the image has colour or alpha.
platform::Bitmap FromQImage(const QImage& image);

}  // namespace vexel::ui

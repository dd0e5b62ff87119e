// The pictures of the document-list grid, by name: the row states "ImgTBV" (not yet
// verified), "ImgVER" (verified), "ImgKOV" (verification failed) and the verify button
// "ImgBTVerifica". An unknown name gives a null picture.
#pragma once

#include <QPixmap>
#include <QString>

namespace vexel::ui {

QPixmap GridPicture(const QString& name);

}  // namespace vexel::ui

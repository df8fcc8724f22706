#pragma once

#include "assets/picture_catalogue.h"

#include <QImage>

namespace lumo::tools {

// Draws the placeholder for one catalogue picture at its exact pixel size:
// the same subject as the real picture, without any words of the book's
// language (text is drawn as grey bars).
QImage paintPlaceholder(const PictureFile& file);

} // namespace lumo::tools

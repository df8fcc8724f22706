#pragma once

#include "assets/picture_catalogue.h"

#include <QIcon>
#include <QPixmap>

namespace lumo {

struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes the embedded pictures. Each window decodes its own pictures when it
// is created; the small icons that every page shares are decoded once.
class PictureStore {
public:
    // The picture of an asset identifier at its natural size. Throws
    // PictureError when the identifier is unknown or the picture cannot be
    // decoded (Qt would otherwise hand back an empty pixmap without a word).
    static QPixmap pixmap(const QString& identifier);
    static QIcon icon(const QString& identifier);

    static QString resourcePath(const PictureFile& file);
};

} // namespace lumo

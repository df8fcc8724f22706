#pragma once

#include "assets/picture_catalogue.h"

#include <QIcon>
#include <QPixmap>

#include <memory>

namespace lumo {

struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes the embedded pictures. A window decodes its pictures when it is
// created; a picture that several windows show (the side illustrations,
// the blank background) is decoded once and shared for as long as any of
// them holds it. The small icons that every page shares are decoded once.
//
// A picture shown at its natural size is kept in a pixel format that fits
// what it holds, without losing a bit: one byte a pixel when every pixel is
// grey (the word lists), three for another opaque picture. A picture that a
// view stretches keeps four bytes a pixel, the only format that Qt scales
// smoothly from, and so do pictures with transparency (the icons).
enum class PictureUse { AtNaturalSize, Stretched };

class PictureStore {
public:
    // The picture of an asset identifier at its natural size. Throws
    // PictureError when the identifier is unknown or the picture cannot be
    // decoded (Qt would otherwise hand back an empty pixmap without a word).
    static QPixmap pixmap(const QString& identifier, PictureUse use = PictureUse::AtNaturalSize);
    // The same, shared with every other holder of the same picture file for
    // the same use: the pixels live until the last holder lets go.
    static std::shared_ptr<const QPixmap> sharedPixmap(const QString& identifier, PictureUse use);
    static QIcon icon(const QString& identifier);

    static QString resourcePath(const PictureFile& file);
};

} // namespace lumo

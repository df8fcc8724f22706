/*
 * Turns an asset identifier into a decoded pixmap: it looks the file up in the catalogue, reads it
 * from the embedded resources with the decoder its kind names, and narrows the pixel format of
 * opaque pictures shown at natural size. sharedPixmap keeps two caches: icons stay held for the
 * whole run, while other pictures are held weakly under file and use, so a request while another
 * holder keeps the pixmap gets the same one, and a request after all have let go decodes again.
 * pixmap and icon both go through sharedPixmap.
 */
#include "assets/picture_store.h"

#include <QHash>
#include <QImageReader>

#include <map>
#include <utility>

namespace lumo {
namespace {

bool everyPixelGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb values needs a 32-bit format, which is why inFittingFormat
        // converts to RGB32 before calling this.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return false;
    }
    return true;
}

// The smallest format that holds every pixel as decoded.
QImage inFittingFormat(QImage image) {
    // Images with alpha, or decoded at another depth, keep their format. A grey 414 x 216 picture
    // drops from 357,696 bytes to 89,424.
    if (image.hasAlphaChannel() || image.depth() != 32)
        return image;
    image = image.convertToFormat(QImage::Format_RGB32);
    return image.convertToFormat(everyPixelGrey(image) ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

QPixmap decode(const PictureFile& file, const QString& identifier, PictureUse use) {
    // The format named and not guessed: Qt then loads that one decoder
    // instead of asking every image plugin whether it can read the file.
    QImageReader reader(PictureStore::resourcePath(file), file.kind == PictureKind::Icon ? "ico" : "jpeg");
    reader.setAutoDetectImageFormat(false);
    // Pictures are shown with their pixels as stored, whatever EXIF says.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw PictureError(QStringLiteral("The picture %1 (%2) cannot be shown: %3")
                               .arg(identifier, file.fileName, reader.errorString())
                               .toStdString());
    if (file.kind == PictureKind::Icon || use == PictureUse::Stretched)
        return QPixmap::fromImage(image);
    // Without NoFormatConversion a pixmap would take four bytes a pixel again.
    return QPixmap::fromImage(inFittingFormat(image), Qt::NoFormatConversion);
}

// Turns the catalogue's UnknownPicture into PictureError, so callers of the store catch a single
// type.
const PictureFile& fileFor(const QString& identifier) {
    try {
        return PictureCatalogue::instance().fileFor(identifier);
    } catch (const UnknownPicture& unknown) {
        throw PictureError(unknown.what());
    }
}

} // namespace

QString PictureStore::resourcePath(const PictureFile& file) {
    return QStringLiteral(":/lumo/pictures/") + file.fileName;
}

std::shared_ptr<const QPixmap> PictureStore::sharedPixmap(const QString& identifier, PictureUse use) {
    const PictureFile& file = fileFor(identifier);
    if (file.kind == PictureKind::Icon) {
        // Keyed by file, not by identifier, so "Form2.Icon" and "Form21.Icon" share one pixmap;
        // use is left out of the key because decode treats an icon the same for either use.
        static QHash<const PictureFile*, std::shared_ptr<const QPixmap>> icons;
        auto cached = icons.constFind(&file);
        if (cached == icons.constEnd())
            cached = icons.insert(&file, std::make_shared<const QPixmap>(decode(file, identifier, use)));
        return *cached;
    }
    // Slots are never removed: an expired slot is filled again by the next request. The use is
    // part of the key because the same file decodes to a different format for each use.
    static std::map<std::pair<const PictureFile*, PictureUse>, std::weak_ptr<const QPixmap>> held;
    std::weak_ptr<const QPixmap>& slot = held[{&file, use}];
    std::shared_ptr<const QPixmap> picture = slot.lock();
    if (!picture) {
        picture = std::make_shared<const QPixmap>(decode(file, identifier, use));
        slot = picture;
    }
    return picture;
}

QPixmap PictureStore::pixmap(const QString& identifier, PictureUse use) {
    return *sharedPixmap(identifier, use);
}

QIcon PictureStore::icon(const QString& identifier) {
    return QIcon(pixmap(identifier));
}

} // namespace lumo

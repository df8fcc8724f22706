#include "assets/picture_store.h"

#include <QHash>
#include <QImageReader>

namespace lumo {
namespace {

QPixmap decode(const PictureFile& file, const QString& identifier) {
    QImageReader reader(PictureStore::resourcePath(file));
    // Pictures are shown with their pixels as stored, whatever EXIF says.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw PictureError(QStringLiteral("The picture %1 (%2) cannot be shown: %3")
                               .arg(identifier, file.fileName, reader.errorString())
                               .toStdString());
    return QPixmap::fromImage(image);
}

} // namespace

QString PictureStore::resourcePath(const PictureFile& file) {
    return QStringLiteral(":/lumo/pictures/") + file.fileName;
}

QPixmap PictureStore::pixmap(const QString& identifier) {
    const PictureFile* file = nullptr;
    try {
        file = &PictureCatalogue::instance().fileFor(identifier);
    } catch (const UnknownPicture& unknown) {
        throw PictureError(unknown.what());
    }
    if (file->kind != PictureKind::Icon)
        return decode(*file, identifier);

    static QHash<const PictureFile*, QPixmap> icons;
    auto cached = icons.constFind(file);
    if (cached == icons.constEnd())
        cached = icons.insert(file, decode(*file, identifier));
    return *cached;
}

QIcon PictureStore::icon(const QString& identifier) {
    return QIcon(pixmap(identifier));
}

} // namespace lumo

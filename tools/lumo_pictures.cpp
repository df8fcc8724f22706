// lumo-pictures: draws the placeholder pictures, or checks a directory of
// real picture files against the catalogue.
//   lumo-pictures generate DIR
//   lumo-pictures check DIR
//   lumo-pictures theme-icons ICO DIR NAME   the desktop's icon theme files:
//                                            DIR/hicolor/SxS/apps/NAME.png
#include "assets/picture_catalogue.h"
#include "tools/ico_writer.h"
#include "tools/picture_format.h"
#include "tools/picture_painter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>

namespace {

using namespace lumo;

// Icons are painted and then packed by writeIco at the catalogue's iconDepth. Every other kind is
// encoded in memory as a JPEG at quality 90, progressive when the catalogue entry says so.
QByteArray encode(const PictureFile& file) {
    const QImage image = tools::paintPlaceholder(file);
    if (file.kind == PictureKind::Icon)
        return tools::writeIco(image, file.iconDepth);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(file.progressive);
    writer.write(image);
    return buffer.data();
}

int generate(const QDir& dir) {
    // Creates DIR itself, along with its parents, before any file is opened.
    dir.mkpath(QStringLiteral("."));
    for (const PictureFile& file : PictureCatalogue::instance().files()) {
        QFile out(dir.filePath(file.fileName));
        // Stops at the first file that cannot be opened or written and returns 1. Files written
        // before it stay on disk.
        if (!out.open(QIODevice::WriteOnly) || out.write(encode(file)) < 0) {
            std::fprintf(stderr, "lumo-pictures: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}

int check(const QDir& dir) {
    int failures = 0;
    // Unlike generate, this keeps going after a problem, so every bad or missing file is reported,
    // and the exit code is 1 if any check failed.
    for (const PictureFile& file : PictureCatalogue::instance().files()) {
        QFile in(dir.filePath(file.fileName));
        QString problem;
        if (!in.open(QIODevice::ReadOnly))
            problem = QStringLiteral("is missing or cannot be read");
        else
            problem = tools::checkPicture(file, in.readAll());
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "lumo-pictures: %s %s\n", qPrintable(in.fileName()), qPrintable(problem));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// The desktop wants the program's icon at its usual sizes: each is drawn
// smoothly from the largest image in the icon file.
int themeIcons(const QString& icoPath, const QDir& dir, const QString& name) {
    QImageReader reader(icoPath, "ico");
    QImage largest;
    // If imageCount() reports 0, max(..., 1) still makes one read attempt. At k=0 the read happens
    // even when the jump fails; past that, a failed jump ends the loop.
    for (int k = 0; k < std::max(reader.imageCount(), 1); ++k) {
        if (!reader.jumpToImage(k) && k > 0)
            break;
        const QImage image = reader.read();
        // The widest image read wins. A failed read yields a null image of width 0, which never
        // replaces anything, so largest stays null only if no read succeeded.
        if (image.width() > largest.width())
            largest = image;
    }
    if (largest.isNull()) {
        std::fprintf(stderr, "lumo-pictures: cannot read the icon %s\n", qPrintable(icoPath));
        return 1;
    }
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        dir.mkpath(folder);
        // KeepAspectRatio fits the image inside size x size, so a non-square source gives a PNG
        // that is smaller than size in one dimension.
        const QImage icon = largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path = dir.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!icon.save(path, "png")) {
            std::fprintf(stderr, "lumo-pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Lets the tool run without a display unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the letter headings
    const QStringList args = app.arguments();
    // The five-argument theme-icons form is tested first. Anything else must be generate or check
    // with exactly one DIR, or the usage text is printed and the exit code is 2.
    if (args.size() == 5 && args[1] == QLatin1String("theme-icons"))
        return themeIcons(args[2], QDir(args[3]), args[4]);
    if (args.size() != 3 || (args[1] != QLatin1String("generate") && args[1] != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: lumo-pictures generate|check DIR\n"
                             "       lumo-pictures theme-icons ICO DIR NAME\n");
        return 2;
    }
    const QDir dir(args[2]);
    return args[1] == QLatin1String("generate") ? generate(dir) : check(dir);
}

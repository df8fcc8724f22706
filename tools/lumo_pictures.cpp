// lumo-pictures: draws the placeholder pictures, or checks a directory of
// real picture files against the catalogue.
//   lumo-pictures generate DIR
//   lumo-pictures check DIR
#include "assets/picture_catalogue.h"
#include "tools/ico_writer.h"
#include "tools/picture_format.h"
#include "tools/picture_painter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

using namespace lumo;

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
    dir.mkpath(QStringLiteral("."));
    for (const PictureFile& file : PictureCatalogue::instance().files()) {
        QFile out(dir.filePath(file.fileName));
        if (!out.open(QIODevice::WriteOnly) || out.write(encode(file)) < 0) {
            std::fprintf(stderr, "lumo-pictures: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}

int check(const QDir& dir) {
    int failures = 0;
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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the letter headings
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != QLatin1String("generate") && args[1] != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: lumo-pictures generate|check DIR\n");
        return 2;
    }
    const QDir dir(args[2]);
    return args[1] == QLatin1String("generate") ? generate(dir) : check(dir);
}

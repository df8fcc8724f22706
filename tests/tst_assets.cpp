// The embedded pictures: every identifier resolves and decodes at its size,
// shared identifiers share one picture, the files have the required formats,
// and the picture tool reproduces and checks them.
#include "assets/picture_catalogue.h"
#include "assets/picture_store.h"
#include "tools/picture_format.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace lumo;

namespace {

// Reads the embedded file behind a catalogue entry. An unopenable resource gives empty bytes, so
// the callers' length and format checks fail on it.
QByteArray resourceBytes(const PictureFile& file) {
    QFile in(PictureStore::resourcePath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

// catalogue is the shared singleton, read through a const reference by every test.
class TestAssets : public QObject {
    Q_OBJECT

    const PictureCatalogue& catalogue = PictureCatalogue::instance();

private Q_SLOTS:
    void identifiersAreUniqueAndComplete() {
        const QStringList ids = catalogue.identifiers();
        // The identifier count and the count of distinct identifiers must both match, which rules
        // out duplicates. There are fewer files than identifiers because identifiers share files.
        QCOMPARE(ids.size(), 156);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 156);
        QCOMPARE(int(catalogue.files().size()), 38);
        int icons = 0;
        for (const PictureFile& file : catalogue.files())
            icons += file.kind == PictureKind::Icon;
        QCOMPARE(icons, 7);
        // Checks one identifier of each naming shape: a window icon, a window picture, and control
        // pictures on a page and on the information window.
        for (const char* shape :
             {"Form1.Icon", "Form17.Picture", "Form2.Image1.Picture", "frmAbout1.Command3.Picture"})
            QVERIFY2(ids.contains(QLatin1String(shape)), shape);
    }

    void everyIdentifierDecodesAtItsSize() {
        for (const QString& id : catalogue.identifiers()) {
            const PictureFile& file = catalogue.fileFor(id);
            // Each identifier must decode to a non-null pixmap of exactly the width and height its
            // file entry records.
            const QPixmap picture = PictureStore::pixmap(id);
            QVERIFY2(!picture.isNull(), qPrintable(id));
            QCOMPARE(picture.size(), QSize(file.width, file.height));
        }
    }

    void sharedIdentifiersShowTheSamePixels_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("book icon") << "Form1.Icon"
                                   << "Form21.Icon";
        QTest::newRow("red X, page and information window") << "Form2.Command3.Picture"
                                                            << "frmAbout1.Command3.Picture";
        QTest::newRow("speaker") << "Form3.Command1.Picture"
                                 << "Form20.Command1.Picture";
        QTest::newRow("blank background") << "Form2.Picture"
                                          << "Form17.Picture";
        QTest::newRow("reading child") << "Form2.Image2.Picture"
                                       << "Form7.Image2.Picture";
        QTest::newRow("book carrier") << "Form11.Image2.Picture"
                                      << "Form3.Image2.Picture";
    }
    void sharedIdentifiersShowTheSamePixels() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Sharing is checked two ways: the same PictureFile entry by address, and equal decoded
        // pixels.
        QCOMPARE(&catalogue.fileFor(a), &catalogue.fileFor(b));
        QCOMPARE(PictureStore::pixmap(a).toImage(), PictureStore::pixmap(b).toImage());
    }

    void distinctPicturesDiffer() {
        // The counter-check: different pictures must not have been merged onto one file, nor
        // decode alike.
        QVERIFY(PictureStore::pixmap("Form2.Command2.Picture").toImage() !=
                PictureStore::pixmap("Form2.Command4.Picture").toImage());
        QVERIFY(&catalogue.fileFor("Form6.Image1.Picture") != &catalogue.fileFor("Form7.Image1.Picture"));
    }

    void unknownIdentifierFails() {
        // An identifier outside the catalogue must throw PictureError rather than give a null
        // pixmap.
        QVERIFY_THROWS_EXCEPTION(PictureError, PictureStore::pixmap("Form22.Icon"));
    }

    void jpegFilesHaveTheRequiredMarkers() {
        for (const PictureFile& file : catalogue.files()) {
            // Icons and other kinds are skipped; only JPEG entries are inspected, from their raw
            // bytes.
            if (file.kind != PictureKind::Jpeg)
                continue;
            const tools::JpegFacts facts = tools::inspectJpeg(resourceBytes(file));
            QVERIFY2(facts.jfif, qPrintable(file.fileName));
            QCOMPARE(facts.progressive, file.progressive);
            QCOMPARE(facts.precision, 8);
            QCOMPARE(facts.components, 3);
            QCOMPARE(facts.lumaSampling, 22); // 2x2 chroma subsampling
            QCOMPARE(facts.chromaSampling, 11);
            // The size in the file's frame header must match the catalogue, apart from the decode
            // test above.
            QCOMPARE(QSize(facts.width, facts.height), QSize(file.width, file.height));
        }
        // These two files are asserted outright, so the loop's progressive comparison cannot pass
        // with the flag false on both sides for every file.
        QVERIFY(catalogue.fileFor("Form2.Image2.Picture").progressive);
        QVERIFY(catalogue.fileFor("Form3.Image2.Picture").progressive);
    }

    void iconFilesHaveTheRequiredDepthsAndLengths_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bytes");
        // Each row gives the identifier, the edge length, the bits per pixel and the exact file
        // length in bytes.
        QTest::newRow("book") << "Form1.Icon" << 128 << 32 << 67646;
        QTest::newRow("drawing tools") << "Form1.Command1.Picture" << 32 << 8 << 2238;
        QTest::newRow("speaker") << "Form2.Command1.Picture" << 32 << 8 << 2238;
        QTest::newRow("right arrow") << "Form2.Command2.Picture" << 32 << 8 << 2238;
        QTest::newRow("left arrow") << "Form2.Command4.Picture" << 32 << 8 << 2238;
        QTest::newRow("red X") << "Form2.Command3.Picture" << 32 << 4 << 766;
        QTest::newRow("balloon") << "frmAbout.Icon" << 32 << 4 << 766;
    }
    void iconFilesHaveTheRequiredDepthsAndLengths() {
        QFETCH(QString, id);
        QFETCH(int, size);
        QFETCH(int, depth);
        QFETCH(int, bytes);
        const QByteArray data = resourceBytes(catalogue.fileFor(id));
        // Length is compared first, so a resource that failed to load shows up as a wrong length.
        QCOMPARE(int(data.size()), bytes);
        const tools::IconFacts facts = tools::inspectIcon(data);
        QCOMPARE(facts.images, 1);
        QCOMPARE(facts.width, size);
        QCOMPARE(facts.height, size);
        QCOMPARE(facts.bitsPerPixel, depth);
        QVERIFY(facts.hasMask);
        // The mask makes the corners transparent: they show the button face.
        const QImage decoded = PictureStore::pixmap(id).toImage();
        QVERIFY(decoded.hasAlphaChannel());
        QCOMPARE(qAlpha(decoded.pixel(0, 0)), 0);
    }

    void toolReproducesTheCommittedFiles() {
        QTemporaryDir out;
        QProcess tool;
        // Both the tool and the committed pictures are located through environment variables. The
        // tool writes a full set into a temporary folder that is removed when the test ends.
        tool.start(qEnvironmentVariable("LUMO_PICTURE_TOOL"), {"generate", out.path()});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        const QDir committed(qEnvironmentVariable("LUMO_PICTURES_SOURCE"));
        for (const PictureFile& file : catalogue.files()) {
            QFile generated(QDir(out.path()).filePath(file.fileName));
            QFile original(committed.filePath(file.fileName));
            QVERIFY(generated.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
            const QByteArray made = generated.readAll();
            const QByteArray committedBytes = original.readAll();
            // Byte-identical files pass at once; the others are decoded and compared pixel by
            // pixel.
            if (made == committedBytes)
                continue;
            // Another processor may round an anti-aliased edge a step or two
            // the other way; no channel of any pixel may differ by more.
            const QImage madeImage = QImage::fromData(made);
            const QImage committedImage = QImage::fromData(committedBytes);
            QVERIFY2(!madeImage.isNull() && madeImage.size() == committedImage.size(),
                     qPrintable(file.fileName));
            // Both sides are converted to ARGB32 so that every channel, alpha included, is
            // compared in one layout. For example, a red of 130 against 128 gives worst 2 and
            // passes, while 131 fails.
            const QImage a = madeImage.convertToFormat(QImage::Format_ARGB32);
            const QImage b = committedImage.convertToFormat(QImage::Format_ARGB32);
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            QVERIFY2(worst <= 2,
                     qPrintable(QStringLiteral("%1: a channel differs by %2").arg(file.fileName).arg(worst)));
        }
    }

    void checkRejectsWrongFiles_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        // Each row names a damage to title.jpg and a fragment the tool must print on standard
        // error.
        QTest::newRow("missing") << "missing"
                                 << "title.jpg is missing";
        QTest::newRow("wrong size") << "size"
                                    << "title.jpg is 10x10 pixels, 776x343 expected";
        QTest::newRow("icon in place of a JPEG") << "kind"
                                                 << "title.jpg is not a JPEG picture";
        QTest::newRow("folder in place of a file") << "folder"
                                                   << "title.jpg is missing or cannot be read";
    }
    void checkRejectsWrongFiles() {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QDir source(qEnvironmentVariable("LUMO_PICTURES_SOURCE"));
        // The whole committed set is copied in first, so the damaged file is the only thing wrong
        // with the folder.
        for (const PictureFile& file : catalogue.files())
            QVERIFY(QFile::copy(source.filePath(file.fileName), QDir(dir.path()).filePath(file.fileName)));
        const QString title = QDir(dir.path()).filePath("title.jpg");
        // Removing the file first already gives the missing case. The other cases put a 10x10
        // JPEG, the red X icon's bytes or a folder where the picture was.
        QFile::remove(title);
        if (damage == "size")
            QImage(10, 10, QImage::Format_RGB32).save(title, "jpeg");
        else if (damage == "kind")
            QFile::copy(source.filePath("red-x.ico"), title);
        else if (damage == "folder")
            QDir().mkdir(title);
        QProcess tool;
        tool.start(qEnvironmentVariable("LUMO_PICTURE_TOOL"), {"check", dir.path()});
        QVERIFY(tool.waitForFinished(60000));
        // A rejected set must end with exit code 1 and say why; the message is matched as a
        // substring.
        QCOMPARE(tool.exitCode(), 1);
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(said.contains(expected), qPrintable(said));

        // and the untouched set passes
        QFile::remove(title);
        // rmdir clears the folder case and the removal above clears the file cases; each does
        // nothing on the other kind, so every damage is gone before the original is copied back.
        QDir().rmdir(title);
        QFile::copy(source.filePath("title.jpg"), title);
        // The repaired folder must then pass with exit code 0, which shows the failure above came
        // from the damage alone.
        tool.start(qEnvironmentVariable("LUMO_PICTURE_TOOL"), {"check", dir.path()});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"

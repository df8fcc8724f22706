// Run twice: at 96 dpi and at 200 % (QT_SCALE_FACTOR=2). Every window keeps
// its layout in device-independent pixels; at 200 % each of those is two
// device pixels, and a stretched picture is scaled smoothly from its source
// to the device pixels rather than scaled for 96 dpi and then doubled. At 96 dpi the pictures on the screen
// are their files' pixels exactly.
#include "assets/picture_store.h"
#include "books/book_catalogue.h"
#include "info/info_window.h"
#include "shell/twips.h"
#include "support/program_fixture.h"

#include <QLabel>
#include <QTest>

using namespace lumo;
using lumo::testing::ProgramFixture;

namespace {

double scale() {
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    return factor > 0 ? factor : 1.0;
}

// Mean absolute difference per channel between two images of equal size.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class TestHighDpi : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;

private Q_SLOTS:
    void init() {
        program = std::make_unique<ProgramFixture>();
        program->show("Form1");
    }
    void cleanup() { program.reset(); }

    // Sizes and places in device-independent pixels, worked out by hand from
    // the twips of the tables (15 twips to the pixel).
    void windowsKeepTheirLayoutInDeviceIndependentPixels_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("playButton"); // null: no pad
        QTest::addColumn<QRect>("sidePicture");
        QTest::newRow("Form2") << "Form2" << QSize(661, 538) << QRect(568, 392, 40, 40)
                               << QRect(544, 0, 113, 185);
        QTest::newRow("Form13, pad shifted")
            << "Form13" << QSize(661, 538) << QRect(567, 392, 40, 40) << QRect(536, 8, 113, 196);
        QTest::newRow("Form20, picture above the top")
            << "Form20" << QSize(661, 538) << QRect(568, 392, 40, 40) << QRect(544, -16, 113, 196);
        QTest::newRow("Form21, narrower")
            << "Form21" << QSize(651, 538) << QRect(560, 392, 40, 40) << QRect(536, 0, 113, 196);
        QTest::newRow("frmAbout") << "frmAbout" << QSize(766, 503) << QRect() << QRect();
        QTest::newRow("frmAbout1") << "frmAbout1" << QSize(941, 579) << QRect() << QRect();
    }
    void windowsKeepTheirLayoutInDeviceIndependentPixels() {
        QFETCH(QString, window);
        QFETCH(QSize, client);
        QFETCH(QRect, playButton);
        QFETCH(QRect, sidePicture);
        QWidget* shown = program->show(window);
        QCOMPARE(shown->size(), client);
        QCOMPARE(shown->devicePixelRatioF(), scale());
        const QPixmap screen = shown->grab();
        QCOMPARE(screen.size(), client * scale()); // device pixels
        if (!playButton.isNull()) {
            QCOMPARE(shown->findChild<QWidget*>("Command1")->geometry(), playButton);
            QCOMPARE(shown->findChild<QWidget*>("Image2")->geometry(), sidePicture);
        }
    }

    void stretchedPicturesAreScaledSmoothly_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("view");
        QTest::newRow("page, book 1") << "Form3"
                                      << "Image2";
        QTest::newRow("page, book 2") << "Form15"
                                      << "Image2";
        QTest::newRow("frmAbout") << "frmAbout"
                                  << "Image1";
        QTest::newRow("main window, book 1 label") << "Form1"
                                                   << "Image3";
    }
    void stretchedPicturesAreScaledSmoothly() {
        QFETCH(QString, window);
        QFETCH(QString, view);
        auto* label = program->show(window)->findChild<QLabel*>(view);
        QVERIFY(label && label->hasScaledContents());
        const QImage onScreen = label->grab().toImage();
        const QSize device = label->size() * scale();
        QCOMPARE(onScreen.size(), device);
        const QImage source = label->pixmap().toImage();
        const QImage smooth = source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(onScreen, smooth);
        QVERIFY2(difference < 3.0, qPrintable(QString::number(difference)));
        if (scale() >= 2) {
            // and not the picture first scaled at 96 dpi, then doubled pixel by pixel
            const QImage doubled =
                source.scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const double fromDoubled = meanDifference(onScreen, doubled);
            QVERIFY2(fromDoubled > 2 * difference,
                     qPrintable(
                         QStringLiteral("%1 from smooth, %2 from doubled").arg(difference).arg(fromDoubled)));
        }
    }

    // At 96 dpi, pictures at their natural size are their files' pixels.
    void naturalPicturesAreTheirFilesPixels_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("picture");
        QTest::newRow("title") << "Form1"
                               << "Image1"
                               << "Form1.Image1.Picture";
        QTest::newRow("word list") << "Form9"
                                   << "Image1"
                                   << "Form9.Image1.Picture";
        QTest::newRow("information text") << "frmAbout1"
                                          << "Image2"
                                          << "frmAbout1.Image2.Picture";
    }
    void naturalPicturesAreTheirFilesPixels() {
        QFETCH(QString, window);
        QFETCH(QString, view);
        QFETCH(QString, picture);
        auto* label = program->show(window)->findChild<QLabel*>(view);
        QVERIFY(label);
        const QImage expected = PictureStore::pixmap(picture).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(label->size(), expected.size()); // in device-independent pixels, at any scale
        if (scale() != 1.0)
            QSKIP("pixel for pixel only at 96 dpi");
        QCOMPARE(label->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"

// Run twice: at 96 dpi and at 200 % (QT_SCALE_FACTOR=2). Every window keeps
// its layout in device-independent pixels; at 200 % each of those is two
// device pixels, and a stretched picture is scaled smoothly from its source
// to the device pixels rather than scaled for 96 dpi and then doubled. At 96 dpi the pictures on the screen
// are their files' pixels exactly.
#include "assets/picture_catalogue.h"
#include "assets/picture_store.h"
#include "books/book_catalogue.h"
#include "info/info_window.h"
#include "shell/twips.h"
#include "support/program_fixture.h"
#include "support/window_grabs.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QTest>

using namespace lumo;
using lumo::testing::onScreen;
using lumo::testing::ProgramFixture;
using lumo::testing::rendered;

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

// The largest difference of any channel of any pixel of two images.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int row = 0; row < a.height(); ++row)
        for (int column = 0; column < a.width(); ++column) {
            const QRgb p = a.pixel(column, row), q = b.pixel(column, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The window as it draws itself, cut to what onScreen() gives of it.
QImage shownPart(QWidget& window) {
    return rendered(window).copy(QRect(QPoint(), window.size()));
}

// The picture file decoded in full, with nothing of the program's decoding.
QImage fileDecoded(const QString& identifier) {
    QImageReader reader(QStringLiteral(":/lumo/pictures/") +
                        PictureCatalogue::instance().fileFor(identifier).fileName);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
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

    // Every control of the pages and the information windows, in
    // device-independent pixels, worked out by hand from the twips of the
    // tables (15 twips to the pixel): the one geometry table of the suites,
    // run at 96 dpi and at 200 %. Each window has a fixed size.
    void windowsKeepTheirLayoutInDeviceIndependentPixels_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QVariantMap>("controls");  // object name: geometry
        QTest::addColumn<QStringList>("stretched"); // the pictures scaled to their boxes
        // the pad is a cross of 40 x 40 buttons: play, previous, next, close
        const auto page = [](QRect image1, QRect image2, QPoint play) {
            const QSize button(40, 40);
            return QVariantMap{{"Image1", image1},
                               {"Image2", image2},
                               {"Command1", QRect(play, button)},
                               {"Command4", QRect(play + QPoint(-40, 48), button)},
                               {"Command2", QRect(play + QPoint(40, 48), button)},
                               {"Command3", QRect(play + QPoint(0, 96), button)}};
        };
        const QSize normal(661, 538);
        const QPoint play(568, 392);
        const QStringList side{"Image2"};
        QTest::newRow("Form2, first of book 1")
            << "Form2" << normal << page(QRect(33, 33, 539, 351), QRect(544, 0, 113, 185), play) << side;
        QTest::newRow("Form12, side picture ends at the right edge")
            << "Form12" << normal << page(QRect(33, 33, 414, 216), QRect(488, 8, 173, 241), play) << side;
        QTest::newRow("Form13, pad one pixel left")
            << "Form13" << normal << page(QRect(33, 33, 497, 345), QRect(536, 8, 113, 196), QPoint(567, 392))
            << side;
        QTest::newRow("Form20, side picture above the client area")
            << "Form20" << normal << page(QRect(24, 104, 576, 338), QRect(544, -16, 113, 196), play) << side;
        QTest::newRow("Form21, narrower, pad shifted")
            << "Form21" << QSize(651, 538)
            << page(QRect(26, 33, 583, 403), QRect(536, 0, 113, 196), QPoint(560, 392)) << side;
        QTest::newRow("frmAbout") << "frmAbout" << QSize(766, 503)
                                  << QVariantMap{{"Command3", QRect(352, 424, 88, 64)},
                                                 {"Image1", QRect(576, 8, 182, 302)},
                                                 {"Image2", QRect(-48, 32, 861, 371)}}
                                  << QStringList{"Image1"};
        QTest::newRow("frmAbout1") << "frmAbout1" << QSize(941, 579)
                                   << QVariantMap{{"Command3", QRect(728, 456, 88, 64)},
                                                  {"Image1", QRect(784, -8, 166, 309)},
                                                  {"Image2", QRect(16, 0, 922, 542)}}
                                   << QStringList{"Image1"};
    }
    void windowsKeepTheirLayoutInDeviceIndependentPixels() {
        QFETCH(QString, window);
        QFETCH(QSize, client);
        QFETCH(QVariantMap, controls);
        QFETCH(QStringList, stretched);
        QWidget* shown = program->show(window);
        QCOMPARE(shown->size(), client);
        QCOMPARE(shown->minimumSize(), client); // the user cannot resize it
        QCOMPARE(shown->maximumSize(), client);
        QCOMPARE(shown->devicePixelRatioF(), scale());
        const QPixmap screen = shown->grab();
        QCOMPARE(screen.size(), client * scale()); // device pixels
        for (auto control = controls.cbegin(); control != controls.cend(); ++control) {
            auto* widget = shown->findChild<QWidget*>(control.key());
            QVERIFY2(widget, qPrintable(control.key()));
            QCOMPARE(widget->geometry(), control.value().toRect());
            if (auto* picture = qobject_cast<QLabel*>(widget))
                QVERIFY2(picture->hasScaledContents() == stretched.contains(control.key()),
                         qPrintable(control.key()));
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

    // Whatever format a picture is kept in, a view draws it exactly as it
    // would draw the file's pixels decoded in full (four bytes a pixel), at
    // its natural size or stretched. At 200 % Qt's smooth doubling of a
    // picture at its natural size rounds differently for one- and
    // three-byte pixels: up to two steps of 255, never more.
    void picturesAreDrawnAsTheirFilesDecodedInFull_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("picture");
        QTest::newRow("word list") << "Form4"
                                   << "Image1"
                                   << "Form4.Image1.Picture";
        QTest::newRow("blank background") << "Form17"
                                          << "Picture"
                                          << "Form17.Picture";
        QTest::newRow("illustration, stretched") << "Form3"
                                                 << "Image2"
                                                 << "Form3.Image2.Picture";
        QTest::newRow("illustration, book 2, stretched") << "Form13"
                                                         << "Image2"
                                                         << "Form13.Image2.Picture";
        QTest::newRow("title") << "Form1"
                               << "Image1"
                               << "Form1.Image1.Picture";
        QTest::newRow("information text with colour") << "frmAbout1"
                                                      << "Image2"
                                                      << "frmAbout1.Image2.Picture";
        QTest::newRow("sculpture, stretched") << "frmAbout1"
                                              << "Image1"
                                              << "frmAbout1.Image1.Picture";
    }
    void picturesAreDrawnAsTheirFilesDecodedInFull() {
        QFETCH(QString, window);
        QFETCH(QString, view);
        QFETCH(QString, picture);
        auto* label = program->show(window)->findChild<QLabel*>(view);
        QVERIFY(label);
        QLabel expected;
        expected.setFrameShape(QFrame::NoFrame);
        expected.setContentsMargins(0, 0, 0, 0);
        expected.setPixmap(QPixmap::fromImage(fileDecoded(picture)));
        expected.setScaledContents(label->hasScaledContents());
        expected.resize(label->size());
        if (scale() == 1.0) {
            QCOMPARE(rendered(*label), rendered(expected));
        } else {
            const int difference = largestDifference(rendered(*label), rendered(expected));
            QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
        }
    }

    // A hidden window gives its backing store back; shown again, the window
    // system is given exactly what it had before.
    void hiddenWindowShownAgainLooksTheSame_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("away"); // the control that puts it away
        QTest::addColumn<QString>("back"); // the window and control that bring it back
        QTest::addColumn<QString>("control");
        QTest::newRow("a page turned away and back") << "Form4"
                                                     << "Command2"
                                                     << "Form5"
                                                     << "Command4";
        QTest::newRow("a page closed and opened again") << "Form2"
                                                        << "Command3"
                                                        << "Form1"
                                                        << "Command1";
        QTest::newRow("information window put away and opened again") << "frmAbout"
                                                                      << "Command3"
                                                                      << "Form1"
                                                                      << "CH3";
    }
    void hiddenWindowShownAgainLooksTheSame() {
        QFETCH(QString, window);
        QFETCH(QString, away);
        QFETCH(QString, back);
        QFETCH(QString, control);
        QWidget* shown = program->show(window);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTRY_COMPARE(onScreen(*shown), shownPart(*shown));
        const QImage before = onScreen(*shown);

        program->click(window, away);
        QVERIFY(!shown->isVisible());
        if (control.startsWith(QLatin1String("CH")))
            program->registry->window(back)->findChild<QAction*>(control)->trigger();
        else
            program->click(back, control);
        QCOMPARE(program->registry->window(window), shown); // the same window, not a new one
        QVERIFY(shown->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTRY_COMPARE(onScreen(*shown), before);
    }

    // A minimised window is still shown: it keeps its backing store, and
    // restored it looks as it did.
    void minimisedWindowRestoredLooksTheSame() {
        QWidget* page = program->show(QStringLiteral("Form6"));
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QTRY_COMPARE(onScreen(*page), shownPart(*page));
        const QImage before = onScreen(*page);
        page->showMinimized();
        QTRY_VERIFY(page->isMinimized());
        page->showNormal();
        QTRY_VERIFY(!page->isMinimized());
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QTRY_COMPARE(onScreen(*page), before);
    }
};

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"

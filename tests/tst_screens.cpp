// Several screens: pages and information windows open on the screen that
// holds the main window, placed there as on a single screen. Run on two X
// screens that are separate desktops, and on one desktop made of two
// screens side by side.
#include "support/program_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace lumo;
using lumo::testing::ProgramFixture;

class TestScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;

    QScreen* second() const { return QGuiApplication::screens().value(1); }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(second()->geometry().size(), QSize(1024, 768));
    }
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void windowsOpenOnTheMainWindowsScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("centre");  // of a page's client area
        QTest::addColumn<QPoint>("topLeft"); // of an information window's
        // pages: centred in the second screen's 1024x768
        QTest::newRow("a page") << "Form7" << QPoint(512, 384) << QPoint();
        QTest::newRow("the last page") << "Form13" << QPoint(512, 384) << QPoint();
        // information windows: 2340, 1935 twips from the screen's corner
        QTest::newRow("frmAbout") << "frmAbout" << QPoint() << QPoint(156, 129);
        QTest::newRow("frmAbout1") << "frmAbout1" << QPoint() << QPoint(156, 129);
    }
    void windowsOpenOnTheMainWindowsScreen() {
        QFETCH(QString, window);
        QFETCH(QPoint, centre);
        QFETCH(QPoint, topLeft);
        QWidget* main = program->show("Form1");
        main->setScreen(second());
        QTRY_COMPARE(main->screen(), second());
        QTRY_COMPARE(main->windowHandle()->screen(), second());

        const QPoint origin = second()->geometry().topLeft();
        QWidget* shown = program->show(window);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(shown->screen(), second());
        QCOMPARE(shown->windowHandle()->screen(), second());
        if (centre.isNull())
            QCOMPARE(shown->geometry().topLeft(), origin + topLeft);
        else
            QVERIFY2((shown->geometry().center() - origin - centre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("centred at %1,%2")
                                    .arg(shown->geometry().center().x())
                                    .arg(shown->geometry().center().y())));
        QVERIFY(program->failures.isEmpty());
    }

    // Before the main window exists, and with it on the first screen, the
    // first screen is where everything opens.
    void firstScreenByDefault() {
        program->show("Form1");
        QWidget* page = program->show("Form7");
        QCOMPARE(page->screen(), QGuiApplication::primaryScreen());
        QVERIFY((page->geometry().center() - QPoint(640, 400)).manhattanLength() <= 2);
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"

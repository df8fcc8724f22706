// What the X server and a real window manager hold for the program's
// windows: titles without text, the maximised main window, information
// windows off the taskbar and owned by nobody.
#include "shell/platform_window.h"
#include "support/program_fixture.h"

#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using namespace lumo;
using lumo::testing::ProgramFixture;

namespace {

QString xprop(const QWidget* window, const char* property) {
    QProcess process;
    process.start("xprop", {"-id", QString::number(window->winId()), QString::fromLatin1(property)});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool skipsTaskbar(const QWidget* window) {
    return xprop(window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR");
}

} // namespace

class TestX11Windows : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the X11 platform");
    }
    void init() {
        program = std::make_unique<ProgramFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(program->show("Form1")));
    }
    void cleanup() { program.reset(); }

    void titlesCarryNoText_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("main window") << "Form1" << QByteArray();
        QTest::newRow("a page") << "Form7" << QByteArray();
        QTest::newRow("frmAbout1") << "frmAbout1" << QByteArray();
        QTest::newRow("frmAbout") << "frmAbout" << QByteArray("SU");
    }
    // Both names are there, and hold exactly the title: a name that is
    // missing or unreadable is not an empty title.
    void titlesCarryNoText() {
        QFETCH(QString, window);
        QFETCH(QByteArray, title);
        QWidget* shown = program->show(window);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // xprop shows a name that is there but empty as "NAME(TYPE) =".
        const QString value = title.isEmpty() ? QString() : " \"" + QString::fromUtf8(title) + '"';
        QTRY_COMPARE_WITH_TIMEOUT(xprop(shown, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) =" + value, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(xprop(shown, "WM_NAME"), "WM_NAME(STRING) =" + value, 5000);
    }

    void mainWindowIsMaximised() {
        const QString state = xprop(program->registry->window("Form1"), "_NET_WM_STATE");
        QVERIFY2(state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                     state.contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
                 qPrintable(state));
    }

    void informationWindowsStayOffTheTaskbar_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("frmAbout") << "frmAbout";
        QTest::newRow("frmAbout1") << "frmAbout1";
    }
    void informationWindowsStayOffTheTaskbar() {
        QFETCH(QString, window);
        QWidget* info = program->show(window);
        QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(info), 5000);
        for (int round = 0; round < 3; ++round) {
            info->findChild<QToolButton*>("Command3")->click(); // hidden ...
            QTRY_VERIFY_WITH_TIMEOUT(!xprop(info, "WM_STATE").contains("Normal"), 5000);
            program->show(window); // ... and shown again
            QTRY_VERIFY_WITH_TIMEOUT(xprop(info, "WM_STATE").contains("Normal"), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(skipsTaskbar(info), 5000);
        }
        // still off the taskbar, and the state names each thing once
        const QString state = xprop(info, "_NET_WM_STATE");
        QCOMPARE(state.count("_NET_WM_STATE_SKIP_TASKBAR"), 1);
        QCOMPARE(state.count("_NET_WM_STATE_SKIP_PAGER"), 1);
        QVERIFY2(xprop(info, "WM_TRANSIENT_FOR").contains("not found"), "an information window has no owner");
        // the client area stands where its data puts it
        QCOMPARE(info->geometry().topLeft(), QPoint(156, 129));
    }

    // A window manager that leaves the state of a withdrawn window alone
    // must not find the same atoms again at each showing.
    void unmappedStateNamesEachAtomOnce() {
        QWidget window;
        window.winId(); // a native window, not mapped
        for (int showing = 0; showing < 3; ++showing)
            keepOffTaskbar(window);
        const QString state = xprop(&window, "_NET_WM_STATE");
        QCOMPARE(state.count("_NET_WM_STATE_SKIP_TASKBAR"), 1);
        QCOMPARE(state.count("_NET_WM_STATE_SKIP_PAGER"), 1);
    }

    void pagesKeepTheirTaskbarEntry() {
        QWidget* page = program->show("Form13");
        // the window manager has taken it in
        QTRY_VERIFY_WITH_TIMEOUT(xprop(page, "_NET_WM_STATE").startsWith("_NET_WM_STATE(ATOM)"), 5000);
        QVERIFY(!skipsTaskbar(page));
        QVERIFY(xprop(page, "WM_TRANSIENT_FOR").contains("not found"));
    }
};

QTEST_MAIN(TestX11Windows)
#include "tst_x11_windows.moc"

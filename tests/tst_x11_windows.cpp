// What the X server and a real window manager hold for the program's
// windows: titles without text, the maximised main window, information
// windows off the taskbar and owned by nobody.
#include "info/info_window.h"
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
        program->show("Form1");
        QTest::qWait(300);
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
        QTest::qWait(200);
        // xprop shows a name that is there but empty as "NAME(TYPE) =".
        const QString value = title.isEmpty() ? QString() : " \"" + QString::fromUtf8(title) + '"';
        QCOMPARE(xprop(shown, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) =" + value);
        QCOMPARE(xprop(shown, "WM_NAME"), "WM_NAME(STRING) =" + value);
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
        auto* info = static_cast<InfoWindow*>(program->show(window));
        QTest::qWait(300);
        QVERIFY(skipsTaskbar(info));
        for (int round = 0; round < 3; ++round) {
            info->closeButton()->click(); // hidden ...
            QTest::qWait(200);
            program->show(window); // ... and shown again
            QTest::qWait(300);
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
        QTest::qWait(300);
        QVERIFY(xprop(page, "_NET_WM_STATE").startsWith("_NET_WM_STATE(ATOM)"));
        QVERIFY(!skipsTaskbar(page));
        QVERIFY(xprop(page, "WM_TRANSIENT_FOR").contains("not found"));
    }
};

QTEST_MAIN(TestX11Windows)
#include "tst_x11_windows.moc"

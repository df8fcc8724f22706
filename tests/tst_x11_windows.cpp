// What the X server and a real window manager hold for the program's
// windows: titles without text, the maximised main window, information
// windows off the taskbar and owned by nobody.
#include "shell/platform_window.h"
#include "support/program_fixture.h"
#include "support/window_grabs.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace lumo;
using lumo::testing::onScreen;
using lumo::testing::ProgramFixture;
using lumo::testing::rendered;

namespace {

// The native window as it is now: Qt's X11 backend may have made it again
// under an identifier that the widget's winId() does not know yet.
QString xprop(const QWidget* window, const char* property) {
    const WId id = window->windowHandle() ? window->windowHandle()->winId() : window->winId();
    QProcess process;
    process.start("xprop", {"-id", QString::number(id), QString::fromLatin1(property)});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Waits until the window's grabs equal what wanted() gives, three in a row
// (a look that passes by is not the window's look), and says where the last
// grab differed if they never did. The grab that decides is the one
// reported: while the window manager maps and restacks, two grabs in a row
// may differ.
template <typename Wanted> QString waitUntilShown(QWidget& window, Wanted wanted, QImage* matched = nullptr) {
    QImage seen;
    QImage expected;
    int matchesInARow = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            seen = onScreen(window);
            expected = wanted();
            matchesInARow = seen == expected ? matchesInARow + 1 : 0;
            return matchesInARow == 3;
        },
        20000); // grabs included: a sanitizer build on a busy machine grabs slowly
    if (shown) {
        if (matched)
            *matched = seen;
        return {};
    }
    if (seen.size() != expected.size())
        return QStringLiteral("the window measures %1x%2 on screen, %3x%4 wanted")
            .arg(seen.width())
            .arg(seen.height())
            .arg(expected.width())
            .arg(expected.height());
    QRect differing;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (seen.pixel(x, y) != expected.pixel(x, y))
                differing |= QRect(x, y, 1, 1);
    return QStringLiteral("pixels differ within %1,%2 %3x%4 of the window")
        .arg(differing.x())
        .arg(differing.y())
        .arg(differing.width())
        .arg(differing.height());
}

QString waitUntilShown(QWidget& window, const QImage& wanted) {
    return waitUntilShown(window, [&] { return wanted; });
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

    // Qt writes the program's name into a native window when it makes it
    // again (a move to another X screen goes through the same steps), and
    // sends the title again when the window flags change: the empty title is
    // written again each time.
    void titlesStayEmpty_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("newNativeWindow"); // else new window flags
        QTest::newRow("a page, made again") << "Form7" << true;
        QTest::newRow("a page, new flags") << "Form7" << false;
        QTest::newRow("frmAbout1, made again") << "frmAbout1" << true;
        QTest::newRow("frmAbout1, new flags") << "frmAbout1" << false;
    }
    void titlesStayEmpty() {
        QFETCH(QString, window);
        QFETCH(bool, newNativeWindow);
        QWidget* shown = program->show(window);
        QTRY_COMPARE(xprop(shown, "WM_NAME"), "WM_NAME(STRING) =");
        const WId before = shown->winId();
        if (newNativeWindow) {
            shown->hide();
            shown->windowHandle()->destroy();
            shown->show();
        } else {
            shown->setWindowFlags(shown->windowFlags() | Qt::WindowStaysOnTopHint);
            shown->show();
        }
        QTRY_VERIFY(shown->windowHandle()->isExposed());
        QVERIFY(shown->windowHandle()->winId() != before); // a new native window
        QTRY_COMPARE(xprop(shown, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) =");
        QTRY_COMPARE(xprop(shown, "WM_NAME"), "WM_NAME(STRING) =");
        QTRY_COMPARE(xprop(shown, "_NET_WM_ICON_NAME"), "_NET_WM_ICON_NAME(UTF8_STRING) =");
        QTRY_COMPARE(xprop(shown, "WM_ICON_NAME"), "WM_ICON_NAME(STRING) =");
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

    // A hidden window gives its backing store (shared memory with the X
    // server) back; shown again, the X server holds the same pixels as
    // before, and every button still paints into the store made anew.
    void hiddenWindowShownAgainLooksTheSame_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("control");
        QTest::newRow("a page turned away and back") << "Form4"
                                                     << "Command2"
                                                     << "Form5"
                                                     << "Command4";
        QTest::newRow("information window put away and opened again") << "frmAbout1"
                                                                      << "Command3"
                                                                      << "Form1"
                                                                      << "";
    }
    void hiddenWindowShownAgainLooksTheSame() {
        QFETCH(QString, window);
        QFETCH(QString, away);
        QFETCH(QString, back);
        QFETCH(QString, control);
        QWidget* shown = program->show(window);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QImage before;
        QCOMPARE(waitUntilShown(
                     *shown, [&] { return rendered(*shown); }, &before),
                 QString());
        for (int round = 0; round < 3; ++round) {
            program->click(window, away);
            QTRY_VERIFY_WITH_TIMEOUT(!xprop(shown, "WM_STATE").contains("Normal"), 5000);
            if (control.isEmpty())
                program->show(window);
            else
                program->click(back, control);
            QCOMPARE(program->registry->window(window), shown); // the same window, not a new one
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            QCOMPARE(waitUntilShown(*shown, before), QString());
        }
        // A part painted alone lands in the new store too.
        auto* button = shown->findChildren<QAbstractButton*>().front();
        button->setDown(true);
        QVERIFY(QTest::qWaitFor([&] { return onScreen(*shown) != before; }, 20000));
        button->setDown(false);
        QCOMPARE(waitUntilShown(*shown, before), QString());
    }
};

QTEST_MAIN(TestX11Windows)
#include "tst_x11_windows.moc"

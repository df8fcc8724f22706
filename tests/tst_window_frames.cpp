// The frame each kind of window asks Qt for: the main window sizable with
// every title-bar button, the pages and the information windows fixed, with
// the window menu and the close box only, with Windows' fixed frame (without
// its hint a fixed size keeps a sizing border). Qt's Windows backend draws a close
// box only beside a window menu, and gives every button to a window that
// names none. An information window's QWindow has a transient parent only on
// Windows, where that keeps it off the taskbar; elsewhere no window has one.
#include "books/book_catalogue.h"
#include "support/program_fixture.h"

#include <QTest>
#include <QWindow>

using namespace lumo;
using lumo::testing::ProgramFixture;

namespace {

constexpr Qt::WindowFlags kTitleBar = Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                      Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kMenuAndClose =
    Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Qt::WindowFlags>("titleBar");
        QTest::addColumn<bool>("sizable");
        QTest::addColumn<bool>("offTaskbarByOwner"); // on Windows
        QTest::newRow("Form1") << "Form1" << kTitleBar << true << false;
        for (const PageSpec& page : BookCatalogue::pages())
            QTest::newRow(qPrintable(page.windowName)) << page.windowName << kMenuAndClose << false << false;
        QTest::newRow("frmAbout") << "frmAbout" << kMenuAndClose << false << true;
        QTest::newRow("frmAbout1") << "frmAbout1" << kMenuAndClose << false << true;
    }
    void frames() {
        QFETCH(QString, kind);
        QFETCH(Qt::WindowFlags, titleBar);
        QFETCH(bool, sizable);
        QFETCH(bool, offTaskbarByOwner);
        ProgramFixture program;
        program.show("Form1");
        QWidget* window = program.show(kind);
        QWindow* native = window->windowHandle();
        QVERIFY(native);
        QCOMPARE(native->flags() & Qt::WindowType_Mask, Qt::Window);
        QCOMPARE(native->flags() & kTitleBar, titleBar);
        QCOMPARE(native->minimumSize() != native->maximumSize(), sizable);
        // on Windows a fixed size alone keeps a sizing border
        QCOMPARE(native->flags().testFlag(Qt::MSWindowsFixedSizeDialogHint), !sizable);
#if defined(Q_OS_WIN)
        const bool owned = offTaskbarByOwner;
#else
        Q_UNUSED(offTaskbarByOwner);
        const bool owned = false;
#endif
        // also when shown again
        for (int showing = 0; showing < 2; ++showing) {
            QCOMPARE(native->transientParent() != nullptr, owned);
            if (owned)
                QVERIFY(!native->transientParent()->isVisible());
            program.registry->hide(*window);
            program.show(kind);
            native = window->windowHandle();
        }
    }
};

QTEST_MAIN(TestWindowFrames)
#include "tst_window_frames.moc"

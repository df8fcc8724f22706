// The main window: its pictures and buttons where they belong, focus,
// maximised state, the start-up sound on Load, the book buttons, and its
// close ending the program.
#include "app/lumo_program.h"
#include "app/main_window.h"
#include "media/media_engine.h"
#include "shell/platform_window.h"
#include "support/program_fixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <mutex>

using namespace lumo;
using lumo::testing::ProgramFixture;
using lumo::testing::programWindows;
using lumo::testing::visibleProgramWindows;

namespace {

// What the media threads say, gathered from any thread.
std::mutex mediaMessagesLock;
// Media threads append here and the test thread reads, so every access holds mediaMessagesLock.
QStringList mediaMessages;
// The handler that was installed before gatherMediaMessages; every message outside the media
// category is passed on to it.
QtMessageHandler otherMessages = nullptr;
// Matches the category name exactly, so only "lumo.media" messages are kept; messages from any
// other category, including longer names, go to the previous handler.
void gatherMediaMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && QLatin1String(context.category) == QLatin1String("lumo.media")) {
        const std::lock_guard<std::mutex> hold(mediaMessagesLock);
        mediaMessages << message;
        return;
    }
    otherMessages(type, context, message);
}

// Counts, under the lock, the gathered messages that contain text as a case-sensitive substring.
int mediaMessagesContaining(const QString& text) {
    const std::lock_guard<std::mutex> hold(mediaMessagesLock);
    return int(mediaMessages.filter(text).size());
}

} // namespace

// Each test gets a new fixture with Form1 shown as a MainWindow, and cleanup() destroys it.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;
    MainWindow* main = nullptr;

private Q_SLOTS:
    void init() {
        program = std::make_unique<ProgramFixture>();
        main = static_cast<MainWindow*>(program->show("Form1"));
    }
    void cleanup() { program.reset(); }

    void controlsStandWhereTheyBelong_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("title picture") << "Image1" << QRect(248, 16, 776, 343);
        QTest::newRow("book 2 label") << "Image2" << QRect(352, 392, 249, 89);
        QTest::newRow("book 1 label, stretched from 261x78") << "Image3" << QRect(816, 392, 261, 89);
        QTest::newRow("book 2 button") << "Command2" << QRect(448, 496, 47, 50);
        QTest::newRow("book 1 button") << "Command1" << QRect(912, 496, 47, 50);
    }
    void controlsStandWhereTheyBelong() {
        QFETCH(QString, control);
        QFETCH(QRect, pixels);
        // Geometry is relative to the central widget, whose top edge must sit right at the menu
        // bar's height.
        auto* widget = main->centralWidget()->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), pixels);
        // positions count from the client area, below the menu bar
        QCOMPARE(main->centralWidget()->mapTo(main, QPoint(0, 0)).y(), main->menuBar()->height());
    }

    // Image3 stretches its 261x78 pixmap over its 261x89 label. The title picture is not scaled,
    // so its pixmap must already match its label. The book button shows a 32x32 icon with no text
    // and no tooltip.
    void picturesAreShownByTheDisplayRules() {
        auto* label1 = main->centralWidget()->findChild<QLabel*>("Image3");
        QVERIFY(label1->hasScaledContents());
        QCOMPARE(label1->pixmap().size(), QSize(261, 78));
        auto* title = main->centralWidget()->findChild<QLabel*>("Image1");
        QVERIFY(!title->hasScaledContents());
        QCOMPARE(title->pixmap().size(), title->size());
        auto* button = main->centralWidget()->findChild<QPushButton*>("Command1");
        QCOMPARE(button->iconSize(), QSize(32, 32));
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->toolTip().isEmpty());
    }

    void opensMaximisedWithoutTitleAndWithTheBook1ButtonFocused() {
        QVERIFY(main->isVisible());
        QVERIFY(main->windowState() & Qt::WindowMaximized);
        QVERIFY(main->windowTitle().isEmpty());
        auto* book1 = main->centralWidget()->findChild<QPushButton*>("Command1");
        auto* book2 = main->centralWidget()->findChild<QPushButton*>("Command2");
        QCOMPARE(main->focusWidget(), book1);
        // Widgets that do not take Tab focus are skipped, so book 2 must be the next Tab stop
        // after book 1.
        QWidget* next = book1->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, book2);
        QVERIFY(!main->windowIcon().isNull());
    }

    void restoredClientAreaIsCentred() {
        main->setWindowState(Qt::WindowNoState);
        // Restored, the client area is 917x578, while the book 1 button spans x 912 to 959 and so
        // reaches past its right edge.
        QCOMPARE(main->centralWidget()->size(), QSize(917, 578));
        const QPoint offCentre =
            main->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // QRect::center() rounds down: a pixel either way is centred
        QVERIFY2(std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // Nothing is laid out again: the book 1 button keeps its place outside.
        QCOMPARE(main->centralWidget()->findChild<QPushButton*>("Command1")->pos(), QPoint(912, 496));
    }

    void loadStartsTheStartUpSoundQuietlyFor150Passes() {
        const auto& players = program->players.players();
        // Loading starts three players, one per media root, all with the same settings and none
        // stopped.
        QCOMPARE(players.size(), std::size_t(3));
        QCOMPARE(program->locationsOfTrio(0), (QStringList{"/r1/2020.mp4", "/r2/2020.mp4", "/r3/2020.mp4"}));
        for (const auto& player : players) {
            QCOMPARE(player->settings, (PlayerSettings{9, 150}));
            QCOMPARE(player->stops, 0);
        }
    }

    void onlyTheMainWindowExistsAtStart() { QCOMPARE(programWindows(), QStringList{"Form1"}); }

    void bookButtonsShowTheFirstPages_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("book 1") << "Command1"
                                << "Form2";
        QTest::newRow("book 2") << "Command2"
                                << "Form13";
    }
    void bookButtonsShowTheFirstPages() {
        QFETCH(QString, button);
        QFETCH(QString, page);
        program->click("Form1", button);
        QWidget* shown = program->registry->window(page);
        QVERIFY(shown && shown->isVisible());
        // The second click must return the same page, and the main window stays visible beside it.
        program->click("Form1", button); // again: no second window
        QCOMPARE(program->registry->window(page), shown);
        QCOMPARE(programWindows(), (QStringList{"Form1", page}));
        QVERIFY(main->isVisible());
    }

    void closingTheMainWindowEndsTheProgram() {
        program->click("Form1", "Command1");
        program->click("Form1", "Command2");
        program->click("Form2", "Command1"); // a page sounds
        // close() must return true: closing the main window ends the program once, with no
        // confirmation and no failure reported.
        QVERIFY(main->close());
        QCOMPARE(program->exits, 1);
        QVERIFY(visibleProgramWindows().isEmpty());
        for (const char* kind : {"Form1", "Form2", "Form13"})
            QVERIFY2(!program->registry->window(kind), kind); // the registry holds none
        QVERIFY(program->failures.isEmpty());
    }

    // The real sound engine, put together with the windows as the program
    // does it, finds no media backend (here: one the user named that is not
    // installed): that is reported, and the program ends.
    void aMissingMediaBackendIsReportedAndEndsTheProgram() {
        // The fixture is destroyed first, so its windows and players do not exist beside this
        // registry.
        program.reset();
        // The variable is set before the engine starts, so the player it creates asks for a
        // backend that cannot be found.
        qputenv("QT_MEDIA_BACKEND", "nonexistent");
        QStringList failures;
        int exits = 0;
        int status = -1;
        MediaEngine engine; // outlives the windows' players
        {
            // The first callback gathers failure messages, and the second counts exits and keeps
            // the last status code.
            WindowRegistry registry([&](const QString& message) { failures << message; },
                                    [&](int code) {
                                        ++exits;
                                        status = code;
                                    });
            const MediaRoots roots{{QStringLiteral("/r1/"), QStringLiteral("/r2/"), QStringLiteral("/r3/")}};
            composeProgram(registry, engine, roots, [] { return false; });
            // Each media thread says when it has looked for the start-up
            // sound, which it does after its own start: the engine is not
            // ended before all three have started.
            QLoggingCategory::setFilterRules(QStringLiteral("lumo.media.debug=true"));
            // The previous handler is saved before the one that gathers media messages goes in;
            // the scope guard restores it and the filter rules when the block is left, even when a
            // QTRY check returns early.
            otherMessages = qInstallMessageHandler(gatherMediaMessages);
            const auto restoreMessages = qScopeGuard([] {
                qInstallMessageHandler(otherMessages);
                QLoggingCategory::setFilterRules(QString());
            });
            engine.start();
            registry.show(QStringLiteral("Form1"));
            registry.show(QStringLiteral("Form2"));
            // Waits up to 20 s for the exit, then for the three messages naming 2020.mp4, one from
            // each media thread.
            QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(mediaMessagesContaining("2020.mp4"), 3, 20000);
            // The program ends with status 1 and exactly one failure message, and every window is
            // gone from the registry and the screen.
            QCOMPARE(status, 1);
            QCOMPARE(failures,
                     QStringList{"The sound player cannot be created: no media backend is available."});
            QVERIFY(visibleProgramWindows().isEmpty());
            QVERIFY(!registry.window(QStringLiteral("Form1")));
        }
        // Clearing the variable keeps it from reaching the tests that run after this one.
        qunsetenv("QT_MEDIA_BACKEND");
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"

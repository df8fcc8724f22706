// The menu bar, the exit confirmation and the two information windows.
#include "app/exit_confirmation.h"
#include "app/main_window.h"
#include "info/info_window.h"
#include "support/program_fixture.h"

#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lumo;
using lumo::testing::ProgramFixture;
using lumo::testing::programWindows;

namespace {

// Returns null when no action under the menu bar carries that name, since findChild searches the
// bar's children recursively; the static_cast relies on main being the QMainWindow that init()
// shows.
QAction* menuEntry(QWidget* main, const QString& name) {
    return static_cast<QMainWindow*>(main)->menuBar()->findChild<QAction*>(name);
}

// The "Zabti" button, found by its name as a user's tools find it.
QToolButton* zabtiOf(QWidget* window) {
    // findChild searches every descendant of the window and returns null when no tool button has
    // that object name.
    return window->findChild<QToolButton*>(QStringLiteral("Command3"));
}

} // namespace

// Every test starts from a new ProgramFixture with Form1 shown, and cleanup() destroys it, so
// windows, players and counters never carry over from one test to the next.
class TestInfoMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;
    // Set by each init() to the window the fixture shows for "Form1", and valid only until
    // cleanup() resets the fixture.
    QWidget* main = nullptr;

    // Triggers the action directly, so no menu is opened; this works because each entry is a plain
    // top-level command with no submenu, as menuBarHoldsThreeCommands checks.
    void choose(const QString& entry) { menuEntry(main, entry)->trigger(); }

private Q_SLOTS:
    void init() {
        program = std::make_unique<ProgramFixture>();
        main = program->show("Form1");
    }
    void cleanup() { program.reset(); }

    // Each action on the bar must be a plain, enabled command: no submenu, shortcut, check state
    // or separator.
    void menuBarHoldsThreeCommands() {
        const QList<QAction*> actions = static_cast<QMainWindow*>(main)->menuBar()->actions();
        QStringList captions;
        for (QAction* action : actions) {
            captions << action->text();
            QVERIFY(!action->menu());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->isCheckable());
            QVERIFY(!action->isSeparator());
            QVERIFY(action->isEnabled());
        }
        // The captions are compared as a list, so their order counts; only the first and third
        // object names are checked.
        QCOMPARE(captions, (QStringList{"Galadi", "Su", "Ndurui"}));
        QCOMPARE(actions[0]->objectName(), QStringLiteral("CH2"));
        QCOMPARE(actions[2]->objectName(), QStringLiteral("Exit"));
    }

    // Each row pairs the menu action's object name with the registry name of the window it opens.
    void entriesShowOneWindowEach_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::newRow("Galadi") << "CH2"
                                << "frmAbout1";
        QTest::newRow("Su") << "CH3"
                            << "frmAbout";
    }
    void entriesShowOneWindowEach() {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        // Choosing the entry a second time must hand back the same window, and only one window of
        // that kind may exist.
        choose(entry);
        QWidget* first = program->registry->window(window);
        QVERIFY(first && first->isVisible());
        choose(entry);
        QCOMPARE(program->registry->window(window), first);
        QCOMPARE(programWindows().count(window), 1);
    }

    // Zabti only hides the window: choosing the entry again shows the same object with the
    // geometry it had.
    void zabtiHidesAndTheWindowComesBackWhereItWasLeft() {
        choose("CH3");
        auto* about = static_cast<InfoWindow*>(program->registry->window("frmAbout"));
        // The window is moved first so that the compared geometry differs from the place where it
        // first opens.
        about->move(300, 200);
        const QRect where = about->geometry();
        zabtiOf(about)->click();
        QVERIFY(!about->isVisible());
        choose("CH3");
        QCOMPARE(program->registry->window("frmAbout"), about);
        QCOMPARE(about->geometry(), where);
    }

    // The close box destroys the window, and the next one opens at (156, 129), not where the
    // closed one was moved to at (400, 300).
    void closeBoxDestroysAndTheNextOneOpensAtTheStoredPosition() {
        choose("CH2");
        QPointer<QWidget> about = program->registry->window("frmAbout1");
        about->move(400, 300);
        about->close();
        // close() only schedules deletion; with no event loop running here, the DeferredDelete
        // events must be sent by hand before the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about.isNull());
        choose("CH2");
        QCOMPARE(program->registry->window("frmAbout1")->geometry().topLeft(), QPoint(156, 129));
    }

    // Book 1 opens Form2, and its first button starts the narration. Hiding one information window
    // and closing the other must stop no sound: the three start-up players plus the three
    // narration players make six, all still sounding.
    void bothOpenAtOnceAndSoundGoesOn() {
        program->click("Form1", "Command1");
        program->click("Form2", "Command1"); // the page's narration, over the start-up sound
        choose("CH2");
        choose("CH3");
        QVERIFY(program->registry->window("frmAbout")->isVisible());
        QVERIFY(program->registry->window("frmAbout1")->isVisible());
        zabtiOf(program->registry->window("frmAbout"))->click();
        program->registry->window("frmAbout1")->close();
        QCOMPARE(program->players.players().size(), std::size_t(6)); // the main window's and the page's
        for (const auto& player : program->players.players())
            QVERIFY(player->sounding());
        QVERIFY(program->registry->window("Form2")->isVisible());
    }

    void escapeDoesNotCloseAnInformationWindow() {
        choose("CH3");
        QWidget* about = program->registry->window("frmAbout");
        // The key is sent both to the window and to its focus widget, because a key click only
        // reaches the widget it is aimed at; neither path may close the window.
        QTest::keyClick(about, Qt::Key_Escape);
        QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
        QVERIFY(about->isVisible());
    }

    // frmAbout1 has an empty title, while frmAbout is titled "SU".
    void windowData_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("frmAbout") << "CH3"
                                  << "frmAbout"
                                  << "SU";
        QTest::newRow("frmAbout1") << "CH2"
                                   << "frmAbout1"
                                   << "";
    }
    // Both windows must be parentless, normal top-level windows without minimise or maximise
    // hints, open at (156, 129), with focus on Zabti.
    void windowData() {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        QFETCH(QString, title);
        // the sizes and places of its controls: tst_high_dpi
        choose(entry);
        QWidget* info = program->registry->window(window);
        QCOMPARE(info->windowTitle(), title);
        QCOMPARE(info->geometry().topLeft(), QPoint(156, 129));
        const QRect illustration = info->findChild<QLabel*>("Image1")->geometry();
        const QRect button = zabtiOf(info)->geometry();
        QVERIFY(!info->parentWidget());
        QVERIFY(!(info->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(info->windowFlags() & Qt::WindowType_Mask, Qt::Window); // a normal top-level window
        // the illustration lies above the text picture, the button above both
        QCOMPARE(info->childAt(illustration.center())->objectName(), QStringLiteral("Image1"));
        QCOMPARE(info->childAt(button.center())->objectName(), QStringLiteral("Command3"));
        QCOMPARE(info->focusWidget(), zabtiOf(info));
    }

    void zabtiButtonLooksTheSameEverywhere() {
        choose("CH3");
        QToolButton* zabti = zabtiOf(program->registry->window("frmAbout"));
        QCOMPARE(zabti->text(), QStringLiteral("Zabti"));
        QCOMPARE(zabti->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(zabti->iconSize(), QSize(32, 32));
        // QFontInfo reports the font actually resolved, so the family only has to contain one of
        // two names; a failure prints the family that was found.
        const QFontInfo font(zabti->font());
        QCOMPARE(font.pointSize(), 12);
        QVERIFY(font.bold());
        QVERIFY(!font.italic());
        QVERIFY2(font.family().contains("Century") || font.family().contains("Schola"),
                 qPrintable(font.family()));
    }

    // The box is only built, not run. show() lays out its buttons, so that comparing their global
    // x positions shows OK to the left of Cancel.
    void exitBoxSettings() {
        const auto box = makeExitConfirmationBox();
        QCOMPARE(box->text(), QStringLiteral("NDURUI"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Lumo"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(box->defaultButton()->objectName(), QStringLiteral("ok"));
        QCOMPARE(box->escapeButton()->objectName(), QStringLiteral("cancel"));
        box->show();
        auto* ok = box->findChild<QPushButton*>("ok");
        auto* cancel = box->findChild<QPushButton*>("cancel");
        QVERIFY(ok->mapToGlobal(QPoint()).x() < cancel->mapToGlobal(QPoint()).x());
    }

    void exitBoxAnswers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Enter answers OK") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape answers Cancel") << int(Qt::Key_Escape) << false;
    }
    void exitBoxAnswers() {
        QFETCH(int, key);
        QFETCH(bool, ends);
        // The zero timer fires only once an event loop runs, which here happens inside
        // askExitConfirmation's box. Capturing by reference holds because the lambda runs while
        // that call is still blocking.
        bool boxWasActive = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            boxWasActive = box != nullptr;
            if (box) {
                // Return answers with the default button (OK, which ends the program) and Escape
                // with the escape button (Cancel).
                QTest::keyClick(box, Qt::Key(key));
                return;
            }
            // Not the active modal window: put whatever box there is away, so
            // that the test fails below instead of waiting for ever.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(top))
                    other->reject();
        });
        const bool answered = askExitConfirmation();
        // If the box was never the active modal widget, the timer rejected it instead, so this
        // check fails rather than the test hanging.
        QVERIFY(boxWasActive);
        QCOMPARE(answered, ends);
    }

    // The third row covers a box that cannot be shown: it counts as not ending the program.
    void exitOutcomes_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("ends");
        QTest::newRow("OK") << true << false << true;
        QTest::newRow("Cancel") << false << false << false;
        QTest::newRow("box cannot be shown") << false << true << false;
    }
    void exitOutcomes() {
        QFETCH(bool, answer);
        QFETCH(bool, fails);
        QFETCH(bool, ends);
        // Both books, the narration and frmAbout are open, so the exit has windows and players to
        // tear down.
        program->click("Form1", "Command1");
        program->click("Form1", "Command2");
        program->click("Form2", "Command1");
        choose("CH3");
        program->answerExitWith = answer;
        program->exitQuestionFails = fails;
        choose("Exit");
        // The question is asked exactly once, and even a failed question reports nothing through
        // failures.
        QCOMPARE(program->exitAnswers, 1);
        QCOMPARE(program->exits, ends ? 1 : 0);
        QVERIFY(program->failures.isEmpty()); // the confirmation reports nothing
        if (ends) {
            QVERIFY(lumo::testing::visibleProgramWindows().isEmpty());
            for (const char* kind : {"Form1", "Form2", "Form13", "frmAbout"})
                QVERIFY2(!program->registry->window(kind), kind); // the registry holds none
        } else {
            // When the program does not end, all four windows stay and no player has been stopped.
            QCOMPARE(programWindows(), (QStringList{"Form1", "Form13", "Form2", "frmAbout"}));
            for (const auto& player : program->players.players())
                QCOMPARE(player->stops, 0);
            // No earlier answer is remembered: a second Exit asks again and raises the count to 2.
            choose("Exit"); // asked again each time
            QCOMPARE(program->exitAnswers, 2);
        }
    }
};

QTEST_MAIN(TestInfoMenu)
#include "tst_info_menu.moc"

// Many random steps by an impatient user: pad buttons, the book buttons, the
// menu (the exit question answered Cancel), "Zabti" and close requests on
// every window but the main one. After each step the windows on the screen
// are those a model of the user's steps expects, and no kind has two.
#include "books/book_catalogue.h"
#include "info/info_window.h"
#include "media/media_backend.h"
#include "media/media_engine.h"
#include "support/narrations.h"
#include "support/program_fixture.h"
#include "support/sound_recorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::testing;

namespace {

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

void dropClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList allKinds() {
    QStringList kinds{QStringLiteral("Form1")};
    for (const PageSpec& page : BookCatalogue::pages())
        kinds << page.windowName;
    for (const InfoWindowData& info : InfoCatalogue::windows())
        kinds << info.windowName;
    return kinds;
}

// The offscreen platform says what it cannot do (raise a window, pass on
// size hints) at every page turn; ten thousand steps of that would bury
// anything else.
QtMessageHandler otherMessages = nullptr;
void dropRaiseNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        otherMessages(type, context, message);
}

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT

    // The random steps, checked after each one.
    void walk(ProgramFixture& program, int steps) {
        program.answerExitWith = false; // Cancel
        QWidget* mainWindow = program.show("Form1");
        const QStringList kinds = allKinds();
        QStringList infoKinds;
        for (const InfoWindowData& info : InfoCatalogue::windows())
            infoKinds << info.windowName;

        QSet<QString> expected{"Form1"}; // what the user should see
        QRandomGenerator rng(20261212);
        const double startMiB = residentMiB();
        double peakMiB = startMiB;
        for (int step = 0; step < steps; ++step) {
            const QStringList visible(expected.begin(), expected.end());
            const QString window = visible.at(int(rng.bounded(qsizetype(visible.size()))));
            QString did;
            if (window == "Form1") {
                switch (rng.bounded(5)) {
                case 0:
                case 1: {
                    const int book = 1 + int(rng.bounded(2));
                    program.click("Form1", book == 1 ? "Command1" : "Command2");
                    expected.insert(BookCatalogue::firstPage(book));
                    did = QStringLiteral("book %1").arg(book);
                    break;
                }
                case 2:
                case 3: {
                    const QString info = infoKinds.at(int(rng.bounded(qsizetype(infoKinds.size()))));
                    mainWindow->findChild<QAction*>(info == "frmAbout" ? "CH3" : "CH2")->trigger();
                    expected.insert(info);
                    did = "menu " + info;
                    break;
                }
                default:
                    mainWindow->findChild<QAction*>("Exit")->trigger(); // answered Cancel
                    did = "exit, cancelled";
                }
            } else if (infoKinds.contains(window)) {
                if (rng.bounded(2) == 0)
                    program.registry->window(window)->findChild<QAbstractButton*>("Command3")->click();
                else
                    program.registry->window(window)->close();
                expected.remove(window);
                did = "put away " + window;
            } else {
                const PageSpec& page = BookCatalogue::page(window);
                switch (rng.bounded(6)) {
                case 0:
                case 1:
                    program.click(window, "Command1");
                    did = "play " + window;
                    break;
                case 2:
                    program.click(window, "Command2");
                    expected.remove(window);
                    expected.insert(page.nextPage);
                    did = "next from " + window;
                    break;
                case 3:
                    program.click(window, "Command4");
                    expected.remove(window);
                    expected.insert(page.previousPage);
                    did = "previous from " + window;
                    break;
                case 4:
                    program.click(window, "Command3");
                    expected.remove(window);
                    did = "close " + window;
                    break;
                default:
                    program.registry->window(window)->close();
                    expected.remove(window);
                    did = "close request on " + window;
                }
            }
            dropClosedWindows();

            const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(did);
            QVERIFY2(program.failures.isEmpty(), qPrintable(where + ": " + program.failures.join("; ")));
            QVERIFY2(program.exits == 0, qPrintable(where));
            QSet<QString> seen;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!kinds.contains(top->objectName()))
                    continue;
                QVERIFY2(!seen.contains(top->objectName()), qPrintable(where + ": two " + top->objectName()));
                seen.insert(top->objectName());
                QCOMPARE(program.registry->window(top->objectName()), top);
                QVERIFY2(top->isVisible() == expected.contains(top->objectName()),
                         qPrintable(where + ": " + top->objectName() +
                                    (top->isVisible() ? " is shown" : " is not shown")));
            }
            for (const QString& kind : expected)
                QVERIFY2(seen.contains(kind), qPrintable(where + ": no " + kind));
            if (step % 500 == 0)
                peakMiB = std::max(peakMiB, residentMiB());
        }
        qInfo("resident memory: %.1f MiB at the start, %.1f MiB at most, %.1f MiB after %d steps", startMiB,
              std::max(peakMiB, residentMiB()), residentMiB(), steps);
    }

private Q_SLOTS:
    void initTestCase() { otherMessages = qInstallMessageHandler(dropRaiseNotes); }

    void randomStepsKeepTheWindowsAsTheUserMadeThem() {
        ProgramFixture program;
        walk(program, 10000);
    }

    // The same with the real sound engine and every sound file in one root,
    // on the private sound server (the ctest entry tst_monkey_real_sound):
    // the media objects are really made, played and given back. Under
    // LeakSanitizer this shows that nothing of them outlives its window;
    // and once the windows are gone, nothing sounds.
    void randomStepsWithTheRealEngineAndSound() {
        // Only on the private server: never on a desktop's own sound server.
        if (qEnvironmentVariableIsEmpty("LUMO_MONKEY_SOUND_SERVER"))
            QSKIP("needs the private sound server: run as tst_monkey_real_sound");
        QTemporaryDir shelf;
        for (const char* root : {"root1", "root2", "root3"})
            QVERIFY(QDir(shelf.path()).mkpath(root));
        QVERIFY(makeTone(shelf.filePath("root2/2020.mp4"), 220, 0.5));
        for (const Narration& narration : kNarrations)
            QVERIFY(makeTone(shelf.filePath("root2/") + narration.file, 660, 0.4));
        const MediaRoots roots{{shelf.filePath("root1"), shelf.filePath("root2"), shelf.filePath("root3")}};
        prepareMediaBackend(); // as the program does before it starts its engine
        MediaEngine engine;
        engine.start();
        {
            ProgramFixture program(engine, roots);
            walk(program, 1500);
            if (QTest::currentTestFailed())
                return;
            // The engine really sounds. Once seen is enough: the start-up
            // sound's stream pauses between its passes, and a second look
            // may fall in such a pause.
            QVERIFY(QTest::qWaitFor([] { return playingStreams() > 0; }, 30000));
            for (const QString& kind : allKinds().mid(1)) {
                for (int round = 0; round < 5; ++round) {
                    program.show(kind);
                    if (!kind.startsWith("frm"))
                        program.click(kind, "Command1");
                    program.registry->window(kind)->close();
                    dropClosedWindows();
                    QVERIFY(!program.registry->window(kind));
                }
            }
            QVERIFY(program.failures.isEmpty());
            program.registry->window("Form1")->close(); // ends the program
            QCOMPARE(program.exits, 1);
        }
        // Every stream gone, and it stays so: the start-up sound, which
        // would begin pass after pass, is heard no more. (Silence can only
        // be listened to for a while.)
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 30000);
        SoundRecorder recorder;
        recorder.start();
        QTest::qWait(1500);
        const SoundMeasure after = measure(recorder.stop());
        QVERIFY2(after.soundingSeconds == 0,
                 qPrintable(QStringLiteral("sounding %1 s after the end").arg(after.soundingSeconds)));
        QVERIFY(engine.finish(QDeadlineTimer(30000)));
    }

    // Run under LeakSanitizer, this shows that nothing of a window outlives it.
    void everyWindowOpenedAndClosedAHundredTimes() {
        const double startMiB = residentMiB();
        {
            ProgramFixture program;
            program.show("Form1");
            for (const QString& kind : allKinds().mid(1)) {
                for (int round = 0; round < 100; ++round) {
                    QWidget* window = program.show(kind);
                    QVERIFY(window->isVisible());
                    if (!kind.startsWith("frm"))
                        program.click(kind, "Command1"); // its players too
                    window->close();
                    dropClosedWindows();
                    QVERIFY(!program.registry->window(kind));
                }
            }
            QVERIFY(program.failures.isEmpty());
        }
        for (int round = 0; round < 100; ++round) {
            ProgramFixture program;
            program.show("Form1")->close(); // ends the program
            dropClosedWindows();
            QCOMPARE(program.exits, 1);
        }
        dropClosedWindows();
        qInfo("resident memory: %.1f MiB before, %.1f MiB after", startMiB, residentMiB());
    }
};

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"

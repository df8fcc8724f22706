// The real program driven from outside, as a person would: clicks and keys on
// a real X server with a real window manager; what the server and the window
// manager hold for the windows; screenshots sampled where the geometry tables
// put each picture and button; and what the sound server plays, each sound a
// tone of its own so that the recording names the file that played.
#include "books/book_catalogue.h"
#include "info/info_window.h"
#include "shell/twips.h"
#include "support/narrations.h"
#include "support/program_process.h"
#include "support/screen_match.h"
#include "support/slow_root.h"
#include "support/sound_recorder.h"
#include "support/x_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace lumo;
using namespace lumo::testing;
using Window = XClient::Window;

namespace {

const QString kStartUpSound = QStringLiteral("2020.mp4");
constexpr int kStartUpFrequency = 220;
constexpr double kToneAmplitude = 0.5;

// Every sound file of the program with the tone that stands for it.
struct Sound {
    QString file;
    int frequency;
};
std::vector<Sound> allSounds() {
    std::vector<Sound> sounds{{kStartUpSound, kStartUpFrequency}};
    int index = 0;
    for (const Narration& narration : kNarrations)
        sounds.push_back({QString::fromLatin1(narration.file), 500 + 70 * index++});
    return sounds;
}

int frequencyOf(const QString& file) {
    for (const Sound& sound : allSounds())
        if (sound.file == file)
            return sound.frequency;
    return 0;
}

// A tone's amplitude in the recording at a volume on the perceptual scale
// from 0 to 100: the linear gain is -ln(1 - v/100) / ln(100), 1 from 99 up
// (worked out by hand for the volumes the program uses).
double expectedAmplitude(int volume) {
    switch (volume) {
    case 9:
        return kToneAmplitude * 0.0204793;
    case 50:
        return kToneAmplitude * 0.1505150;
    case 100:
        return kToneAmplitude * 1.0;
    default:
        qFatal("no expected gain for volume %d", volume);
    }
}

// The three media roots the test build of the program was made with.
class Shelf {
public:
    Shelf() : base_(qEnvironmentVariable("LUMO_E2E_ROOTS")) {}

    QString root(int k) const { return base_ + QStringLiteral("/root%1/").arg(k + 1); }

    void clear() const {
        for (int k = 0; k < 3; ++k) {
            QDir(root(k)).removeRecursively();
            QDir().mkpath(root(k));
        }
    }

    // The usual shelf: each narration in one root (spread over all three),
    // the start-up sound in the first.
    void fill(const QString& tones) const {
        clear();
        int index = 0;
        for (const Sound& sound : allSounds())
            QFile::copy(tones + sound.file, root(index++ % 3) + sound.file);
    }

    QString base() const { return base_; }

private:
    QString base_;
};

// A home of its own for each run of the program, made before the program
// starts and removed after it has ended.
class RunHome {
protected:
    RunHome() {
        QDir(home_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment runEnvironment(const QProcessEnvironment& extra) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", qEnvironmentVariable("LUMO_E2E_DISPLAY"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", home_.path());
        environment.insert("XDG_CACHE_HOME", home_.filePath(".cache"));
        environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
        environment.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
        for (const QString& name : extra.keys())
            environment.insert(name, extra.value(name));
        return environment;
    }

    QTemporaryDir home_;
};

// One run of the real program (the home goes after the program has ended).
class Program : private RunHome, public ProgramProcess {
public:
    explicit Program(QStringList prefix = {}, QProcessEnvironment extra = {})
        : ProgramProcess(prefix + QStringList{qEnvironmentVariable("LUMO_E2E_WRAPPER"),
                                              qEnvironmentVariable("LUMO_E2E_PROGRAM")},
                         runEnvironment(extra), 5000) {}

    QString errors() { return newErrors(); }
    QString home() const { return home_.path(); }
};

// Waits until a sound that the last action started has played to its end
// (a stream more than before plays, then it is gone), or until the
// deadline: a sound that never starts is listened for that long. What was
// heard is judged from the recording, not from this wait.
void waitForASoundToPlayOut(int streamsBefore, int deadlineMs = 8000) {
    bool began = false;
    (void)QTest::qWaitFor(
        [&] {
            const int now = playingStreams();
            if (now < 0) // the server did not answer: no news
                return false;
            began = began || now > streamsBefore;
            return began && now <= streamsBefore;
        },
        deadlineMs);
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir tones;
    Shelf shelf;
    std::unique_ptr<XClient> x;
    std::map<QString, Expectation> pages;

    QString toneDir() const { return tones.path() + QLatin1Char('/'); }

    Window waitForNewWindow(const std::vector<Window>& before) const {
        return x->waitForNewWindow(before, 8000);
    }

    // The page in front: the main window and this page are all there is on
    // the screen, the page is active and on top, and it looks as its table
    // says.
    void verifyPageInFront(Window mainWindow, Window window, const PageSpec& page) {
        const std::vector<Window> onScreen = x->shown();
        QCOMPARE(onScreen.size(), std::size_t(2));
        QCOMPARE(onScreen.front(), mainWindow);
        QCOMPARE(onScreen.back(), window);
        QCOMPARE(x->active(), window);
        QCOMPARE(x->clientGeometry(window).size(), twipsSize(page.clientWidth, PageSpec::kClientHeight));
        verifyPageWindow(*x, window, page, pages, 10000);
    }

    QPoint padButtonOnScreen(Window window, const PageSpec& page, PadButton button) const {
        return x->clientGeometry(window).topLeft() + boxRect(page.padButtonBox(button)).center();
    }

    // Presses a pad button and records what sounds until the sound it
    // started has played out.
    std::vector<float> pressAndListen(Window window, const PageSpec& page, PadButton button) {
        SoundRecorder recorder;
        recorder.start();
        const int streamsBefore = playingStreams();
        x->click(padButtonOnScreen(window, page, button));
        waitForASoundToPlayOut(streamsBefore);
        return recorder.stop();
    }

    MainLayout startAndFindMain(const Program& program) const {
        // a slow start (under a tracer, on a busy machine) is not the point here
        return waitForMainLayout(*x, program, 30000, 30000);
    }

    QPoint mainButton(const MainLayout& main, int left, int top) const {
        return main.clientOrigin + twipsRect(left, top, 700, 750).center();
    }

    void exitThroughTheMenu(Program& program, const MainLayout& main) {
        const QList<QPoint> entries = menuEntries(*x, main);
        QVERIFY(entries.size() >= 3);
        x->click(entries[2]); // "Ndurui"
        const Window box = waitForNewWindow({main.window});
        QVERIFY(box);
        x->key("Return"); // OK is the default button
        QVERIFY(program.waitForExit(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase() {
        x = std::make_unique<XClient>(qEnvironmentVariable("LUMO_E2E_DISPLAY"));
        QVERIFY2(x->connected(), "the private X server is not running");
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "the private sound server is not running");
        QVERIFY(!shelf.base().isEmpty());
        for (const Sound& sound : allSounds()) {
            const double seconds = sound.file == kStartUpSound ? 1.5 : 0.7;
            QVERIFY(makeTone(toneDir() + sound.file, sound.frequency, seconds, kToneAmplitude));
        }
        pages = expectedPages();
    }

    void cleanup() {
        (void)QTest::qWaitFor([&] { return x->shown().empty(); }, 3000);
    }

    void mainWindowAsTheWindowManagerHoldsIt() {
        shelf.fill(toneDir());
        SoundRecorder recorder;
        recorder.start();
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY2(main.window, "no main window with the title picture in place");
        waitForASoundToPlayOut(0); // one pass of the start-up sound, up to its next start
        const std::vector<double> heard = toneAmplitudes(recorder.stop(), {kStartUpFrequency}, 0.0003);

        verifyMainWindow(*x, main);
        if (QTest::currentTestFailed())
            return;

        // The start-up sound, quietly.
        const double expected = expectedAmplitude(9); // the quiet start-up sound
        QVERIFY2(std::abs(heard[0] / expected - 1) < 0.3,
                 qPrintable(QStringLiteral("heard %1, expected %2").arg(heard[0]).arg(expected)));

        // The menu: three words.
        QCOMPARE(menuEntries(*x, main).size(), 3);
        exitThroughTheMenu(program, main);
        QCOMPARE(program.errors(), QString());
    }

    void walkingBothBooksRoundWithTheirNarrations_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("buttonLeft"); // of the main window's button that opens the book
        QTest::newRow("book 1") << 1 << 13680;
        QTest::newRow("book 2") << 2 << 6720;
    }
    void walkingBothBooksRoundWithTheirNarrations() {
        QFETCH(int, book);
        QFETCH(int, buttonLeft);
        // Two pages differ from the usual shelf: one narration is missing
        // everywhere, and one is unreadable in one root with a good copy in
        // another.
        shelf.fill(toneDir());
        // A start-up sound that lasts the whole walk in one pass: the only
        // streams that begin and end on the way are the narrations.
        QVERIFY(QFile::remove(shelf.root(0) + kStartUpSound));
        QVERIFY(makeTone(shelf.root(0) + kStartUpSound, kStartUpFrequency, 240.0, kToneAmplitude));
        const QString missing = book == 1 ? "9.m4a" : "a5.m4a";
        const QString shadowed = book == 1 ? "5.m4a" : "a2.m4a";
        for (int k = 0; k < 3; ++k)
            QFile::remove(shelf.root(k) + missing);
        for (int k = 0; k < 3; ++k)
            QFile::remove(shelf.root(k) + shadowed);
        QVERIFY(QFile::copy(toneDir() + shadowed, shelf.root(0) + shadowed));
        QVERIFY(QFile::setPermissions(shelf.root(0) + shadowed, {}));
        QVERIFY(QFile::copy(toneDir() + shadowed, shelf.root(2) + shadowed));

        std::vector<int> frequencies;
        for (const Sound& sound : allSounds())
            frequencies.push_back(sound.frequency);

        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        x->click(mainButton(main, buttonLeft, 7440));
        QString pageName = BookCatalogue::firstPage(book);
        const std::size_t pagesInBook =
            std::count_if(BookCatalogue::pages().begin(), BookCatalogue::pages().end(),
                          [&](const PageSpec& page) { return page.book == book; });

        // Forward round the ring, playing every page.
        Window window = 0;
        for (std::size_t step = 0; step <= pagesInBook; ++step) {
            const PageSpec& page = BookCatalogue::page(pageName);
            window = waitForNewWindow({main.window, window}); // the page turned from is hidden
            QVERIFY2(window, qPrintable(pageName));
            verifyPageInFront(main.window, window, page);
            if (QTest::currentTestFailed())
                return;
            if (step == pagesInBook)
                break; // round the ring, back at the first page
            const std::vector<float> recording = pressAndListen(window, page, PadButton::Play);
            const std::vector<double> heard = toneAmplitudes(recording, frequencies, 0.002);
            const auto loudest =
                std::max_element(heard.begin() + 1, heard.end()); // beyond the start-up sound
            const int loudestFrequency = frequencies[std::size_t(loudest - heard.begin())];
            const QString narration = narrationOf(pageName);
            if (narration == missing) {
                QVERIFY2(*loudest < 0.005, qPrintable(pageName + " sounds: " + QString::number(*loudest)));
            } else {
                QVERIFY2(loudestFrequency == frequencyOf(narration),
                         qPrintable(QStringLiteral("%1 played %2 Hz, not %3 Hz")
                                        .arg(pageName)
                                        .arg(loudestFrequency)
                                        .arg(frequencyOf(narration))));
                const double expected = expectedAmplitude(book == 1 ? 100 : 50);
                QVERIFY2(
                    std::abs(*loudest / expected - 1) < 0.25,
                    qPrintable(
                        QStringLiteral("%1 at %2, expected %3").arg(pageName).arg(*loudest).arg(expected)));
                // The whole narration, from its first sound in the recording
                // to its last; the quiet start-up sound stays under this
                // threshold, the softer book's narrations well above it.
                const double sounding = measure(recording, 0.02).soundingSeconds;
                QVERIFY2(
                    sounding > 0.55 && sounding < 0.85,
                    qPrintable(QStringLiteral("%1 sounds %2 s of its 0.7 s").arg(pageName).arg(sounding)));
            }
            x->click(padButtonOnScreen(window, page, PadButton::Next));
            pageName = page.nextPage;
        }

        // Backward round the ring.
        for (std::size_t step = 0; step < pagesInBook; ++step) {
            const PageSpec& page = BookCatalogue::page(pageName);
            x->click(padButtonOnScreen(window, page, PadButton::Previous));
            pageName = page.previousPage;
            window = waitForNewWindow({main.window, window});
            QVERIFY2(window, qPrintable(pageName));
            verifyPageInFront(main.window, window, BookCatalogue::page(pageName));
            if (QTest::currentTestFailed())
                return;
        }

        // Close: the main window alone is left, and active.
        x->click(padButtonOnScreen(window, BookCatalogue::page(pageName), PadButton::Close));
        QVERIFY(QTest::qWaitFor([&] { return x->shown().size() == 1 && x->active() == main.window; }, 5000));
        exitThroughTheMenu(program, main);
        QCOMPARE(program.errors(), QString());
    }

    void informationWindowsAndTheExitBox() {
        shelf.fill(toneDir());
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        const QList<QPoint> entries = menuEntries(*x, main);
        QCOMPARE(entries.size(), 3);

        struct Case {
            int entry;
            const char* name;
            QByteArray title;
            bool closeBox; // put away by the window manager's close, else by "Zabti"
        };
        for (const Case& c : {Case{0, "frmAbout1", "", false}, Case{1, "frmAbout", "SU", true},
                              Case{1, "frmAbout", "SU", false}, Case{0, "frmAbout1", "", true}}) {
            const InfoWindowData& info =
                *std::find_if(InfoCatalogue::windows().begin(), InfoCatalogue::windows().end(),
                              [&](const InfoWindowData& d) { return d.windowName == c.name; });
            x->click(entries[c.entry]);
            const Window window = waitForNewWindow({main.window});
            QVERIFY2(window, c.name);
            QCOMPARE(x->title(window), c.title);
            QVERIFY(x->states(window).contains("_NET_WM_STATE_SKIP_TASKBAR"));
            const QList<QByteArray> actions = x->allowedActions(window);
            QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE") && !actions.contains("_NET_WM_ACTION_RESIZE"),
                     qPrintable(describe(actions)));
            QCOMPARE(x->clientGeometry(window).size(), twipsSize(info.clientWidth, info.clientHeight));
            QCOMPARE(x->shown().back(), window);
            const QPoint origin = x->clientGeometry(window).topLeft();
            const QRect zabti = boxRect(info.closeButton);
            // once it has been painted
            double score = 0;
            (void)QTest::qWaitFor(
                [&] {
                    score =
                        likeness(x->screenshot(), origin, expectedInfo(info), {zabti.adjusted(-4, -4, 4, 4)});
                    return score > 0.95;
                },
                10000);
            QVERIFY2(score > 0.95, qPrintable(QString::number(score)));
            if (c.closeBox)
                x->key("alt+F4");
            else
                x->click(origin + zabti.center());
            QVERIFY2(
                QTest::qWaitFor([&] { return x->shown().size() == 1 && x->active() == main.window; }, 5000),
                c.name);
        }

        // The exit box: Cancel (Escape) leaves everything as it was; OK ends.
        x->click(entries[2]);
        const Window box = waitForNewWindow({main.window});
        QVERIFY(box);
        QVERIFY(x->types(box).contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        QVERIFY(x->states(box).contains("_NET_WM_STATE_MODAL"));
        x->key("Escape");
        QVERIFY(QTest::qWaitFor([&] { return x->shown().size() == 1 && x->active() == main.window; }, 5000));
        QTest::qWait(300); // an end would come at once: the absence is watched for a while
        QVERIFY(program.running());
        exitThroughTheMenu(program, main);
        QCOMPARE(program.errors(), QString());
    }

    void closingTheMainWindowEndsTheProgramAndItsSound() {
        shelf.fill(toneDir());
        // Long narrations, so that they still sound when the main window closes.
        for (const QString& file : {QStringLiteral("1.m4a"), QStringLiteral("a1.m4a")}) {
            for (int k = 0; k < 3; ++k)
                QFile::remove(shelf.root(k) + file);
            QVERIFY(makeTone(shelf.root(1) + file, frequencyOf(file), 8.0, kToneAmplitude));
        }
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        for (int book : {1, 2}) {
            const std::vector<Window> before = x->shown();
            x->click(mainButton(main, book == 1 ? 13680 : 6720, 7440));
            const Window page = waitForNewWindow(before);
            QVERIFY(page);
            x->click(padButtonOnScreen(page, BookCatalogue::page(BookCatalogue::firstPage(book)),
                                       PadButton::Play));
            // back to the main window for the other book
            x->click(main.clientOrigin + QPoint(20, 300));
            QVERIFY(QTest::qWaitFor([&] { return x->active() == main.window; }, 3000));
        }
        // the start-up sound and two narrations (the start-up sound's stream
        // pauses for a moment as each pass begins again); on a busy machine
        // the narrations may take seconds to start, and their 8 s go on
        QVERIFY(QTest::qWaitFor([] { return playingStreams() >= 3; }, 7000));
        x->key("alt+F4");
        QVERIFY(program.waitForExit(5000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(playingStreams(), 0);
        QVERIFY(x->shown().empty());
        QCOMPARE(program.errors(), QString());
    }

    // Root 1 on a share that answers every look-up only after seconds: the
    // main window comes up before the share has answered once, the page's
    // narration from another root is heard, and closing the main window puts
    // away every window and every sound without waiting for the share. (The
    // kernel keeps the process itself until the share answers the request
    // that it holds: a thread in a file-system request cannot be killed.)
    void aHungRootHoldsUpNeitherTheWindowsNorTheEnd() {
        shelf.fill(toneDir());
        constexpr int kDelayMs = 6000;
        SlowRoot hung(shelf.root(0), kDelayMs / 1000.0);
        if (!hung.whyNot().isEmpty())
            QSKIP(qPrintable(hung.whyNot()));
        QVERIFY(QFile::copy(toneDir() + kStartUpSound, hung.source() + kStartUpSound));
        QElapsedTimer clock;
        clock.start();
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        QVERIFY2(clock.elapsed() < kDelayMs, qPrintable(QString::number(clock.elapsed())));
        x->click(mainButton(main, 13680, 7440));
        const Window page = waitForNewWindow({main.window});
        QVERIFY(page);
        SoundRecorder recorder;
        recorder.start();
        const PageSpec& first = BookCatalogue::page(BookCatalogue::firstPage(1));
        const int streamsBefore = playingStreams();
        x->click(padButtonOnScreen(page, first, PadButton::Play)); // "1.m4a" lies in root 2
        waitForASoundToPlayOut(streamsBefore);
        const std::vector<double> heard = toneAmplitudes(recorder.stop(), {frequencyOf("1.m4a")});
        QVERIFY2(heard[0] > 0.5 * expectedAmplitude(100), qPrintable(QString::number(heard[0])));
        QVERIFY(clock.elapsed() < kDelayMs); // all of this while root 1 still sleeps
        x->click(main.clientOrigin + QPoint(20, 300));
        QVERIFY(QTest::qWaitFor([&] { return x->active() == main.window; }, 3000));
        clock.restart();
        x->key("alt+F4");
        QVERIFY(QTest::qWaitFor([&] { return x->shown().empty() && playingStreams() == 0; }, kDelayMs));
        const qint64 goneMs = clock.elapsed();
        QVERIFY2(goneMs < kDelayMs / 2, qPrintable(QString::number(goneMs)));
        QVERIFY(program.waitForExit(3 * kDelayMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.errors(), QString());
        qInfo("windows and sound gone %lld ms after the close", goneMs);
    }

    // With no media backend (here: a backend the user named that does not
    // exist), the program says so in a message box and ends.
    void aMissingMediaBackendIsReportedAndEndsTheProgram() {
        shelf.fill(toneDir());
        QProcessEnvironment noBackend;
        noBackend.insert("QT_MEDIA_BACKEND", "nonexistent");
        Program program({}, noBackend);
        Window box = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (Window window : x->shown())
                    if (x->types(window).contains("_NET_WM_WINDOW_TYPE_DIALOG") && x->active() == window)
                        box = window;
                return box != 0;
            },
            10000));
        QCOMPARE(x->title(box), QByteArray("Lumo"));
        x->key("Return");
        QVERIFY(program.waitForExit(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(QTest::qWaitFor([&] { return x->shown().empty(); }, 3000));
    }

    void withoutASoundServerTheProgramRunsSilently() {
        shelf.fill(toneDir());
        QProcessEnvironment noServer;
        noServer.insert("PULSE_SERVER", "unix:/nonexistent/lumo/native");
        Program program({}, noServer);
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        x->click(mainButton(main, 13680, 7440));
        const Window page = waitForNewWindow({main.window});
        QVERIFY(page);
        const PageSpec& first = BookCatalogue::page(BookCatalogue::firstPage(1));
        x->click(padButtonOnScreen(page, first, PadButton::Play));
        QTest::qWait(1500); // a message box or an end would come now: their absence is watched for a while
        QVERIFY(program.running());
        QCOMPARE(x->shown().size(), std::size_t(2)); // no message box
        x->click(padButtonOnScreen(page, first, PadButton::Next));
        const Window next = waitForNewWindow({main.window});
        QVERIFY(next);
        x->click(padButtonOnScreen(next, BookCatalogue::page(first.nextPage), PadButton::Close));
        QVERIFY(QTest::qWaitFor([&] { return x->shown().size() == 1 && x->active() == main.window; }, 5000));
        exitThroughTheMenu(program, main);
        QCOMPARE(program.errors(), QString());
    }

    // The program's own code writes no file, and of the media roots it opens
    // only the files it plays. What Qt, fontconfig, GStreamer and the sound
    // client keep in their caches and runtime folders is left out.
    void filesTouchedAreOnlyThoseItPlays() {
        shelf.fill(toneDir());
        QTemporaryDir traceDir;
        const QString trace = traceDir.filePath("trace");
        // LeakSanitizer (in the sanitizer build) cannot work under a tracer.
        QProcessEnvironment traced;
        traced.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
        Program program({"strace", "-f", "-qq", "-o", trace, "-e",
                         "trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,"
                         "truncate,link,linkat,symlink,symlinkat"},
                        traced);
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        x->click(mainButton(main, 13680, 7440));
        Window window = waitForNewWindow({main.window});
        QString pageName = BookCatalogue::firstPage(1);
        for (int step = 0; step < 3; ++step) {
            const PageSpec& page = BookCatalogue::page(pageName);
            x->click(padButtonOnScreen(window, page, PadButton::Play));
            // Under the tracer everything is slow: the narration's file must
            // have been opened before the page is left, or it would rightly
            // never be opened. The tracer writes each call as it is made.
            const QByteArray opened = '/' + page.narration.toUtf8() + '"';
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             QFile log(trace);
                             return log.open(QIODevice::ReadOnly) && log.readAll().contains(opened);
                         },
                         30000),
                     qPrintable(page.narration + " was never opened"));
            x->click(padButtonOnScreen(window, page, PadButton::Next));
            pageName = page.nextPage;
            window = waitForNewWindow({main.window, window});
            QVERIFY(window);
        }
        x->click(padButtonOnScreen(window, BookCatalogue::page(pageName), PadButton::Close));
        QVERIFY(QTest::qWaitFor([&] { return x->shown().size() == 1; }, 5000));
        const QList<QPoint> entries = menuEntries(*x, main);
        QCOMPARE(entries.size(), 3);
        x->click(entries[0]);
        QVERIFY(waitForNewWindow({main.window}));
        x->key("alt+F4");
        QVERIFY(QTest::qWaitFor([&] { return x->shown().size() == 1; }, 5000));
        exitThroughTheMenu(program, main);

        QFile log(trace);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Where others write: fontconfig's and GStreamer's caches, Qt's and
        // the sound client's runtime folder, the sound client's cookie folder
        // (and its parent, made for it), and devices.
        const QStringList allowedFolders{program.home() + "/.cache", program.home() + "/run",
                                         program.home() + "/.config/pulse", "/dev"};
        const QString allowedExactly = program.home() + "/.config";
        QSet<QString> names;
        for (const Sound& sound : allSounds())
            names.insert(sound.file);
        static const QRegularExpression call(QStringLiteral("^\\d+\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
        static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        // A call that another thread's call interrupts is written in two
        // halves ("<unfinished ...>", then "<... name resumed>"): joined
        // again, so that no call goes unseen.
        static const QRegularExpression unfinished(QStringLiteral("^(\\d+)\\s+(.*) <unfinished \\.\\.\\.>$"));
        static const QRegularExpression resumed(QStringLiteral("^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>(.*)$"));
        QHash<QString, QString> pending; // the first halves, by thread
        QStringList writes, strangeReads, mediaOpened;
        while (!log.atEnd()) {
            QString line = QString::fromUtf8(log.readLine()).trimmed();
            if (const QRegularExpressionMatch half = unfinished.match(line); half.hasMatch()) {
                pending.insert(half.captured(1), half.captured(2));
                continue;
            }
            if (const QRegularExpressionMatch half = resumed.match(line); half.hasMatch())
                line = half.captured(1) + ' ' + pending.take(half.captured(1)) + half.captured(2);
            const QRegularExpressionMatch match = call.match(line);
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1);
            const QString arguments = match.captured(2);
            QString path = quoted.match(arguments).captured(1);
            const bool opening = name.startsWith("open") || name == "creat";
            const bool writing = !opening || name == "creat" ||
                                 arguments.contains(QRegularExpression("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC"));
            const bool allowed =
                path == allowedExactly ||
                std::any_of(allowedFolders.begin(), allowedFolders.end(), [&](const QString& folder) {
                    return path == folder || path.startsWith(folder + '/');
                });
            if (writing && !allowed)
                writes << line;
            if (path.startsWith(shelf.base())) {
                const QString root = path.left(path.lastIndexOf('/') + 1);
                const QString file = path.mid(root.size());
                const bool aRoot = root == shelf.root(0) || root == shelf.root(1) || root == shelf.root(2);
                if (!opening || !aRoot || !names.contains(file))
                    strangeReads << line;
                else
                    mediaOpened << file;
            }
        }
        QVERIFY2(writes.isEmpty(), qPrintable(writes.join('\n')));
        QVERIFY2(strangeReads.isEmpty(), qPrintable(strangeReads.join('\n')));
        for (const char* played : {"2020.mp4", "1.m4a", "2.m4a", "3.m4a"})
            QVERIFY2(mediaOpened.contains(played), played);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"

// Speed and memory figures, each against a baseline measured in the same run.
//   lumo_bench              all figures, as Markdown table rows
//   lumo_bench startup X    (internal) one start-up to first paint: X = empty | lumo
//   lumo_bench memory       the resident memory figures alone
//   lumo_bench sound-stack F  (internal) the sound stack's memory, step by step, playing F
#include "app/lumo_program.h"
#include "assets/picture_store.h"
#include "bench/smaps.h"
#include "books/book_catalogue.h"
#include "media/media_backend.h"
#include "media/media_engine.h"
#include "media/media_log.h"
#include "media/player_trio.h"
#include "shell/window_registry.h"
#include "support/fake_player.h"
#include "support/program_fixture.h"
#include "support/slow_root.h"
#include "support/sound_recorder.h"
#include "support/sound_test_tools.h"
#include "support/x_client.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace lumo;

namespace {

// Sorts its own copy and takes the element at index size/2. For 11 samples that is index 5, the
// true middle; for an even count such as 4 it is index 2, the upper of the two middle values, with
// no averaging. The vector must hold at least one value, which is why narrationFigures checks its
// vectors before calling it.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads this process's resident set from the VmRSS line of /proc/self/status, which the kernel
// gives in kB. For "VmRSS:   51234 kB", the text after the six characters of the key is trimmed
// and split at the space, and the first piece gives 51234. Returns 0 when no such line is found.
long residentKiB() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Prints one Markdown table row: the figure, its value, the baseline with its name, and value over
// baseline. For example, 120 ms against 80 ms gives a ratio of 1.50. A baseline of zero or below
// prints a ratio of 0 instead of dividing. Flushing after each row lets a reader of the pipe see
// the rows as they come.
void row(const char* what, double value, double baseline, const char* unit, const char* baselineName) {
    std::printf("| %s | %.2f %s | %.2f %s (%s) | %.2f |\n", what, value, unit, baseline, unit, baselineName,
                baseline > 0 ? value / baseline : 0.0);
    std::fflush(stdout);
}

// --- Start-up as a user sees it: from exec to the main window mapped on the
// X server with its window manager, polled from outside.

// The baseline window: a maximised QMainWindow with the same three-entry
// menu bar and nothing else.
std::unique_ptr<QMainWindow> showEmptyWindow() {
    // Built the same way as the empty_window program: a central widget, the three menu entries,
    // and a maximised show. It is returned by owning pointer, so the window lives as long as the
    // caller holds it.
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QWidget);
    for (const char* entry : {"Galadi", "Su", "Ndurui"})
        window->menuBar()->addAction(QString::fromLatin1(entry));
    window->showMaximized();
    return window;
}

// The child run by "lumo_bench empty". It shows the baseline window and quits its own event loop
// after 1.5 s, so the process ends by itself even if no one kills it.
int emptyWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const auto window = showEmptyWindow();
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    return app.exec();
}

// Three empty media roots in a scratch folder.
struct ScratchRoots {
    // The folders are made in the body, which runs after both members exist. Members are
    // initialised in declaration order, so dir already has its path when roots takes file paths
    // from it.
    ScratchRoots() {
        for (const char* root : {"r1", "r2", "r3"})
            QDir(dir.path()).mkdir(QString::fromLatin1(root));
    }
    QTemporaryDir dir;
    const MediaRoots roots{{dir.filePath("r1"), dir.filePath("r2"), dir.filePath("r3")}};
};

// The program's windows on the X server: the window manager's list, or the
// large viewable windows where it keeps none (weston's).
std::vector<testing::XClient::Window> shownWindows(const testing::XClient& x) {
    // Falls back to the viewable top levels of at least 200 by 200 when the stacking list is
    // empty; that size is what counts as large here.
    std::vector<testing::XClient::Window> windows = x.stacking();
    return windows.empty() ? x.viewableTopLevels(QSize(200, 200)) : windows;
}

// Starts the program and polls the X server every half millisecond until any shown window is
// viewable. It returns the time since just before the start in ms, so 412345678 ns elapsed gives
// 412.35. It returns -1 when nothing is mapped within 10 s. The child is killed either way.
double msToMapped(testing::XClient& x, const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    // The clock starts before the child does, so the figure includes process creation and Qt's
    // start-up, not only the window's appearance.
    clock.start();
    child.start(program, arguments);
    double mapped = -1;
    while (clock.elapsed() < 10000) {
        for (auto window : shownWindows(x))
            if (x.viewable(window))
                mapped = clock.nsecsElapsed() / 1e6;
        if (mapped >= 0)
            break;
        QThread::usleep(500);
    }
    child.kill();
    child.waitForFinished();
    // Waiting until no program window remains on the server keeps this run's window out of the
    // next run's poll.
    while (!shownWindows(x).empty())
        QThread::msleep(5);
    return mapped;
}

// The program chooses its window system itself; the baseline is told X11.
void startupFigures(const QString& program, const QString& session) {
    // Needs both an X server reachable through DISPLAY and a program path; without either it
    // prints one row saying so and measures nothing.
    testing::XClient x(qEnvironmentVariable("DISPLAY"));
    if (!x.connected() || program.isEmpty()) {
        std::printf("| start-up | no X server or program given | | |\n");
        return;
    }
    // Removing QT_QPA_PLATFORM from the inherited environment keeps a value set for the bench
    // itself from reaching the program.
    QProcessEnvironment chosen = QProcessEnvironment::systemEnvironment();
    chosen.remove("QT_QPA_PLATFORM");
    QProcessEnvironment x11 = chosen;
    x11.insert("QT_QPA_PLATFORM", "xcb");
    std::vector<double> empty, lumo;
    // Baseline and program runs alternate, eleven of each, so any change in the machine's load
    // over the run touches both series alike. The median of 11 is then the sixth sorted value.
    for (int run = 0; run < 11; ++run) {
        // The baseline is this same binary run with the argument "empty", which main sends to
        // emptyWindow.
        empty.push_back(msToMapped(x, QCoreApplication::applicationFilePath(), {"empty"}, x11));
        lumo.push_back(msToMapped(x, program, {}, chosen));
    }
    const QByteArray what = "start-up, exec to main window mapped, " + session.toUtf8() + " (median of 11)";
    row(what.constData(), median(lumo), median(empty), "ms", "empty maximised QMainWindow, same menu bar");
}

// Nearest rank on a sorted copy: the index is p times n, truncated and capped at the last element.
// With 48 samples and p = 0.99, 47.52 gives index 47, the largest; with 200 samples it gives 198,
// the second largest.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// Times one call of f on the calling thread, in milliseconds with sub-millisecond precision from
// the nanosecond clock.
template <typename F> double msOf(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

// --- Time on the user-interface thread of each handler, with the real
// sound engine, for several shelves.
void handlerFigures(const QString& tone) {
    // Each shelf is a different layout of the same file names across the three roots. A fresh
    // ScratchRoots per shelf keeps one shelf's files out of the next.
    const char* shelves[] = {"files in one root", "files in all three roots", "bad files", "a slow root"};
    for (const char* shelf : shelves) {
        const ScratchRoots scratch;
        const MediaRoots& roots = scratch.roots;
        std::unique_ptr<testing::SlowRoot> slow;
        const QString shelfName = QString::fromLatin1(shelf);
        // The files the program may look for: 2020.mp4 and every page's narration from the
        // catalogue.
        QStringList names{"2020.mp4"};
        for (const PageSpec& page : BookCatalogue::pages())
            names << page.narration;
        for (const QString& name : names) {
            // One root copies the tone only at index 2, and all three copies it at each index. Bad
            // files puts garbage at index 0 and a folder with the file's name at index 1, with a
            // good copy only at index 2.
            if (shelfName == "files in one root") {
                QFile::copy(tone, roots.location(2, name));
            } else if (shelfName == "files in all three roots") {
                for (int k = 0; k < 3; ++k)
                    QFile::copy(tone, roots.location(k, name));
            } else if (shelfName == "bad files") {
                // Five thousand bytes of the letter x: a file that exists but holds no media.
                QFile garbage(roots.location(0, name));
                garbage.open(QIODevice::WriteOnly);
                garbage.write(QByteArray(5000, 'x'));
                QDir().mkdir(roots.location(1, name));
                QFile::copy(tone, roots.location(2, name));
            }
        }
        // When the slow root cannot be set up, whyNot gives the reason: a skipped row is printed
        // and the loop moves on to the next shelf. Otherwise the tone goes both into the slow
        // root's source and into index 2.
        if (shelfName == "a slow root") {
            slow = std::make_unique<testing::SlowRoot>(roots.root(0), 1.0);
            if (!slow->whyNot().isEmpty()) {
                std::printf("| handlers with a slow root | skipped: %s | | |\n", qPrintable(slow->whyNot()));
                continue;
            }
            for (const QString& name : names) {
                QFile::copy(tone, slow->source() + name);
                QFile::copy(tone, roots.location(2, name));
            }
        }

        // The engine outlives the registry block below. The windows, and the players they hold,
        // are destroyed at its closing brace while the engine still exists.
        MediaEngine engine;
        std::map<QString, std::vector<double>> times;
        {
            // A registry of its own per shelf, so the main window is created again for each shelf,
            // and each shelf adds one sample of its creation and Load time.
            WindowRegistry registry;
            defineWindows(registry, engine, roots, [] { return false; });
            times["creation and Load of the main window"].push_back(msOf([&] { registry.show("Form1"); }));
            // The engine starts only after the first timed show, so that figure is taken without
            // the engine running. The 300 ms wait then passes events before any handler is timed.
            engine.start();
            QTest::qWait(300);
            auto click = [&](const QString& window, const char* button) {
                // The handler alone: click() would also repaint the button.
                auto* control = registry.window(window)->findChild<QAbstractButton*>(button);
                return msOf([&] { Q_EMIT control->clicked(false); });
            };
            auto menu = [&](const char* entry) {
                // trigger emits triggered at once, so the action's handlers run inside the timed
                // call.
                auto* action = registry.window("Form1")->findChild<QAction*>(entry);
                return msOf([&] { action->trigger(); });
            };
            // Three rounds over both books. Each book is walked page by page, following nextPage
            // until it comes back to the book's first page, so the walk ends only if a book's
            // pages form a cycle.
            for (int round = 0; round < 3; ++round) {
                for (int book : {1, 2}) {
                    QString page = BookCatalogue::firstPage(book);
                    registry.show(page);
                    do {
                        times["play"].push_back(click(page, "Command1"));
                        QCoreApplication::processEvents();
                        const QString next = BookCatalogue::page(page).nextPage;
                        if (!registry.window(next)) { // its first creation decodes its pictures
                            // Showing and at once hiding the next page creates it outside the
                            // timed clicks, so the "next" figure is the handler alone.
                            registry.show(next);
                            registry.hide(*registry.window(next));
                        }
                        // Per page the bench clicks next, then previous from the next page, then
                        // next again, so "next" gets two samples per page for each one of
                        // "previous". processEvents after each click lets queued work run outside
                        // the timing.
                        times["next"].push_back(click(page, "Command2"));
                        QCoreApplication::processEvents();
                        times["previous"].push_back(click(next, "Command4"));
                        QCoreApplication::processEvents();
                        times["next"].push_back(click(page, "Command2"));
                        QCoreApplication::processEvents();
                        page = next;
                    } while (page != BookCatalogue::firstPage(book));
                    // After the cycle, page is the book's first page again, and its close button
                    // is clicked.
                    times["close"].push_back(click(page, "Command3"));
                    QCoreApplication::processEvents();
                }
                times["menu: Galadi"].push_back(menu("CH2"));
                times["menu: Su"].push_back(menu("CH3"));
                QTest::qWait(50);
            }
            // Passes events for half a second before the registry and its windows are destroyed at
            // the brace.
            QTest::qWait(500);
        }
        // Both the value and the ratio cells print the 99th percentile against a goal of 1 ms, so
        // the ratio reads directly as multiples of the goal. Rows come out in map order, sorted by
        // handler name.
        for (const auto& [handler, samples] : times)
            std::printf(
                "| UI-thread time of %s, %s (99th percentile of %zu; median %.3f ms) | %.3f ms | 1 ms "
                "(goal) | %.3f |\n",
                qPrintable(handler), shelf, samples.size(), median(samples), percentile(samples, 0.99),
                percentile(samples, 0.99));
        std::fflush(stdout);
    }
}

// --- Click to sound, from the sound server's monitor: where in the
// recording the narration starts, against where the recording stood at the
// click.
class Monitor {
public:
    void start() {
        // Raw mono 32-bit floats at 48 kHz: each sample is 4 bytes and each millisecond 48
        // samples. The 400 ms wait lets recording get going before any sample is counted.
        parec_.start("parec", {"--device=lumo_sink.monitor", "--format=float32le", "--rate=48000",
                               "--channels=1", "--raw", "--latency-msec=5"});
        parec_.waitForStarted();
        QTest::qWait(400);
    }
    qint64 samplesSoFar() {
        // A zero timeout means this never blocks: it takes what parec has written so far and
        // counts bytes over 4. For example, 96000 bytes are 24000 samples, half a second.
        parec_.waitForReadyRead(0);
        data_ += parec_.readAllStandardOutput();
        return data_.size() / 4;
    }
    // Milliseconds from sample `from` to the first 5 ms window that sounds.
    double onsetAfter(qint64 from) {
        // Waits 1.5 s for the sound, takes the rest of the output and stops parec. It then scans
        // windows of 240 samples (5 ms) from the count taken at the click, and the first window
        // with an RMS above 0.01 gives the onset; i - from = 4800 means 100 ms. It returns -1 when
        // no window sounds.
        QTest::qWait(1500);
        samplesSoFar();
        parec_.kill();
        parec_.waitForFinished();
        // Reading the bytes as floats depends on the float32le format asked of parec.
        const float* samples = reinterpret_cast<const float*>(data_.constData());
        const qint64 count = data_.size() / 4;
        for (qint64 i = from; i + 240 < count; i += 240) {
            if (testing::rmsOf(samples + i, 240) > 0.01)
                return (i - from) / 48.0;
        }
        return -1;
    }

private:
    QProcess parec_;
    QByteArray data_;
};

// Only 1.m4a is placed, at index 2. The baseline is a fresh gst-launch-1.0 process playing the
// same tone file.
void clickToSoundFigures(const QString& tone) {
    const ScratchRoots scratch;
    const MediaRoots& roots = scratch.roots;
    QFile::copy(tone, roots.location(2, "1.m4a"));
    std::vector<double> lumo, gst;
    MediaEngine engine;
    WindowRegistry registry;
    defineWindows(registry, engine, roots, [] { return false; });
    registry.show("Form1");
    engine.start();
    QTest::qWait(500);
    // Seven runs each of the page's play button and of gst-launch, alternating. Each run has its
    // own Monitor, so every recording starts fresh.
    for (int run = 0; run < 7; ++run) {
        {
            registry.show("Form2");
            QTest::qWait(300);
            Monitor monitor;
            monitor.start();
            auto* play = registry.window("Form2")->findChild<QAbstractButton*>("Command1");
            // The sample count is taken just before the click, so the onset is measured from that
            // point in the recording.
            const qint64 at = monitor.samplesSoFar();
            play->click();
            lumo.push_back(monitor.onsetAfter(at));
            registry.window("Form2")->close(); // a fresh page, and trio, each run
            QTest::qWait(300);
        }
        {
            Monitor monitor;
            monitor.start();
            QProcess gstLaunch;
            const qint64 at = monitor.samplesSoFar();
            // gst-launch starts after the count is taken, so its figure includes process start and
            // pipeline building: the "cold" of the baseline's name.
            gstLaunch.start("gst-launch-1.0",
                            {"-q", "playbin", "uri=" + QUrl::fromLocalFile(tone).toString()});
            gst.push_back(monitor.onsetAfter(at));
            gstLaunch.waitForFinished();
        }
    }
    row("click to sound, page's play button, recorded from the sound server (median of 7)", median(lumo),
        median(gst), "ms", "cold gst-launch-1.0 playbin of the same file");
}

// --- A page's narration beside the start-up sound, as a user hears it: the
// time from the click to the first sound, whether the narration's opening
// 50 ms (a tone of their own) are heard whole, and 5 ms gaps in its 3 s.
// Idle, and with a busy loop on every core. Beside it, the sound server's
// floor in the same run: paplay of the same narration as a WAV.
void narrationFigures(const QString& option, int runs) {
    const ScratchRoots scratch;
    const MediaRoots& roots = scratch.roots;
    constexpr int kLead = 2000, kBody = 600; // Hz: multiples of 200, on the 5 ms windows' bins
    // The narration opens with kLead for 0.05 s and goes on with kBody for 3 s. Clipping is judged
    // later by how much of kLead is found.
    testing::makeToneWithLead(roots.location(2, "1.m4a"), kLead, 0.05, kBody, 3.0);
    testing::makeTone(roots.location(2, "2020.mp4"), 400, 4.0);
    MediaEngine engine;
    WindowRegistry registry;
    defineWindows(registry, engine, roots, [] { return false; });
    registry.show("Form1"); // the start-up sound, quietly, all along
    engine.start();
    QTest::qWait(1000);
    // The sound server's floor: paplay of the same narration as a WAV,
    // timed the same way from its start, beside the same start-up sound.
    const QString wav = scratch.dir.filePath("narration.wav");
    QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-i", roots.location(2, "1.m4a"), wav});
    // Two passes, idle and then loaded. BusyLoops is built with the flag and lives for the whole
    // pass.
    for (const bool loaded : {false, true}) {
        const testing::BusyLoops busy(loaded);
        std::vector<double> onsets, floors;
        int withGaps = 0, clipped = 0, silent = 0;
        // The floor runs: paplay is timed from the sample count taken just before it starts. A run
        // never heard adds no floor, so floors may hold fewer values than runs. With kRate samples
        // a second, a difference of kRate/20 samples is 50 ms.
        for (int run = 0; run < runs; ++run) {
            testing::SoundRecorder recorder;
            recorder.start();
            QTest::qWait(100);
            const qint64 startAt = recorder.samplesSoFar();
            QProcess paplay;
            paplay.start("paplay", {wav});
            (void)recorder.waitForQuiet(0.3, 15000, 0.05);
            paplay.waitForFinished();
            const testing::SoundFlow flow = testing::flowOf(recorder.stop(), 0.05, std::size_t(startAt));
            if (flow.heard)
                floors.push_back(double(flow.firstSample - std::size_t(startAt)) * 1000.0 /
                                 testing::SoundRecorder::kRate);
        }
        // Each run shows the page, records from 100 ms before the click and waits for quiet after
        // it.
        for (int run = 0; run < runs; ++run) {
            registry.show("Form2");
            QTest::qWait(200);
            testing::SoundRecorder recorder;
            recorder.start();
            QTest::qWait(100);
            const qint64 clickAt = recorder.samplesSoFar();
            registry.window("Form2")->findChild<QAbstractButton*>("Command1")->click();
            (void)recorder.waitForQuiet(0.3, 15000, 0.05); // the start-up sound goes on below that
            const std::vector<float> samples = recorder.stop();
            registry.window("Form2")->close(); // a fresh page, and trio, each run
            const testing::SoundFlow flow = testing::flowOf(samples, 0.05, std::size_t(clickAt));
            // Runs not heard count as silent and add no onset, gap or clip figure, so the medians
            // rest on the heard runs alone.
            if (!flow.heard) {
                ++silent;
                continue;
            }
            onsets.push_back(double(flow.firstSample - std::size_t(clickAt)) * 1000.0 /
                             testing::SoundRecorder::kRate);
            withGaps += flow.gaps > 0 ? 1 : 0;
            if (flow.gaps > 0) // where, for the reader of the log
                std::fprintf(stderr, "%s, %s, run %d: %ld gaps of 5 ms, %.0f ms long in all\n",
                             qPrintable(option), loaded ? "loaded" : "idle", run, flow.gaps,
                             flow.seconds * 1000);
            // A run counts as clipped when less of the lead tone than kWholeLeadSeconds is found
            // from the first heard sample on.
            clipped +=
                testing::toneSeconds(samples, kLead, 0.5, flow.firstSample, 0.1) < testing::kWholeLeadSeconds
                    ? 1
                    : 0;
        }
        // A median prints as -1 when no run gave a value, since median needs at least one. The
        // count of runs not heard is added as an extra cell only when some run was silent.
        std::printf("| %s | %s | %.0f ms | %.0f ms | %d of %d | %d of %d |%s\n", qPrintable(option),
                    loaded ? "every core busy" : "idle", onsets.empty() ? -1.0 : median(onsets),
                    floors.empty() ? -1.0 : median(floors), withGaps, runs, clipped, runs,
                    silent > 0 ? qPrintable(QStringLiteral(" %1 runs not heard at all |").arg(silent)) : "");
        std::fflush(stdout);
    }
    // The last page closed goes at the next turn of the event loop; the
    // engine below must not end before its players have.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- Resident memory of the real program, from its /proc/PID/smaps, under
// the X server and window manager: at start with the start-up sound playing,
// and after every window has been made and every page played. The program is
// walked from inside (tests/bench/walk.cpp); the baseline is an empty
// maximised QMainWindow with the same menu bar that links Qt Widgets alone.

// One step of the walk: sends it, waits for its answer, reads the smaps.
struct WalkStep {
    testing::ResidentParts parts;
    long pictureKiB = -1;
};

// Writes the step name and a newline to the walk's input, then reads its output in waits of 200
// ms, for up to 120 s, until the marker "pictures KiB=" appears. It gives nothing if the walk
// stops running or its output lacks "<step> done". Otherwise it reads the walk's smaps while the
// walk still lives, plus the number after the 13-character marker, so "pictures KiB= 8192" gives
// 8192.
std::optional<WalkStep> walkStep(QProcess& walk, const QByteArray& step) {
    walk.write(step + '\n');
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    while (clock.elapsed() < 120000 && !said.contains("pictures KiB=")) {
        walk.waitForReadyRead(200);
        said += walk.readAllStandardOutput();
        if (walk.state() != QProcess::Running)
            return std::nullopt;
    }
    if (!said.contains(QByteArray(step + " done")))
        return std::nullopt;
    WalkStep result;
    result.parts = testing::residentParts(walk.processId());
    result.pictureKiB = said.mid(said.indexOf("pictures KiB=") + 13).trimmed().toLong();
    return result;
}

struct Footprint {
    testing::ResidentParts empty;
    WalkStep start, walked, playing;
};

// One run. First the empty baseline runs under xcb, with its smaps read 1.5 s after its window is
// mapped, or after 10 s of waiting. Then the walk goes through start, walk and play in that order,
// each step only if the one before answered. Gives nothing without X, when any step fails, or when
// the baseline's total reads 0.
std::optional<Footprint> measureFootprint(const QString& walkProgram, const QString& emptyProgram) {
    testing::XClient x(qEnvironmentVariable("DISPLAY"));
    if (!x.connected())
        return std::nullopt;
    QProcessEnvironment chosen = QProcessEnvironment::systemEnvironment();
    chosen.remove("QT_QPA_PLATFORM");
    QProcessEnvironment x11 = chosen;
    x11.insert("QT_QPA_PLATFORM", "xcb");
    Footprint footprint;
    {
        QProcess empty;
        empty.setProcessEnvironment(x11);
        empty.start(emptyProgram);
        QElapsedTimer clock;
        clock.start();
        bool mapped = false;
        while (!mapped && clock.elapsed() < 10000) {
            for (auto window : shownWindows(x))
                mapped = mapped || x.viewable(window);
            QThread::msleep(5);
        }
        QThread::msleep(1500);
        footprint.empty = testing::residentParts(empty.processId());
        empty.kill();
        empty.waitForFinished();
    }
    QProcess walk;
    walk.setProcessEnvironment(chosen);
    walk.start(walkProgram);
    walk.waitForStarted();
    const auto start = walkStep(walk, "start");
    const auto walked = start ? walkStep(walk, "walk") : std::nullopt;
    const auto playing = walked ? walkStep(walk, "play") : std::nullopt;
    walk.kill();
    walk.waitForFinished();
    // Waits until the walk's windows leave the server, so the next run's baseline poll cannot see
    // them.
    while (!shownWindows(x).empty())
        QThread::msleep(5);
    if (!playing || footprint.empty.total == 0)
        return std::nullopt;
    footprint.start = *start;
    footprint.walked = *walked;
    footprint.playing = *playing;
    return footprint;
}

// KiB to MiB with one decimal: 51234 gives "50.0".
QString mib(long kib) {
    return QString::number(kib / 1024.0, 'f', 1);
}

// The figures of the median of three runs, and where the memory lies.
QString memoryFigures(const QString& walkProgram, const QString& emptyProgram, const QString& label) {
    // Three runs, with failed ones dropped, so the medians may rest on fewer than three; the rows
    // print the count actually used.
    std::vector<Footprint> runs;
    for (int run = 0; run < 3; ++run)
        if (auto footprint = measureFootprint(walkProgram, emptyProgram))
            runs.push_back(*footprint);
    if (runs.empty()) {
        std::printf("| resident memory%s | no X server, or the walk did not finish | | |\n",
                    qPrintable(label));
        return {};
    }
    // Sorting by the walked total makes f, at index size/2, the median run by that figure. The
    // parts table comes from that one run, while the rows take each figure's own median, which may
    // come from different runs.
    std::sort(runs.begin(), runs.end(), [](const Footprint& a, const Footprint& b) {
        return a.walked.parts.total < b.walked.parts.total;
    });
    const Footprint& f = runs[runs.size() / 2];
    std::vector<double> empty, start, walked;
    for (const Footprint& run : runs) {
        empty.push_back(run.empty.total / 1024.0);
        start.push_back(run.start.parts.total / 1024.0);
        walked.push_back(run.walked.parts.total / 1024.0);
    }
    const QByteArray what = QStringLiteral("resident memory%1, main window sounding, goal 2 (median of %2)")
                                .arg(label)
                                .arg(runs.size())
                                .toUtf8();
    row(what.constData(), median(start), median(empty), "MiB", "empty maximised QMainWindow, same menu bar");
    const QByteArray all =
        QStringLiteral("resident memory%1, all 23 windows made and every page played, goal 3 (median of %2)")
            .arg(label)
            .arg(runs.size())
            .toUtf8();
    row(all.constData(), median(walked), median(empty), "MiB", "empty maximised QMainWindow, same menu bar");

    QString table =
        QStringLiteral("| resident part%1 | empty window | at start, sounding | all 23 windows, every "
                       "page played | and a narration playing |\n|---|---|---|---|---|\n")
            .arg(label);
    for (const QString& part : testing::residentPartNames()) {
        // A part missing from a run's map counts as 0 KiB.
        auto at = [&part](const testing::ResidentParts& p) {
            const auto found = p.kib.find(part);
            return found == p.kib.end() ? 0L : found->second;
        };
        table += QStringLiteral("| %1 | %2 MiB | %3 MiB | %4 MiB | %5 MiB |\n")
                     .arg(part, mib(at(f.empty)), mib(at(f.start.parts)), mib(at(f.walked.parts)),
                          mib(at(f.playing.parts)));
    }
    table += QStringLiteral("| all | %1 MiB | %2 MiB | %3 MiB | %4 MiB |\n")
                 .arg(mib(f.empty.total), mib(f.start.parts.total), mib(f.walked.parts.total),
                      mib(f.playing.parts.total));
    table += QStringLiteral("| shared libraries mapped | %1 | %2 | %3 | %4 |\n")
                 .arg(f.empty.libraries)
                 .arg(f.start.parts.libraries)
                 .arg(f.walked.parts.libraries)
                 .arg(f.playing.parts.libraries);
    // The baseline has no picture views, hence its fixed 0.
    table += QStringLiteral(
                 "| decoded pixels held by the windows' picture views | 0 MiB | %1 MiB | %2 MiB | %3 MiB |\n")
                 .arg(mib(f.start.pictureKiB), mib(f.walked.pictureKiB), mib(f.playing.pictureKiB));
    return table;
}

// The memory figures of the walk build, and of the build before the memory
// work when it is given, measured in the same run; the tables of where the
// memory lies.
struct MemoryTables {
    QString parts;
    QString before;
};

// The walk and empty programs come from LUMO_BENCH_WALK and LUMO_BENCH_EMPTY. The second set is
// measured only when LUMO_BENCH_WALK_BEFORE is set; otherwise before stays empty.
MemoryTables memoryTables() {
    MemoryTables tables;
    tables.parts = memoryFigures(qEnvironmentVariable("LUMO_BENCH_WALK"),
                                 qEnvironmentVariable("LUMO_BENCH_EMPTY"), QString());
    if (qEnvironmentVariableIsSet("LUMO_BENCH_WALK_BEFORE"))
        tables.before = memoryFigures(qEnvironmentVariable("LUMO_BENCH_WALK_BEFORE"),
                                      qEnvironmentVariable("LUMO_BENCH_EMPTY"), QStringLiteral(" (before)"));
    return tables;
}

// --- The sound stack alone, in a process of its own without windows: the
// engine started (three media threads, GStreamer and the PulseAudio client
// loaded), then one, three and nine players sounding at once.
int soundStackRun(int argc, char* argv[], const QString& tone) {
    // prepareMediaBackend runs before the application exists and routeMediaMessages after it, the
    // same order as in main.
    prepareMediaBackend();
    QApplication app(argc, argv);
    routeMediaMessages();
    const ScratchRoots scratch;
    // The same tone under one name at each index, so every player below plays from the root that
    // its index mod 3 picks.
    for (int root = 0; root < 3; ++root)
        QFile::copy(tone, scratch.roots.location(root, "long.m4a"));
    // Waits 1.5 s, reads this process's smaps and sums the parts whose names contain librar,
    // plugins, GStreamer or libav. It prints one line of four fields split by "|": step, total
    // KiB, library KiB and libraries mapped. soundStackFigures parses exactly these four cells.
    auto report = [](const char* step) {
        QTest::qWait(1500);
        const testing::ResidentParts parts = testing::residentParts(QCoreApplication::applicationPid());
        long libraries = 0;
        for (const auto& [part, kib] : parts.kib)
            if (part.contains(QLatin1String("librar")) || part.contains(QLatin1String("plugins")) ||
                part.contains(QLatin1String("GStreamer")) || part.contains(QLatin1String("libav")))
                libraries += kib;
        std::printf("%s|%ld|%ld|%d\n", step, parts.total, libraries, parts.libraries);
        std::fflush(stdout);
    };
    MediaEngine engine;
    report("no engine");
    engine.start();
    report("engine started, nothing sounding");
    std::vector<std::unique_ptr<MediaPlayer>> players;
    for (const int count : {1, 3, 9}) {
        // Players are added until there are 1, then 3, then 9, keeping those already made, so each
        // step builds on the last. With index mod 3, nine players fall three to a root.
        while (int(players.size()) < count) {
            const int root = int(players.size()) % 3;
            players.push_back(engine.create(PlayerSettings{100, 1}, root));
            players.back()->setLocation(scratch.roots.location(root, "long.m4a"));
        }
        report(count == 1 ? "1 player sounding" : count == 3 ? "3 players sounding" : "9 players sounding");
    }
    // All players are stopped and released before finish, so the engine ends after them.
    for (auto& player : players)
        player->stop();
    report("9 players stopped");
    players.clear();
    engine.finish(QDeadlineTimer(5000));
    return 0;
}

// Runs the sound stack in a child of this binary, so the child's memory figures contain no
// windows. Lines that do not split into exactly four cells, such as the empty one after the last
// newline, are skipped.
QString soundStackFigures() {
    QTemporaryDir dir;
    const QString tone = dir.filePath("long.m4a");
    testing::makeTone(tone, 440, 8.0);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"sound-stack", tone});
    child.waitForFinished(60000);
    QString table = QStringLiteral(
        "| the sound stack alone (no window) | resident | of it, libraries | libraries mapped |\n"
        "|---|---|---|---|\n");
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> cells = line.split('|');
        if (cells.size() == 4)
            table += QStringLiteral("| %1 | %2 MiB | %3 MiB | %4 |\n")
                         .arg(QString::fromUtf8(cells[0]), mib(cells[1].toLong()), mib(cells[2].toLong()),
                              QString::fromUtf8(cells[3]));
    }
    return table;
}

void pageFigures() {
    testing::ProgramFixture program; // recording players: pages without the sound stack
    program.show("Form1");
    QApplication::processEvents();
    const QString pageName = "Form4";
    // An immediately called lambda gathers five timings of fetching the page's two pictures, and
    // median takes the middle one as the baseline.
    const double decodeOnly = median([&] {
        std::vector<double> times;
        for (int run = 0; run < 5; ++run)
            times.push_back(msOf([&] {
                for (const char* id : {"Form4.Image1.Picture", "Form4.Image2.Picture"})
                    PictureStore::pixmap(id);
            }));
        return times;
    }());
    std::vector<double> firstShow, reShow, roundTrip;
    // Each run times a first show, a hide and a show again, then next and previous together halved
    // to give one click. Then both pages are closed and their deferred deletion is run, so each
    // run starts without them.
    for (int run = 0; run < 5; ++run) {
        firstShow.push_back(msOf([&] {
            QWidget* page = program.show(pageName);
            // repaint paints at once, so the paint falls inside the timed call.
            page->repaint();
        }));
        program.registry->hide(*program.registry->window(pageName));
        reShow.push_back(msOf([&] {
            QWidget* page = program.show(pageName);
            page->repaint();
        }));
        roundTrip.push_back(msOf([&] {
                                program.click(pageName, "Command2");
                                program.registry->window("Form5")->repaint();
                                program.click("Form5", "Command4");
                                program.registry->window(pageName)->repaint();
                            }) /
                            2);
        program.registry->window(pageName)->close();
        program.registry->window("Form5")->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    row("first show of a page (create, decode, paint)", median(firstShow), decodeOnly, "ms",
        "decoding that page's own pictures");
    row("show of a hidden page (with paint)", median(reShow), decodeOnly, "ms",
        "decoding that page's own pictures");
    row("one next/previous click, page already created (with paint)", median(roundTrip), decodeOnly, "ms",
        "decoding that page's own pictures");

    // The figure is the growth of the resident set from showing every page, printed against the
    // process as it was before.
    const long before = residentKiB();
    for (const PageSpec& row : BookCatalogue::pages())
        program.show(row.windowName);
    QApplication::processEvents();
    const long all = residentKiB();
    row("resident memory added by all twenty pages open", (all - before) / 1024.0, before / 1024.0, "MiB",
        "process with the main window");
}

} // namespace

// The two child modes come first: "empty" and "sound-stack" each make their own application, and
// only one may exist, so they must return before the one made here.
int main(int argc, char* argv[]) {
    if (argc == 2 && QByteArray(argv[1]) == "empty")
        return emptyWindow(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "sound-stack")
        return soundStackRun(argc, argv, QString::fromLocal8Bit(argv[2]));
    prepareMediaBackend();
    QApplication app(argc, argv);
    routeMediaMessages();
    QTemporaryDir dir;
    // One 0.8 s tone in a temporary folder serves every figure that copies a tone.
    const QString tone = dir.filePath("tone.m4a");
    testing::makeTone(tone, 440, 0.8);
    if (argc == 3 && QByteArray(argv[1]) == "startup") {
        startupFigures(qEnvironmentVariable("LUMO_BENCH_PROGRAM"), QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    // "lumo_bench narration X 10" prints two rows, idle and loaded, of ten runs each, with X as
    // the rows' label.
    if (argc == 4 && QByteArray(argv[1]) == "narration") {
        narrationFigures(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        return 0;
    }
    if (argc == 2 && QByteArray(argv[1]) == "memory") {
        const MemoryTables memory = memoryTables();
        std::printf("\n%s\n%s\n%s", qPrintable(memory.parts), qPrintable(soundStackFigures()),
                    qPrintable(memory.before));
        return 0;
    }
    if (argc == 2 && QByteArray(argv[1]) == "click") {
        clickToSoundFigures(tone);
        return 0;
    }
    // With no mode given, every figure runs in turn under one table header, and the start-up
    // session is named Xvfb + openbox.
    std::printf("| figure | value | baseline | ratio |\n|---|---|---|---|\n");
    startupFigures(qEnvironmentVariable("LUMO_BENCH_PROGRAM"), QStringLiteral("Xvfb + openbox"));
    clickToSoundFigures(tone);
    const MemoryTables memory = memoryTables();
    pageFigures();
    handlerFigures(tone);
    std::printf("\n%s\n%s%s", qPrintable(memory.parts), qPrintable(soundStackFigures()),
                memory.before.isEmpty() ? "" : qPrintable("\n" + memory.before));
    return 0;
}

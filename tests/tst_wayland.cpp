// The program in a Wayland session (headless weston with Xwayland), walked
// through from inside by its tour build. With an X server at hand it keeps
// to X11, silently, its windows where the layout puts them; a user's own
// choice of Wayland is honoured, and without any X server it runs on Wayland
// by itself: every window opens, the books sound, and no title reads the
// program's name.
#include "books/book_catalogue.h"
#include "support/sound_recorder.h"
#include "support/x_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace lumo;
using namespace lumo::testing;

namespace {

constexpr int kStartUpFrequency = 330;
constexpr int kPageFrequency = 770;

// One window as the program reported it.
struct Seen {
    QString kind;
    quint64 id = 0;
    QString platform;
    bool exposed = false;
    bool maximised = false;
    QString title;
    QRect client;
    QRect frame;
    QRect screen;                    // its available area
    QRect real;                      // where the X server holds its client area
    std::optional<QPoint> requested; // the position asked of the window manager
};

QRect parseRect(const QString& text) {
    const QStringList n = text.split(',');
    return QRect(n.value(0).toInt(), n.value(1).toInt(), n.value(2).toInt(), n.value(3).toInt());
}

struct TourRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString errors;
    QList<Seen> windows;

    QList<Seen> of(const QString& kind) const {
        QList<Seen> found;
        for (const Seen& seen : windows)
            if (seen.kind == kind)
                found << seen;
        return found;
    }
};

// Runs the tour; each window is passed to look as soon as it is reported,
// while the program still shows it.
TourRun runTour(const QProcessEnvironment& session, const std::function<void(Seen&)>& look = {},
                int timeoutMs = 90000) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "WAYLAND_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    environment.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    environment.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("LUMO_WESTON_DIR") + "/run");
    environment.insert("XDG_SESSION_TYPE", "wayland");
    // Mesa's llvmpipe, which Qt's Wayland plugin brings in through EGL,
    // leaves an allocation behind when it is unloaded at the end, where
    // LeakSanitizer can no longer name it; its softpipe leaves none.
    environment.insert("GALLIUM_DRIVER", "softpipe");
    for (const QString& name : session.keys())
        environment.insert(name, session.value(name));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("LUMO_TOUR_PROGRAM"), {});
    static const QRegularExpression line(QStringLiteral(
        R"re(^window (\S+) id=(\d+) platform=(\S+) exposed=(\d) maximised=(\d) title="(.*)" client=(\S+) frame=(\S+) screen=(\S+)$)re"));
    TourRun run;
    QElapsedTimer clock;
    clock.start();
    const auto readLines = [&] {
        while (process.canReadLine()) {
            const QString text = QString::fromUtf8(process.readLine()).chopped(1);
            run.out += text + '\n';
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch())
                continue;
            Seen seen{m.captured(1),
                      m.captured(2).toULongLong(),
                      m.captured(3),
                      m.captured(4) == "1",
                      m.captured(5) == "1",
                      m.captured(6),
                      parseRect(m.captured(7)),
                      parseRect(m.captured(8)),
                      parseRect(m.captured(9)),
                      QRect(),
                      std::nullopt};
            if (look)
                look(seen);
            run.windows << seen;
        }
    };
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        QTest::qWait(50); // the event loop also drains the sound recorder's pipe
        readLines();
        run.errors += QString::fromUtf8(process.readAllStandardError()); // a full pipe would stop it
    }
    run.finished = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    readLines();
    run.exitCode = process.exitCode();
    run.errors += QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString xDisplay() {
    QFile file(qEnvironmentVariable("LUMO_WESTON_DIR") + "/x-display");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

QString describe(const TourRun& run) {
    QString windows;
    for (const Seen& seen : run.windows)
        windows += QStringLiteral("%1 at %2,%3 %4x%5%6\n")
                       .arg(seen.kind)
                       .arg(seen.real.x())
                       .arg(seen.real.y())
                       .arg(seen.real.width())
                       .arg(seen.real.height())
                       .arg(seen.requested ? QStringLiteral(", asked for %1,%2")
                                                 .arg(seen.requested->x())
                                                 .arg(seen.requested->y())
                                           : QString());
    // QTest keeps only the start of a message: the shortest parts first.
    return QStringLiteral("exit %1\nthe X server holds:\n%2stdout:\n%3\nstderr:\n%4")
        .arg(run.exitCode)
        .arg(windows, run.out, run.errors.left(3000));
}

// Every kind of window the tour opens.
QStringList touredKinds() {
    return {"Form1",
            BookCatalogue::firstPage(1),
            BookCatalogue::firstPage(2),
            BookCatalogue::page(BookCatalogue::firstPage(1)).nextPage,
            "frmAbout1",
            "frmAbout"};
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!xDisplay().isEmpty(), "weston with Xwayland is running");
        // The start-up sound and the first page's narration, each a tone of its own.
        const QString roots = qEnvironmentVariable("LUMO_TOUR_ROOTS");
        for (int k = 1; k <= 3; ++k) {
            QDir(roots + QStringLiteral("/root%1").arg(k)).removeRecursively();
            QDir().mkpath(roots + QStringLiteral("/root%1").arg(k));
        }
        QVERIFY(makeTone(roots + "/root1/2020.mp4", kStartUpFrequency, 1.5));
        QVERIFY(makeTone(roots + "/root2/" + BookCatalogue::page(BookCatalogue::firstPage(1)).narration,
                         kPageFrequency, 1.5));
    }

    // DISPLAY is set and the user chose nothing: X11 through Xwayland.
    void keepsToX11ThroughXwayland() {
        QProcessEnvironment session;
        session.insert("DISPLAY", xDisplay());
        session.insert("WAYLAND_DISPLAY", qEnvironmentVariable("LUMO_WESTON_SOCKET"));
        const XClient x(xDisplay());
        QVERIFY(x.connected());
        // The window manager may still be placing a window that Qt already
        // sees exposed: where it stands once it is placed counts (the main
        // window maximised, any other with its frame's corner where the
        // window asked to be), or where it stands at a generous deadline.
        const TourRun run = runTour(session, [&x](Seen& seen) {
            (void)QTest::qWaitFor(
                [&] {
                    const QRect real = x.clientGeometry(seen.id);
                    const std::optional<QPoint> requested = x.requestedPosition(seen.id);
                    if (real.isEmpty())
                        return !seen.real.isEmpty(); // gone already: its last place stands
                    seen.real = real;
                    if (requested)
                        seen.requested = requested;
                    if (seen.kind == "Form1")
                        return seen.real.width() >= 1200;
                    if (!seen.requested)
                        return false;
                    const QPoint frame = seen.real.topLeft() - *seen.requested;
                    return frame.x() >= 0 && frame.x() <= 16 && frame.y() >= 0 && frame.y() <= 40;
                },
                5000);
        });
        QVERIFY2(run.finished && run.exitCode == 0 && run.out.contains("tour done"),
                 qPrintable(describe(run)));
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors)); // nothing on stderr
        for (const QString& kind : touredKinds())
            QVERIFY2(!run.of(kind).isEmpty(), qPrintable(kind + " was not seen\n" + describe(run)));
        for (const Seen& seen : run.windows) {
            QCOMPARE(seen.platform, "xcb");
            QVERIFY(seen.exposed);
        }
        const Seen main = run.of("Form1").first();
        QVERIFY(main.maximised);
        QVERIFY2(main.real.width() >= 1200, qPrintable(describe(run)));

        // The other windows are asked for where the layout puts them on the
        // 1280x800 screen: pages centred, information windows at 2340, 1935
        // twips, at every showing.
        const auto expected = [](const Seen& seen) {
            return seen.kind.startsWith("frmAbout") ? QPoint(156, 129)
                                                    : QPoint(640, 400) - QPoint(661, 538) / 2;
        };
        for (const Seen& seen : run.windows) {
            if (seen.kind == "Form1")
                continue;
            QVERIFY2(seen.requested, qPrintable(seen.kind + " left its place to the window manager"));
            QVERIFY2((*seen.requested - expected(seen)).manhattanLength() <= 1,
                     qPrintable(QStringLiteral("%1 asked for %2,%3")
                                    .arg(seen.kind)
                                    .arg(seen.requested->x())
                                    .arg(seen.requested->y())));
        }
        // And that is where they stand, but that this window manager puts
        // the frame, not the client area, at the requested point, so that
        // all sit off by its frame's corner. Where it puts a window shown
        // again is its own affair: first showings only. Even on a first
        // showing it leaves a request aside at times (more often the slower
        // the machine: its own cascade, or the screen's corner), though the
        // window asked as above and waited seconds to be placed; those are
        // named in the log. At least three of the five must stand as asked,
        // pages and information windows among them, all off by the same
        // frame corner.
        QList<QPoint> offsets;
        QStringList leftAside;
        QSet<QString> placed{"Form1"};
        bool pageAsAsked = false, infoAsAsked = false;
        for (const Seen& seen : run.windows) {
            if (placed.contains(seen.kind))
                continue;
            placed << seen.kind;
            const QPoint offset = seen.real.topLeft() - *seen.requested;
            if (offset.x() >= 0 && offset.x() <= 16 && offset.y() >= 0 && offset.y() <= 40) {
                offsets << offset;
                (seen.kind.startsWith("frmAbout") ? infoAsAsked : pageAsAsked) = true;
            } else {
                leftAside
                    << QStringLiteral("%1 at %2,%3").arg(seen.kind).arg(seen.real.x()).arg(seen.real.y());
            }
        }
        if (!leftAside.isEmpty())
            qInfo("placed by the window manager on its own: %s", qPrintable(leftAside.join(", ")));
        QVERIFY2(offsets.size() >= 3, qPrintable(describe(run)));
        QVERIFY2(pageAsAsked && infoAsAsked, qPrintable(describe(run)));
        const QPoint frame = offsets.first();
        for (const QPoint& offset : offsets)
            QVERIFY2(offset == frame, qPrintable(describe(run)));
    }

    // A user's QT_QPA_PLATFORM=wayland is honoured, and so is a Wayland
    // session without any X server: every window opens, the books sound,
    // and the compositor is never told the program's name as a title.
    void runsNativelyOnWayland_data() {
        QTest::addColumn<bool>("chosenByUser");
        QTest::newRow("chosen by the user") << true;
        QTest::newRow("no X server") << false;
    }
    void runsNativelyOnWayland() {
        QFETCH(bool, chosenByUser);
        QProcessEnvironment session;
        session.insert("WAYLAND_DISPLAY", qEnvironmentVariable("LUMO_WESTON_SOCKET"));
        session.insert("WAYLAND_DEBUG", "client"); // what the compositor is told, on stderr
        if (chosenByUser) {
            session.insert("QT_QPA_PLATFORM", "wayland");
            session.insert("DISPLAY", xDisplay());
        }
        SoundRecorder recorder;
        recorder.start();
        const TourRun run = runTour(session);
        const std::vector<float> recording = recorder.stop();
        const std::vector<double> heard =
            toneAmplitudes(recording, {kStartUpFrequency, kPageFrequency}, 0.002);
        QVERIFY2(run.finished && run.exitCode == 0 && run.out.contains("tour done"),
                 qPrintable(describe(run)));
        for (const QString& kind : touredKinds())
            QVERIFY2(!run.of(kind).isEmpty(), qPrintable(kind + " was not seen\n" + describe(run)));
        for (const Seen& seen : run.windows) {
            QCOMPARE(seen.platform, "wayland");
            QVERIFY(seen.exposed);
        }
        static const QRegularExpression setTitle(QStringLiteral(R"re(set_title\("(.*)"\))re"));
        QStringList titles;
        for (auto it = setTitle.globalMatch(run.errors); it.hasNext();)
            titles << it.next().captured(1);
        QVERIFY2(!titles.isEmpty(), qPrintable(run.errors.left(2000)));
        QVERIFY2(!titles.contains("lumo") && !titles.contains("lumo-tour"), qPrintable(titles.join('|')));
        // Only WAYLAND_DEBUG's lines ("[time] request") are on stderr.
        for (const QString& text : run.errors.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(text.startsWith('[') || text.startsWith(" -> "), qPrintable(text));
        const QString amplitudes = QStringLiteral("start-up %1, page %2, in %3 s recorded")
                                       .arg(heard[0])
                                       .arg(heard[1])
                                       .arg(double(recording.size()) / SoundRecorder::kRate);
        QVERIFY2(heard[0] > 0.003, qPrintable("the start-up sound is heard (it is soft): " + amplitudes));
        QVERIFY2(heard[1] > 0.05, qPrintable("the first page's narration is heard: " + amplitudes));
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"

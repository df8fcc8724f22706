// Speed and memory figures, each against a baseline measured in the same run.
//   lumo_bench              all figures, as Markdown table rows
//   lumo_bench startup X    (internal) one start-up to first paint: X = empty | lumo
#include "app/lumo_program.h"
#include "app/window_registry.h"
#include "assets/picture_store.h"
#include "books/book_catalogue.h"
#include "media/media_engine.h"
#include "media/media_log.h"
#include "media/player_trio.h"
#include "support/fake_player.h"
#include "support/program_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumo;

namespace {

QElapsedTimer sinceStart;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKiB() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

void row(const char* what, double value, double baseline, const char* unit, const char* baselineName) {
    std::printf("| %s | %.2f %s | %.2f %s (%s) | %.2f |\n", what, value, unit, baseline, unit, baselineName,
                baseline > 0 ? value / baseline : 0.0);
    std::fflush(stdout);
}

// Reports the time from process start to the first paint of a window.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done) {
            done = true;
            std::printf("%.3f\n", sinceStart.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
    bool done = false;
};

int startupRun(int argc, char* argv[], const QString& which) {
    prepareMediaBackend();
    QApplication app(argc, argv);
    routeMediaMessages();
    FirstPaint watcher;
    MediaEngine realPlayers;
    realPlayers.start();
    testing::FakePlayerFactory silentPlayers;
    MediaPlayerFactory& players = which == "lumo-silent" ? static_cast<MediaPlayerFactory&>(silentPlayers)
                                                         : static_cast<MediaPlayerFactory&>(realPlayers);
    WindowRegistry registry;
    std::unique_ptr<QMainWindow> empty;
    if (which == "empty") {
        empty = std::make_unique<QMainWindow>();
        empty->setCentralWidget(new QWidget);
        empty->centralWidget()->installEventFilter(&watcher);
        empty->showMaximized();
    } else {
        defineWindows(registry, players, MediaRoots::builtIn());
        QWidget* main = registry.show("Form1");
        static_cast<QMainWindow*>(main)->centralWidget()->installEventFilter(&watcher);
    }
    return app.exec();
}

double timeStartup(const QString& which) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"startup", which});
    child.waitForFinished(30000);
    return child.readAllStandardOutput().trimmed().toDouble();
}

void startupFigures() {
    std::vector<double> empty, lumo, silent;
    for (int run = 0; run < 9; ++run) {
        empty.push_back(timeStartup("empty"));
        lumo.push_back(timeStartup("lumo"));
        silent.push_back(timeStartup("lumo-silent"));
    }
    row("start-up to first paint of the main window (median of 9)", median(lumo), median(empty), "ms",
        "empty maximised QMainWindow");
    row("the same with recording players instead of the sound stack", median(silent), median(empty), "ms",
        "empty maximised QMainWindow");
}

template <typename F> double msOf(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

void soundFigures() {
    QTemporaryDir dir;
    for (const char* root : {"r1", "r2", "r3"})
        QDir(dir.path()).mkdir(root);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                            "-c:a", "aac", dir.filePath("r3/1.m4a")});
    ffmpeg.waitForFinished();
    const MediaRoots roots({dir.filePath("r1"), dir.filePath("r2"), dir.filePath("r3")});
    MediaEngine factory;
    factory.start();

    std::vector<double> create, play, stop, naivePlay, naiveStop;
    {
        PlayerTrio warmUp(PlayerSettings::book1(), roots, factory); // the backend's one-time start
        warmUp.play("1.m4a");
        QTest::qWait(300);
        warmUp.stop();
    }
    for (int run = 0; run < 5; ++run) {
        std::unique_ptr<PlayerTrio> trio;
        create.push_back(
            msOf([&] { trio = std::make_unique<PlayerTrio>(PlayerSettings::book1(), roots, factory); }));
        play.push_back(msOf([&] { trio->play("1.m4a"); }));
        QTest::qWait(400);
        play.push_back(msOf([&] { trio->play("1.m4a"); })); // again, as a second press
        QTest::qWait(400);
        stop.push_back(msOf([&] { trio->stop(); }));

        // The naive use: set the source and play at once, stop when leaving.
        std::vector<std::unique_ptr<QMediaPlayer>> naive;
        naivePlay.push_back(msOf([&] {
            for (int k = 0; k < 3; ++k) {
                auto player = std::make_unique<QMediaPlayer>();
                auto* output = new QAudioOutput(player.get());
                player->setAudioOutput(output);
                player->setSource(QUrl::fromLocalFile(roots.location(k, "1.m4a")));
                player->play();
                naive.push_back(std::move(player));
            }
        }));
        QTest::qWait(400);
        naiveStop.push_back(msOf([&] {
            for (auto& player : naive)
                player->stop();
        }));
    }
    row("trio `play` on the UI thread, file in 1 of 3 roots", median(play), median(naivePlay), "ms",
        "naive QMediaPlayer setSource+play");
    row("trio `stop` on the UI thread, 2 of 3 roots without the file", median(stop), median(naiveStop), "ms",
        "naive QMediaPlayer stop");
    row("trio creation", median(create), median(naivePlay), "ms", "naive creation+play of three players");

    // Memory: 63 idle players, then 20 trios that have played.
    const long before = residentKiB();
    std::vector<std::unique_ptr<PlayerTrio>> trios;
    for (int i = 0; i < 21; ++i)
        trios.push_back(std::make_unique<PlayerTrio>(PlayerSettings::book1(), roots, factory));
    const long idle = residentKiB();
    for (int i = 0; i < 20; ++i)
        trios[std::size_t(i)]->play("1.m4a");
    QTest::qWait(1500);
    for (auto& trio : trios)
        trio->stop();
    QTest::qWait(200);
    const long played = residentKiB();
    row("resident memory added by 21 idle trios (63 players)", (idle - before) / 1024.0, before / 1024.0,
        "MiB", "process before");
    row("resident memory added by 20 trios that have played", (played - before) / 1024.0, before / 1024.0,
        "MiB", "process before");
}

void pageFigures() {
    testing::ProgramFixture program; // recording players: pages without the sound stack
    program.show("Form1");
    QApplication::processEvents();
    const QString pageName = "Form4";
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
    for (int run = 0; run < 5; ++run) {
        firstShow.push_back(msOf([&] {
            QWidget* page = program.show(pageName);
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

    const long before = residentKiB();
    for (const PageSpec& row : BookCatalogue::pages())
        program.show(row.windowName);
    QApplication::processEvents();
    const long all = residentKiB();
    row("resident memory added by all twenty pages open", (all - before) / 1024.0, before / 1024.0, "MiB",
        "process with the main window");
}

} // namespace

int main(int argc, char* argv[]) {
    sinceStart.start();
    if (argc == 3 && QByteArray(argv[1]) == "startup")
        return startupRun(argc, argv, QString::fromLatin1(argv[2]));
    prepareMediaBackend();
    QApplication app(argc, argv);
    routeMediaMessages();
    std::printf("| figure | value | baseline | ratio |\n|---|---|---|---|\n");
    startupFigures();
    pageFigures();
    soundFigures();
    return 0;
}

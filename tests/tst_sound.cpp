// Real sound through a private PulseAudio null sink: which roots sound,
// what bad files do, replay, stop, volume and passes.
#include "app/lumo_program.h"
#include "media/media_engine.h"
#include "media/media_log.h"
#include "media/player_trio.h"
#include "shell/window_registry.h"
#include "support/slow_root.h"
#include "support/sound_recorder.h"

#include <QAbstractButton>
#include <QAudio>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace lumo;
using namespace lumo::testing;

namespace {

constexpr auto kFile = "tone.m4a";
constexpr PlayerSettings kFullOnce{100, 1}; // as book 1 plays

class Fixture {
public:
    Fixture() {
        for (const char* root : {"r1", "r2", "r3"})
            QDir(dir.path()).mkdir(QLatin1String(root));
    }
    QString root(int k) const { return dir.filePath(QStringLiteral("r%1/").arg(k + 1)); }
    MediaRoots roots() const { return MediaRoots({root(0), root(1), root(2)}); }
    QString file(int k) const { return root(k) + kFile; }

    // What lies at a root under the file's name.
    bool put(int k, const QString& kind, double seconds = 1.0) {
        const QString path = file(k);
        if (kind == "good")
            return QFile::copy(tone(seconds), path);
        if (kind == "empty")
            return QFile(path).open(QIODevice::WriteOnly);
        if (kind == "truncated") {
            QFile whole(tone(seconds));
            QFile part(path);
            return whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly) &&
                   part.write(whole.read(whole.size() / 3)) > 0;
        }
        if (kind == "garbage") {
            QFile out(path);
            QByteArray bytes(20000, '\0');
            QRandomGenerator rng(7);
            for (char& byte : bytes)
                byte = char(rng.bounded(256));
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        }
        if (kind == "folder")
            return QDir().mkdir(path);
        if (kind == "unreadable")
            return QFile::copy(tone(seconds), path) && QFile::setPermissions(path, {});
        if (kind == "symlink loop")
            return QFile::link(QLatin1String(kFile), path); // the link names itself
        if (kind == "fifo")
            return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        if (kind == "link to a device")
            return QFile::link(QStringLiteral("/dev/zero"), path);
        if (kind == "sparse 4 GiB") {
            QFile out(path);
            return out.open(QIODevice::WriteOnly) && out.resize(qint64(4) << 30);
        }
        if (kind == "mp3 named .m4a")
            return encode(path, {"-f", "lavfi", "-i", sine(seconds), "-c:a", "libmp3lame", "-f", "mp3"});
        if (kind == "video only")
            return encode(path,
                          {"-f", "lavfi", "-i", QStringLiteral("testsrc=s=160x120:r=10:d=%1").arg(seconds),
                           "-c:v", "mpeg4", "-f", "mp4"});
        if (kind == "video and sound")
            return encode(path,
                          {"-f", "lavfi", "-i", QStringLiteral("testsrc=s=160x120:r=10:d=%1").arg(seconds),
                           "-f", "lavfi", "-i", sine(seconds), "-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"});
        return kind == "none";
    }

    static QString sine(double seconds) {
        return QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=%1").arg(seconds);
    }
    static bool encode(const QString& path, QStringList arguments) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-y"} + arguments + QStringList{path});
        return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
    }

    QString tone(double seconds) {
        const QString path = dir.filePath(QStringLiteral("tone-%1.m4a").arg(seconds));
        if (!QFile::exists(path) && !makeTone(path, 440, seconds))
            return {};
        return path;
    }

    QTemporaryDir dir;
};

// The longest time the event loop kept a person waiting: a thread beside it
// asks every millisecond for a call to be run on the event loop, and each
// call's delay from asking to running is taken. (A timer on the event loop
// itself would not do: Qt holds timers back behind other events, so a late
// timer need not mean a busy loop.)
class StallWatch {
public:
    StallWatch() {
        clock_.start();
        pinger_ = std::thread([this] {
            while (!stopping_) {
                const qint64 asked = clock_.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &receiver_, [this, asked] { answered(asked); }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~StallWatch() {
        stopping_ = true;
        pinger_.join();
        QCoreApplication::removePostedEvents(&receiver_);
    }
    double longestMs() const { return longest_ / 1e6; }
    // The test's own blocking calls (starting a recorder, asking the sound
    // server) are not the program's: calls asked for before now do not count.
    void skipOwnWork() { countFrom_ = clock_.nsecsElapsed(); }

private:
    void answered(qint64 asked) {
        if (asked >= countFrom_)
            longest_ = std::max(longest_, clock_.nsecsElapsed() - asked);
    }

    QObject receiver_;
    QElapsedTimer clock_;
    std::atomic<bool> stopping_ = false;
    qint64 countFrom_ = 0;
    qint64 longest_ = 0;
    std::thread pinger_;
};

// Runs the event loop for ms without a pause. (QTest::qWait sleeps 10 ms
// between its rounds of events, which a stall watch would take for stalls.)
void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The private server may be shared with other tests: one case at a time.
SoundMeasure playAndRecord(PlayerTrio& trio, int waitMs, int* streams = nullptr) {
    SoundRecorder recorder;
    recorder.start();
    trio.play(kFile);
    QTest::qWait(500);
    if (streams)
        *streams = playingStreams();
    QTest::qWait(waitMs - 500);
    return measure(recorder.stop());
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    MediaEngine factory;

private Q_SLOTS:
    void initTestCase() {
        prepareMediaBackend();
        routeMediaMessages();
        factory.start();
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "the private sound server is not running");
    }

    void init() {
        // The player component says nothing of its own, whatever happens.
        // (With windows, the offscreen platform has words of its own.)
        const bool withWindows =
            qstrcmp(QTest::currentTestFunction(), "pagesOfBothBooksSoundOverTheStartUpSound") == 0 ||
            qstrcmp(QTest::currentTestFunction(), "closingAPageFromItsTitleBarSilencesIt") == 0;
        if (!withWindows)
            QTest::failOnWarning(QRegularExpression(".*"));
        else
            QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support).*"));
    }

    void whateverRootHoldsTheFileSounds_data() {
        QTest::addColumn<QStringList>("atRoots");
        QTest::addColumn<int>("streams");
        QTest::newRow("root 3 only") << QStringList{"none", "none", "good"} << 1;
        QTest::newRow("roots 1 and 2: heard twice") << QStringList{"good", "good", "none"} << 2;
        QTest::newRow("all three") << QStringList{"good", "good", "good"} << 3;
        QTest::newRow("no root") << QStringList{"none", "none", "none"} << 0;
        QTest::newRow("empty file") << QStringList{"empty", "none", "none"} << 0;
        QTest::newRow("truncated file") << QStringList{"none", "truncated", "none"} << 0;
        QTest::newRow("random bytes") << QStringList{"none", "none", "garbage"} << 0;
        QTest::newRow("a folder with the file's name") << QStringList{"folder", "none", "none"} << 0;
        QTest::newRow("bad copies beside a good one") << QStringList{"garbage", "folder", "good"} << 1;
    }
    void whateverRootHoldsTheFileSounds() {
        QFETCH(QStringList, atRoots);
        QFETCH(int, streams);
        Fixture fixture;
        for (int k = 0; k < 3; ++k)
            QVERIFY(fixture.put(k, atRoots[k]));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        int playing = -1;
        const SoundMeasure sound = playAndRecord(trio, 1800, &playing);
        QCOMPARE(playing, streams);
        if (streams == 0) {
            QCOMPARE(sound.soundingSeconds, 0.0);
        } else {
            QVERIFY2(sound.soundingSeconds > 0.8 && sound.soundingSeconds < 1.3,
                     qPrintable(QString::number(sound.soundingSeconds)));
        }
        trio.stop();
    }

    // Each bad file in each root, alone or beside a good copy in another
    // root: silence where no good copy exists, the good copy heard once
    // where one does; never a message, a crash or a hang. Files that are
    // sound by their content are heard whatever their name says.
    void badFilesInAnyRoot_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("root");
        QTest::addColumn<int>("goodRoot"); // -1: no good copy anywhere
        QTest::addColumn<int>("streams");
        const struct {
            const char* kind;
            bool sounds;
        } kinds[] = {{"none", false},
                     {"empty", false},
                     {"truncated", false},
                     {"garbage", false},
                     {"mp3 named .m4a", true},
                     {"video only", false},
                     {"video and sound", true},
                     {"folder", false},
                     {"unreadable", false},
                     {"symlink loop", false},
                     {"sparse 4 GiB", false},
                     {"fifo", false},
                     {"link to a device", false}};
        for (const auto& [kind, sounds] : kinds) {
            for (int root = 0; root < 3; ++root) {
                const int good = (root + 1) % 3;
                QTest::addRow("%s in root %d", kind, root + 1) << QString(kind) << root << -1 << int(sounds);
                QTest::addRow("%s in root %d, good copy in root %d", kind, root + 1, good + 1)
                    << QString(kind) << root << good << 1 + int(sounds);
            }
        }
    }
    void badFilesInAnyRoot() {
        QFETCH(QString, kind);
        QFETCH(int, root);
        QFETCH(int, goodRoot);
        QFETCH(int, streams);
        Fixture fixture;
        QVERIFY(fixture.put(root, kind));
        if (goodRoot >= 0)
            QVERIFY(fixture.put(goodRoot, "good"));
        if (kind == "unreadable" && QFile(fixture.file(root)).open(QIODevice::ReadOnly))
            QSKIP("this user may read every file");
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(500);
        const int playing = playingStreams();
        watch.skipOwnWork();
        runEventLoop(900);
        trio.stop();
        runEventLoop(50);
        const SoundMeasure sound = measure(recorder.stop());
        // A hang fails; shorter stalls are figures for the benchmarks.
        QVERIFY2(watch.longestMs() < 2000, qPrintable(QString::number(watch.longestMs())));
        qInfo("stall %.1f ms", watch.longestMs());
        QCOMPARE(playing, streams);
        if (streams == 0)
            QCOMPARE(sound.soundingSeconds, 0.0);
        else
            QVERIFY2(sound.soundingSeconds > 0.8, qPrintable(QString::number(sound.soundingSeconds)));
        // Nothing is lost: the root that held the bad file still serves.
        const QString after = QStringLiteral("after.m4a");
        QVERIFY(QFile::copy(fixture.tone(1.0), fixture.root(root) + after));
        trio.play(after);
        QVERIFY(QTest::qWaitFor([] { return playingStreams() == 1; }, 3000));
        trio.stop();
    }

    void playAgainStartsFromTheBeginning() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 1.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        QTest::qWait(600);
        trio.play(kFile); // 0.6 s in: starts over, never over itself
        QTest::qWait(500);
        const int streams = playingStreams();
        QTest::qWait(1400);
        const SoundMeasure sound = measure(recorder.stop());
        QCOMPARE(streams, 1);
        QVERIFY2(sound.soundingSeconds > 1.4 && sound.soundingSeconds < 1.9,
                 qPrintable(QString::number(sound.soundingSeconds)));
    }

    void playAgainAfterTheEndStartsAgain() {
        Fixture fixture;
        QVERIFY(fixture.put(0, "good", 0.5));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        QTest::qWait(1200); // ended
        const SoundMeasure sound = playAndRecord(trio, 1200);
        QVERIFY2(sound.soundingSeconds > 0.35 && sound.soundingSeconds < 0.75,
                 qPrintable(QString::number(sound.soundingSeconds)));
    }

    void stopSilences() {
        Fixture fixture;
        QVERIFY(fixture.put(1, "good", 2.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        QTest::qWait(700);
        trio.stop();
        QTest::qWait(800);
        const SoundMeasure sound = measure(recorder.stop());
        QVERIFY2(sound.soundingSeconds > 0.3 && sound.soundingSeconds < 0.9,
                 qPrintable(QString::number(sound.soundingSeconds)));
        QCOMPARE(playingStreams(), 0);
    }

    // Stop on a player that never played, on one whose file failed, and on
    // one that sounds: afterwards nothing plays into the sound server.
    void stopLeavesNoPlayerPlaying_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "none";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("good") << "good";
    }
    void stopLeavesNoPlayerPlaying() {
        QFETCH(QString, kind);
        Fixture fixture;
        for (int k = 0; k < 3; ++k)
            QVERIFY(fixture.put(k, kind, 3.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.stop(); // never given a location
        SoundRecorder recorder;
        recorder.start();
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(600);
        const int playingBeforeStop = playingStreams();
        watch.skipOwnWork();
        trio.stop();
        runEventLoop(300);
        const int playingAfterStop = playingStreams();
        watch.skipOwnWork();
        runEventLoop(900);
        const SoundMeasure sound = measure(recorder.stop());
        QCOMPARE(playingBeforeStop, kind == "good" ? 3 : 0);
        QCOMPARE(playingAfterStop, 0);
        QVERIFY2(sound.soundingSeconds < 1.0, qPrintable(QString::number(sound.soundingSeconds)));
        QVERIFY2(watch.longestMs() < 1000, // a hang
                 qPrintable(QString::number(watch.longestMs())));
    }

    // A file that appears in a root later is played at the next assignment,
    // and one that goes away silences what the player played before.
    void eachAssignmentLooksAgain() {
        Fixture fixture;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        runEventLoop(300);
        QCOMPARE(playingStreams(), 0);
        QVERIFY(fixture.put(1, "good", 2.0));
        trio.play(kFile);
        runEventLoop(600);
        QCOMPARE(playingStreams(), 1);
        QVERIFY(QFile::remove(fixture.file(1)));
        trio.play(kFile);
        runEventLoop(300);
        QCOMPARE(playingStreams(), 0);
    }

    // A root on a sleeping disk: the same sound from another root is heard
    // at once, the windows never wait, and a stop given before the disk
    // woke keeps that root silent after it has.
    void aSlowRootHoldsUpOnlyItsOwnPlayers() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 1.0));
        SlowRoot slow(fixture.root(0), 2.5, SlowRoot::FirstOnly);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(600);
        const int streamsAtOnce = playingStreams();
        watch.skipOwnWork();
        runEventLoop(600);
        trio.stop(); // the slow root has not even answered the look-up yet
        runEventLoop(7000);
        const int streamsAfterTheSlowRootAnswered = playingStreams();
        const SoundMeasure sound = measure(recorder.stop());
        QCOMPARE(streamsAtOnce, 1);
        QCOMPARE(streamsAfterTheSlowRootAnswered, 0);
        // the good copy's one second, and nothing after the stop
        QVERIFY2(sound.soundingSeconds > 0.8 && sound.soundingSeconds < 1.3,
                 qPrintable(QString::number(sound.soundingSeconds)));
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs()))); // a hang
    }

    // Slow is not broken: left alone, the slow root's copy sounds once its
    // disk has answered.
    void aSlowRootSoundsOnceItAnswers() {
        Fixture fixture;
        SlowRoot slow(fixture.root(1), 0.3); // the decoder meets it some twenty times
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(3.0), slow.source() + kFile));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        QVERIFY(QTest::qWaitFor([] { return playingStreams() == 1; }, 20000));
        trio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 3000);
    }

    // The end of a window silences its players at once, and the end of the
    // engine does not wait for a thread that the disk holds up.
    void theEngineEndsWithoutWaitingForAHungRoot() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 3.0));
        SlowRoot slow(fixture.root(0), 3.0);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        auto engine = std::make_unique<MediaEngine>();
        engine->start();
        auto trio = std::make_unique<PlayerTrio>(kFullOnce, fixture.roots(), *engine);
        trio->play(kFile);
        QVERIFY(QTest::qWaitFor([] { return playingStreams() == 1; }, 3000));
        trio.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!engine->finish(QDeadlineTimer(200))); // thread 1 still waits for the disk
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        engine.reset(); // waits for the disk, then ends cleanly
    }

    // The sound server is fed from a short buffer, so that a sound starts at
    // once; it must still flow without a gap, also with other sounds and
    // tests busy beside it.
    void aLongSoundFlowsWithoutDropouts() {
        Fixture fixture;
        QVERIFY(fixture.put(0, "good", 3.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        PlayerTrio beside({9, 1}, fixture.roots(), factory); // a second stream, quiet
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        beside.play(kFile);
        runEventLoop(3600);
        const std::vector<float> samples = recorder.stop();
        constexpr std::size_t kWindow = SoundRecorder::kRate / 200; // 5 ms
        std::vector<double> levels;
        for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
            double energy = 0;
            for (std::size_t i = at; i < at + kWindow; ++i)
                energy += double(samples[i]) * samples[i];
            levels.push_back(std::sqrt(energy / kWindow));
        }
        const auto first = std::find_if(levels.begin(), levels.end(), [](double l) { return l > 0.05; });
        const auto last =
            std::find_if(levels.rbegin(), levels.rend(), [](double l) { return l > 0.05; }).base();
        QVERIFY(first < last);
        const double seconds = double(last - first) * kWindow / SoundRecorder::kRate;
        QVERIFY2(seconds > 2.9 && seconds < 3.2, qPrintable(QString::number(seconds)));
        const long dropouts = std::count_if(first, last, [](double l) { return l < 0.05; });
        QCOMPARE(dropouts, 0L);
    }

    void passesAreCounted() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 0.5));
        PlayerTrio trio({100, 3}, fixture.roots(), factory);
        const SoundMeasure sound = playAndRecord(trio, 2600);
        // three passes of half a second: 1.5 s of sound, whatever the gaps
        QVERIFY2(sound.soundSeconds > 1.25 && sound.soundSeconds < 1.75,
                 qPrintable(QString::number(sound.soundSeconds)));
        qInfo("three passes: %.3f s of sound within %.3f s", sound.soundSeconds, sound.soundingSeconds);
    }

    void pagesOfBothBooksSoundOverTheStartUpSound() {
        Fixture fixture;
        QVERIFY(makeTone(fixture.root(0) + "2020.mp4", 300, 6.0));
        QVERIFY(makeTone(fixture.root(2) + "1.m4a", 500, 3.0));
        QVERIFY(makeTone(fixture.root(1) + "a1.m4a", 700, 3.0));
        WindowRegistry registry([](const QString& message) { QFAIL(qPrintable(message)); }, [](int) {});
        defineWindows(registry, factory, fixture.roots(), [] { return false; });
        registry.show("Form1"); // the start-up sound
        registry.show("Form2");
        registry.show("Form13");
        auto press = [&](const char* page, const char* button) {
            registry.window(page)->findChild<QAbstractButton*>(button)->click();
        };
        press("Form2", "Command1");
        press("Form13", "Command1");
        QTest::qWait(800);
        QCOMPARE(playingStreams(), 3); // start-up sound, book 1 page, book 2 page
        press("Form2", "Command2");    // next: Form2 is left and falls silent
        QTest::qWait(300);
        QCOMPARE(playingStreams(), 2);
        QVERIFY(registry.window("Form11")->isVisible());
    }

    // A page closed from its title bar goes, and its narration with it.
    void closingAPageFromItsTitleBarSilencesIt() {
        Fixture fixture;
        QVERIFY(makeTone(fixture.root(1) + "1.m4a", 500, 4.0));
        WindowRegistry registry([](const QString& message) { QFAIL(qPrintable(message)); }, [](int) {});
        defineWindows(registry, factory, fixture.roots(), [] { return false; });
        registry.show("Form2")->findChild<QAbstractButton*>("Command1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, 3000);
        registry.window("Form2")->close();
        runEventLoop(300);
        QCOMPARE(playingStreams(), 0);
        QVERIFY(!registry.window("Form2"));
    }

    void volumeFollowsThePerceptualCurve_data() {
        QTest::addColumn<int>("volume");
        QTest::newRow("book 2: 50") << 50;
        QTest::newRow("main window: 9") << 9;
    }
    void volumeFollowsThePerceptualCurve() {
        QFETCH(int, volume);
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 0.8));
        PlayerTrio full({100, 1}, fixture.roots(), factory);
        const double fullLevel = playAndRecord(full, 1300).rms;
        PlayerTrio quieter({volume, 1}, fixture.roots(), factory);
        const double level = measure(
                                 [&] {
                                     SoundRecorder recorder;
                                     recorder.start();
                                     quieter.play(kFile);
                                     QTest::qWait(1300);
                                     return recorder.stop();
                                 }(),
                                 0.0002)
                                 .rms;
        const double expected =
            QAudio::convertVolume(volume / 100.0f, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
        const double ratio = level / fullLevel;
        QVERIFY2(fullLevel > 0.2, qPrintable(QString::number(fullLevel)));
        QVERIFY2(std::abs(ratio / expected - 1.0) < 0.2,
                 qPrintable(QStringLiteral("ratio %1, expected %2").arg(ratio).arg(expected)));
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"

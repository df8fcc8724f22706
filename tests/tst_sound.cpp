// Real sound through a private PulseAudio null sink: which roots sound,
// what bad files do, replay, stop, volume and passes.
#include "app/lumo_program.h"
#include "media/media_backend.h"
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

#if defined(LUMO_HAVE_GSTREAMER)
#include <gst/gst.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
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
    // From now on the test waits in its own ways: nothing more counts.
    void pause() { paused_ = true; }

private:
    void answered(qint64 asked) {
        if (!paused_ && asked >= countFrom_)
            longest_ = std::max(longest_, clock_.nsecsElapsed() - asked);
    }

    QObject receiver_;
    QElapsedTimer clock_;
    std::atomic<bool> stopping_ = false;
    qint64 countFrom_ = 0;
    bool paused_ = false;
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

// Generous: a pipeline may take seconds to start on a busy machine.
constexpr int kPatienceMs = 15000;

// Polls the sound server until `streams` play at once (the most seen is
// returned), while the recording goes on.
int waitForStreams(int streams, int timeoutMs = kPatienceMs) {
    int most = 0;
    [[maybe_unused]] const bool reached = QTest::qWaitFor(
        [&] {
            const int now = playingStreams();
            most = std::max(most, now);
            return now == streams;
        },
        timeoutMs);
    return most;
}

struct Heard {
    SoundMeasure sound;
    int streams = 0; // the most seen playing at once
};

// Plays the trio's file and records it whole: until the expected streams
// have played and the sound has been over for a while. Where nothing is
// expected, it listens for `silentMs`.
Heard playAndRecord(PlayerTrio& trio, int expectedStreams, int silentMs = 1500) {
    SoundRecorder recorder;
    recorder.start();
    trio.play(kFile);
    Heard heard;
    if (expectedStreams == 0) {
        QTest::qWait(silentMs); // nothing may start meanwhile
        heard.streams = playingStreams();
    } else {
        heard.streams = waitForStreams(expectedStreams);
        recorder.waitForQuiet(0.5);
        heard.streams = std::max(heard.streams, playingStreams());
    }
    heard.sound = measure(recorder.stop());
    return heard;
}

// Two busy loops, one for each core, for as long as it lives.
class BusyLoops {
public:
    explicit BusyLoops(bool wanted) {
        for (int i = 0; wanted && i < 2; ++i) {
            auto& loop = loops_.emplace_back(std::make_unique<QProcess>());
            loop->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
            loop->waitForStarted();
        }
    }
    ~BusyLoops() {
        for (auto& loop : loops_) {
            loop->kill();
            loop->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

void busyOrIdle() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("both cores busy") << true;
}

// The runs of 5 ms windows above threshold: where each starts and how long
// it lasts, in seconds.
std::vector<std::pair<double, double>> loudRuns(const std::vector<float>& samples, double threshold) {
    constexpr std::size_t window = SoundFlow::kWindow;
    std::vector<std::pair<double, double>> runs;
    bool inRun = false;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double energy = 0;
        for (std::size_t i = at; i < at + window; ++i)
            energy += double(samples[i]) * samples[i];
        const bool loud = std::sqrt(energy / window) > threshold;
        const double seconds = double(at) / SoundRecorder::kRate;
        if (loud && !inRun)
            runs.push_back({seconds, 0});
        if (loud)
            runs.back().second = seconds + double(window) / SoundRecorder::kRate - runs.back().first;
        inRun = loud;
    }
    return runs;
}

double secondsOf(qint64 samples) {
    return double(samples) / SoundRecorder::kRate;
}

#if defined(LUMO_HAVE_GSTREAMER)
// Every audio sink that GStreamer makes while it lives, held until its end,
// so that the test can ask how far ahead the sink schedules its sound.
class AudioSinkCatcher {
public:
    AudioSinkCatcher() {
        gst_init(nullptr, nullptr);
        const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        hook_ = g_signal_add_emission_hook(signal, 0, &AudioSinkCatcher::onAdded, this, nullptr);
        signal_ = signal;
    }
    ~AudioSinkCatcher() {
        g_signal_remove_emission_hook(signal_, hook_);
        for (GstElement* sink : sinks_)
            gst_object_unref(sink);
    }
    std::vector<GstElement*> sinks() {
        const std::lock_guard lock(mutex_);
        return sinks_;
    }

private:
    static gboolean onAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
        auto* element = count >= 2 ? static_cast<GObject*>(g_value_get_object(&values[1])) : nullptr;
        if (element && GST_IS_ELEMENT(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) &&
            g_object_class_find_property(G_OBJECT_GET_CLASS(element), "buffer-time")) {
            auto* catcher = static_cast<AudioSinkCatcher*>(self);
            const std::lock_guard lock(catcher->mutex_);
            catcher->sinks_.push_back(GST_ELEMENT(gst_object_ref(element)));
        }
        return TRUE;
    }

    guint signal_ = 0;
    gulong hook_ = 0;
    std::mutex mutex_;
    std::vector<GstElement*> sinks_;
};
#endif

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
        const Heard heard = playAndRecord(trio, streams);
        const SoundMeasure& sound = heard.sound;
        QCOMPARE(heard.streams, streams);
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
        // Longer than the watched time, so that a sound that started in it still plays after it.
        constexpr double kSeconds = 2.0;
        QVERIFY(fixture.put(root, kind, kSeconds));
        if (goodRoot >= 0)
            QVERIFY(fixture.put(goodRoot, "good", kSeconds));
        if (kind == "unreadable" && QFile(fixture.file(root)).open(QIODevice::ReadOnly))
            QSKIP("this user may read every file");
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(1000);
        watch.pause();
        // A hang fails; shorter stalls are figures for the benchmarks.
        QVERIFY2(watch.longestMs() < 2000, qPrintable(QString::number(watch.longestMs())));
        qInfo("stall %.1f ms", watch.longestMs());
        int playing = 0;
        if (streams > 0) {
            playing = waitForStreams(streams);
            QVERIFY(recorder.waitForQuiet(0.3));
        } else {
            runEventLoop(500); // nothing may start meanwhile
            playing = playingStreams();
        }
        trio.stop();
        const SoundMeasure sound = measure(recorder.stop());
        QCOMPARE(playing, streams);
        if (streams == 0)
            QCOMPARE(sound.soundingSeconds, 0.0);
        else // heard whole
            QVERIFY2(sound.soundingSeconds > kSeconds - 0.2 && sound.soundingSeconds < kSeconds + 0.3,
                     qPrintable(QString::number(sound.soundingSeconds)));
        // Nothing is lost: the root that held the bad file still serves.
        const QString after = QStringLiteral("after.m4a");
        QVERIFY(QFile::copy(fixture.tone(1.0), fixture.root(root) + after));
        trio.play(after);
        QVERIFY(QTest::qWaitFor([] { return playingStreams() == 1; }, kPatienceMs));
        trio.stop();
    }

    // Pressed again while it sounds: the sound starts over and plays whole
    // from there, never over itself. The file begins with a tone of its own,
    // so the recording shows where it starts again.
    void playAgainStartsFromTheBeginning() {
        Fixture fixture;
        constexpr int kLead = 2000, kRest = 600; // Hz, on the 5 ms windows' bins
        QVERIFY(makeToneWithLead(fixture.file(2), kLead, 0.05, kRest, 1.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        const qint64 firstSound = recorder.waitForSound();
        QVERIFY(firstSound >= 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return recorder.samplesSoFar() >= firstSound + SoundRecorder::kRate / 2; }, kPatienceMs));
        const qint64 againAt = recorder.samplesSoFar(); // half of it heard
        trio.play(kFile);
        int most = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                most = std::max(most, playingStreams());
                return recorder.waitForQuiet(0.5, 0);
            },
            kPatienceMs));
        const std::vector<float> samples = recorder.stop();
        QCOMPARE(most, 1);
        const qint64 startedAgain = toneStart(samples, kLead, 0.5, std::size_t(againAt));
        QVERIFY2(startedAgain >= 0, "the start was not heard again");
        // from its second start on, the whole second, and nothing after it
        const SoundFlow again = flowOf(samples, 0.05, std::size_t(startedAgain));
        QVERIFY2(again.seconds > 0.95 && again.seconds < 1.1, qPrintable(QString::number(again.seconds)));
    }

    void playAgainAfterTheEndStartsAgain() {
        Fixture fixture;
        QVERIFY(fixture.put(0, "good", 0.5));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        {
            SoundRecorder recorder;
            recorder.start();
            trio.play(kFile);
            QVERIFY(recorder.waitForQuiet(0.3)); // ended
            recorder.stop();
        }
        const SoundMeasure sound = playAndRecord(trio, 1).sound;
        QVERIFY2(sound.soundingSeconds > 0.35 && sound.soundingSeconds < 0.75,
                 qPrintable(QString::number(sound.soundingSeconds)));
    }

    // Stopped while it sounds: silent within 300 ms, and for good.
    void stopSilences() {
        Fixture fixture;
        QVERIFY(fixture.put(1, "good", 2.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        const qint64 firstSound = recorder.waitForSound();
        QVERIFY(firstSound >= 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return recorder.samplesSoFar() >= firstSound + SoundRecorder::kRate * 3 / 10; },
            kPatienceMs));
        const qint64 stopAt = recorder.samplesSoFar();
        trio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        QVERIFY(QTest::qWaitFor([&] { return recorder.samplesSoFar() >= stopAt + SoundRecorder::kRate * 2; },
                                kPatienceMs)); // where the rest of the sound would have been
        const SoundFlow flow = flowOf(recorder.stop());
        const double afterStop = secondsOf(qint64(flow.firstSample) - stopAt) + flow.seconds;
        QVERIFY2(flow.seconds >= 0.25, qPrintable(QString::number(flow.seconds)));
        QVERIFY2(afterStop < 0.3, qPrintable(QString::number(afterStop)));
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
        const int expected = kind == "good" ? 3 : 0;
        int playingBeforeStop = 0;
        if (expected > 0) {
            playingBeforeStop = waitForStreams(expected);
            QVERIFY(recorder.waitForSound() >= 0);
        } else {
            runEventLoop(1000); // nothing may start meanwhile
            playingBeforeStop = playingStreams();
        }
        watch.skipOwnWork();
        const qint64 stopAt = recorder.samplesSoFar();
        trio.stop();
        runEventLoop(1000);
        watch.pause();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        QVERIFY(QTest::qWaitFor([&] { return recorder.samplesSoFar() >= stopAt + SoundRecorder::kRate * 2; },
                                kPatienceMs)); // where the rest of the sound would have been
        const SoundFlow flow = flowOf(recorder.stop(), 0.002);
        QCOMPARE(playingBeforeStop, expected);
        QCOMPARE(flow.heard, expected > 0);
        // silent within 300 ms of the stop, and for good
        const double afterStop = secondsOf(qint64(flow.firstSample) - stopAt) + flow.seconds;
        QVERIFY2(afterStop < 0.3, qPrintable(QString::number(afterStop)));
        QVERIFY2(watch.longestMs() < 1000, // a hang
                 qPrintable(QString::number(watch.longestMs())));
    }

    // A file that appears in a root later is played at the next assignment,
    // and one that goes away silences what the player played before.
    void eachAssignmentLooksAgain() {
        Fixture fixture;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        runEventLoop(500); // nothing may start meanwhile
        QCOMPARE(playingStreams(), 0);
        QVERIFY(fixture.put(1, "good", 4.0));
        trio.play(kFile);
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, kPatienceMs);
        QVERIFY(QFile::remove(fixture.file(1)));
        trio.play(kFile);
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 3000); // well before the 4 s would have ended
    }

    // A root on a sleeping disk: the same sound from another root is heard
    // at once, the windows never wait, and a stop given before the disk
    // woke keeps that root silent after it has.
    void aSlowRootHoldsUpOnlyItsOwnPlayers() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 1.0));
        constexpr double kAsleep = 5.0; // seconds before the slow root answers its first look-up
        SlowRoot slow(fixture.root(0), kAsleep, SlowRoot::FirstOnly);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StallWatch watch;
        QElapsedTimer sincePlay;
        sincePlay.start();
        trio.play(kFile);
        runEventLoop(600);
        watch.pause();
        // the good copy, whole, while the slow root still sleeps
        QVERIFY(recorder.waitForQuiet(0.2, int(kAsleep * 1000) - 1000));
        const int streamsWhileAsleep = playingStreams();
        QVERIFY2(sincePlay.elapsed() < (kAsleep - 0.5) * 1000, "the good copy ended too late to tell");
        trio.stop(); // the slow root has not even answered the look-up yet
        runEventLoop(int(kAsleep * 1000) + 2000 - int(sincePlay.elapsed())); // it has answered now
        const int streamsAfterTheSlowRootAnswered = playingStreams();
        const SoundMeasure sound = measure(recorder.stop());
        QCOMPARE(streamsWhileAsleep, 0);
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
        SlowRoot slow(fixture.root(0), 5.0);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        auto engine = std::make_unique<MediaEngine>();
        engine->start();
        auto trio = std::make_unique<PlayerTrio>(kFullOnce, fixture.roots(), *engine);
        trio->play(kFile);
        QVERIFY(QTest::qWaitFor([] { return playingStreams() == 1; }, 4000));
        trio.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!engine->finish(QDeadlineTimer(200))); // thread 1 still waits for the disk
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        engine.reset(); // waits for the disk, then ends cleanly
    }

    // The end of the program may come while sounds are still starting on
    // every media thread: the engine ends without touching anything that
    // another thread has already ended (the sanitizer build shows it).
    void theEngineEndsCleanlyWhileSoundsStart_data() {
        QTest::addColumn<int>("afterMs");
        for (int ms : {0, 5, 10, 20, 40, 80, 160, 320})
            QTest::addRow("%d ms after play", ms) << ms;
    }
    void theEngineEndsCleanlyWhileSoundsStart() {
        QFETCH(int, afterMs);
        Fixture fixture;
        for (int k = 0; k < 3; ++k)
            QVERIFY(fixture.put(k, "good", 1.0));
        auto engine = std::make_unique<MediaEngine>();
        engine->start();
        {
            PlayerTrio first(kFullOnce, fixture.roots(), *engine);
            PlayerTrio second({9, 150}, fixture.roots(), *engine);
            first.play(kFile);
            second.play(kFile);
            runEventLoop(afterMs);
        }
        QVERIFY(engine->finish(QDeadlineTimer(kPatienceMs)));
        engine.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
    }

    // A narration flows without a single 5 ms gap, with the start-up sound
    // beside it, also while other programs keep both cores busy.
    void aLongSoundFlowsWithoutDropouts_data() { busyOrIdle(); }
    void aLongSoundFlowsWithoutDropouts() {
        QFETCH(bool, busy);
        Fixture fixture;
        QVERIFY(fixture.put(0, "good", 3.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        PlayerTrio beside({9, 1}, fixture.roots(), factory); // a second stream, quiet
        const BusyLoops loops(busy);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        beside.play(kFile);
        QVERIFY(recorder.waitForQuiet(0.3));
        const SoundFlow flow = flowOf(recorder.stop(), 0.05);
        QVERIFY(flow.heard);
        QVERIFY2(flow.seconds > 2.9 && flow.seconds < 3.2, qPrintable(QString::number(flow.seconds)));
        QCOMPARE(flow.gaps, 0L);
    }

    // The start of a word is never lost: a narration whose first 50 ms are
    // a tone of their own is heard with those 50 ms whole.
    void theFirstFiftyMillisecondsAreHeard_data() { busyOrIdle(); }
    void theFirstFiftyMillisecondsAreHeard() {
        QFETCH(bool, busy);
        Fixture fixture;
        constexpr int kLead = 2000, kRest = 600; // Hz, on the 5 ms windows' bins
        QVERIFY(makeToneWithLead(fixture.file(1), kLead, 0.05, kRest, 0.5));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        const BusyLoops loops(busy);
        for (int run = 0; run < 10; ++run) {
            SoundRecorder recorder;
            recorder.start();
            trio.play(kFile);
            QVERIFY(recorder.waitForQuiet(0.2));
            const std::vector<float> samples = recorder.stop();
            const SoundFlow flow = flowOf(samples, 0.05);
            QVERIFY(flow.heard);
            const double lead = toneSeconds(samples, kLead, 0.5, flow.firstSample, 0.1);
            QVERIFY2(lead >= kWholeLeadSeconds,
                     qPrintable(QStringLiteral("run %1: %2 s of the first 50 ms heard").arg(run).arg(lead)));
        }
    }

    // The start-up sound's passes: each one whole, without a gap inside it.
    void passesFlowWithoutDropouts() {
        Fixture fixture;
        QVERIFY(makeTone(fixture.file(2), 400, 1.0, 0.9));
        PlayerTrio trio({9, 3}, fixture.roots(), factory); // as the main window plays, fewer passes
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        QVERIFY(recorder.waitForQuiet(1.0));
        const std::vector<float> samples = recorder.stop();
        // At volume 9 the tone's RMS is about 0.0145; the null sink's silence is 0.
        const std::vector<std::pair<double, double>> runs = loudRuns(samples, 0.004);
        QCOMPARE(int(runs.size()), 3);
        for (const auto& [start, seconds] : runs)
            QVERIFY2(seconds > 0.95 && seconds < 1.05,
                     qPrintable(QStringLiteral("a pass of %1 s at %2 s").arg(seconds).arg(start)));
    }

    // A local file is not a live source: its sound must not be scheduled
    // behind the audio sink's whole buffer (some 200 ms of silence before
    // every word). Qt's player passes each track through an input selector
    // that claims to be live; should a newer Qt bring back that claim in
    // another way, this fails.
    void soundIsNotScheduledBehindTheSinkBuffer() {
#if defined(LUMO_HAVE_GSTREAMER)
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 3.0));
        AudioSinkCatcher catcher;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        QCOMPARE(waitForStreams(1), 1);
        const std::vector<GstElement*> sinks = catcher.sinks();
        QVERIFY(!sinks.empty());
        for (GstElement* sink : sinks) {
            GstQuery* query = gst_query_new_latency();
            const bool answered = gst_element_query(sink, query);
            gboolean live = FALSE;
            GstClockTime ahead = 0, most = 0;
            gst_query_parse_latency(query, &live, &ahead, &most);
            gst_query_unref(query);
            QVERIFY(answered);
            qInfo("sound scheduled %.0f ms ahead", double(ahead) / double(GST_MSECOND));
            QVERIFY2(ahead < 50 * GST_MSECOND,
                     qPrintable(QStringLiteral("%1 ms ahead").arg(double(ahead) / double(GST_MSECOND))));
        }
        trio.stop();
#else
        QSKIP("GStreamer is not the media backend here");
#endif
    }

    void passesAreCounted() {
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 0.5));
        PlayerTrio trio({100, 3}, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        QVERIFY(recorder.waitForQuiet(1.0)); // longer than any pause between passes
        const SoundMeasure sound = measure(recorder.stop());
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
        QCOMPARE(waitForStreams(3), 3); // start-up sound, book 1 page, book 2 page
        SoundRecorder recorder;
        recorder.start();
        const qint64 leftAt = recorder.samplesSoFar();
        press("Form2", "Command2"); // next: Form2 is left and falls silent
        QVERIFY(registry.window("Form11")->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return recorder.samplesSoFar() >= leftAt + SoundRecorder::kRate; },
                                kPatienceMs));
        const int streamsAfter = playingStreams();
        const std::vector<float> samples = recorder.stop();
        // Within 300 ms of the click the book 1 page's 500 Hz is gone, and the
        // other two sound on.
        const std::size_t settled = std::size_t(leftAt) + SoundRecorder::kRate * 3 / 10;
        const std::vector<float> after(samples.begin() + qsizetype(std::min(settled, samples.size())),
                                       samples.end());
        const std::vector<double> levels = toneAmplitudes(after, {300, 500, 700}, 0.0001);
        QCOMPARE(streamsAfter, 2);
        QVERIFY2(levels[0] > 0 && levels[2] > 0, "the start-up sound or the book 2 page fell silent");
        QVERIFY2(levels[1] < 0.01 * levels[2], qPrintable(QStringLiteral("500 Hz at %1").arg(levels[1])));
    }

    // A page closed from its title bar goes, and its narration with it.
    void closingAPageFromItsTitleBarSilencesIt() {
        Fixture fixture;
        QVERIFY(makeTone(fixture.root(1) + "1.m4a", 500, 4.0));
        WindowRegistry registry([](const QString& message) { QFAIL(qPrintable(message)); }, [](int) {});
        defineWindows(registry, factory, fixture.roots(), [] { return false; });
        registry.show("Form2")->findChild<QAbstractButton*>("Command1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, kPatienceMs);
        SoundRecorder recorder;
        recorder.start();
        const qint64 closedAt = recorder.samplesSoFar();
        registry.window("Form2")->close();
        QVERIFY(!registry.window("Form2"));
        QVERIFY(QTest::qWaitFor([&] { return recorder.samplesSoFar() >= closedAt + SoundRecorder::kRate; },
                                kPatienceMs));
        const SoundFlow flow = flowOf(recorder.stop());
        // silent within 300 ms of the close, and for good
        const double afterClose = secondsOf(qint64(flow.firstSample) - closedAt) + flow.seconds;
        QVERIFY2(afterClose < 0.3, qPrintable(QString::number(afterClose)));
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
    }

    // The level of a 0.5 sine (RMS 0.354) at each family's volume, from the
    // perceptual curve: gain = -ln(1 - v) / ln(100), and 1 at full volume.
    void volumeFollowsThePerceptualCurve_data() {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("gain");
        QTest::newRow("book 1: 100") << 100 << 1.0;
        QTest::newRow("book 2: 50") << 50 << 0.1505;
        QTest::newRow("main window: 9") << 9 << 0.02048;
    }
    void volumeFollowsThePerceptualCurve() {
        QFETCH(int, volume);
        QFETCH(double, gain);
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 0.8));
        PlayerTrio trio({volume, 1}, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        trio.play(kFile);
        QVERIFY(recorder.waitForQuiet(0.3, kPatienceMs, 0.0002));
        const double level = measure(recorder.stop(), 0.0002).rms;
        const double expected = 0.5 / std::sqrt(2.0) * gain;
        QVERIFY2(std::abs(level / expected - 1.0) < 0.2,
                 qPrintable(QStringLiteral("level %1, expected %2").arg(level).arg(expected)));
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"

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
#include "support/sound_test_tools.h"

#include <QAbstractButton>
#include <QAudio>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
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
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using namespace lumo;
using namespace lumo::testing;

namespace {

// Whether the players run on Qt's GStreamer backend, whose pipelines the
// tests below look into; GStreamer's headers may be there without it (Qt 6.8
// on Debian 13 has only its FFmpeg backend). Asked once prepareMediaBackend
// has chosen.
bool onGStreamer() {
    return qgetenv("QT_MEDIA_BACKEND") == "gstreamer";
}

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

// Generous: a pipeline may take seconds to start on a busy machine.
constexpr int kPatienceMs = 30000;
// The tests that listen for dropouts record as an ordinary listener does, so
// that the mix runs at the cycle the book's own streams ask for. A 20 ms
// recorder makes PipeWire run everything in 10 ms cycles; on an idle
// virtual machine its server then wakes too late now and then, and the gaps
// heard are the server's. They need no timing against an event.
constexpr int kListenerLatencyMs = 100;
// The tone that marks the edge of a word, where the tests listen for it (Hz,
// on the 5 ms windows' bins).
constexpr int kEdge = 2000;

// Waits until `streams` play at once.
bool waitUntilPlaying(int streams) {
    return QTest::qWaitFor([&] { return playingStreams() == streams; }, kPatienceMs);
}

// The engine's own word for a file that it leaves silent: the media log's
// "silent:" lines, caught here and kept from the console. A player says it
// once the file has been looked up and found no regular file, or once its
// pipeline has failed: from then on that player cannot sound.
class SilentFiles {
public:
    // Before the media messages are routed, so that their route ends here.
    static void catchThem() {
        QLoggingCategory::setFilterRules(QStringLiteral("lumo.media=true"));
        next_ = qInstallMessageHandler(&SilentFiles::take);
    }
    // Whether a "silent:" line has named `location`.
    static bool said(const QString& location) {
        const std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const QString& line) { return line.contains(location); });
    }
    static QStringList lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    static void forget() {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    // Runs on whichever thread speaks, the media threads included.
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (qstrcmp(context.category, lcMedia().categoryName()) != 0) {
            next_(type, context, message);
            return;
        }
        if (message.startsWith(QLatin1String("silent:"))) {
            const std::lock_guard lock(mutex_);
            lines_.append(message);
        }
    }

    static inline QtMessageHandler next_ = nullptr;
    static inline std::mutex mutex_;
    static inline QStringList lines_;
};

// Which streams played while the test waited: the sound server is asked at
// every poll.
class StreamCount {
public:
    // Streams there before it are not counted.
    StreamCount() {
        SinkInputs before;
        if (!QTest::qWaitFor([&] { return (before = sinkInputs()).answered; }, kPatienceMs))
            qFatal("the sound server does not answer pactl");
        ignored_ = before.all;
    }
    void poll() {
        const SinkInputs now = sinkInputs();
        if (!now.answered) // no news: not a server without streams
            return;
        for (int stream : now.playing)
            if (!ignored_.contains(stream))
                seen_.insert(stream);
        presentNow_ = int(std::count_if(now.all.begin(), now.all.end(),
                                        [&](int stream) { return !ignored_.contains(stream); }));
    }
    // At least `streams` have played, and none is left: a stream leaves the
    // server only when its player has ended, however long the gaps (or
    // pauses) a busy machine leaves in it.
    bool ended(int streams) const { return seen() >= streams && presentNow_ == 0; }
    // Polls until `done` holds; false at the deadline.
    bool until(const std::function<bool()>& done, int timeoutMs = kPatienceMs) {
        return QTest::qWaitFor(
            [&] {
                poll();
                return done();
            },
            timeoutMs);
    }
    int seen() const { return int(seen_.size()); }

private:
    std::set<int> ignored_;
    std::set<int> seen_;
    int presentNow_ = 0;
};

struct Heard {
    SoundMeasure sound;
    int streams = 0;    // how many played, over the whole sound
    bool over = false;  // every root's player had its chance
    QString engineSaid; // the engine's word for silent files
};

// Plays the trio's file and records it until every root's player has had
// its chance: the engine's word for each of `silentRoots`, and `sounding`
// streams played to their end (and the recording quiet for half a second
// after them). The streams are counted all the while, and once more at the
// end.
Heard playAndRecord(PlayerTrio& trio, const Fixture& fixture, const QList<int>& silentRoots, int sounding) {
    SoundRecorder recorder;
    recorder.start();
    SilentFiles::forget();
    StreamCount count;
    trio.play(kFile);
    Heard heard;
    heard.over = count.until([&] {
        for (int root : silentRoots)
            if (!SilentFiles::said(fixture.file(root)))
                return false;
        return sounding == 0 || (count.ended(sounding) && recorder.waitForQuiet(0.5, 0));
    });
    count.poll();
    heard.streams = count.seen();
    heard.sound = measure(recorder.stop());
    heard.engineSaid = SilentFiles::lines().join(QLatin1String("\n"));
    return heard;
}

// Rows whose only subject is timing with every core busy run in the normal
// build alone: the sanitizers find nothing more in them than in the idle
// rows, and slow the program itself several times over, which is a machine
// no user has.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTimingUnderLoad = false;
#else
constexpr bool kTimingUnderLoad = true;
#endif

// Plays the trio's file once and records it as a listener does, until it has
// been quiet for 0.2 s after its end; nothing where it never ends.
std::vector<float> playToItsEnd(PlayerTrio& trio) {
    SoundRecorder recorder;
    recorder.start(kListenerLatencyMs);
    trio.play(kFile);
    const bool ended = recorder.waitForQuiet(0.2);
    std::vector<float> samples = recorder.stop();
    return ended ? samples : std::vector<float>{};
}

void busyOrIdle() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    if (kTimingUnderLoad)
        QTest::newRow("every core busy") << true;
}

// The runs of 5 ms windows above threshold: where each starts and how long
// it lasts, in seconds.
std::vector<std::pair<double, double>> loudRuns(const std::vector<float>& samples, double threshold) {
    constexpr std::size_t window = SoundFlow::kWindow;
    std::vector<std::pair<double, double>> runs;
    bool inRun = false;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        const bool loud = rmsOf(samples.data() + at, window) > threshold;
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

// The tone of a word's last 100 ms, in the files that mark both edges (Hz,
// on the 5 ms windows' bins).
constexpr int kTail = 1400;

// A narration of `seconds` whose first 50 ms are kEdge and whose last
// 100 ms are kTail, in one of the AAC encodings that books come in. The
// encodings that Debian's ffmpeg does not write are made from its AAC-LC
// file by rewriting the index (tools/aac-variant.py): the edit list for
// other priming, the decoder configuration for HE-AAC.
bool makeMarkedNarration(const QString& path, const QString& encoding, double seconds) {
    const QString tone =
        QStringLiteral("aevalsrc=0.5*sin(2*PI*if(lt(t\\,0.05)\\,%1\\,if(gte(t\\,%2)\\,%3\\,600))*t)"
                       ":s=48000:d=%4")
            .arg(kEdge)
            .arg(seconds - 0.1)
            .arg(kTail)
            .arg(seconds);
    const QStringList sound{"-f", "lavfi", "-i", tone};
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    const QString plain = path + QStringLiteral(".plain.mp4");
    auto rewritten = [&](const QStringList& before, const QStringList& change) {
        if (!Fixture::encode(plain, sound + before + aac + QStringList{"-f", "mp4"}))
            return false;
        QProcess tool;
        tool.start(QStringLiteral(LUMO_AAC_VARIANT_TOOL), QStringList{plain, path} + change);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    };
    if (encoding == "AAC-LC, 1024 samples of priming")
        return Fixture::encode(path, sound + aac + QStringList{"-f", "mp4"});
    if (encoding == "AAC-LC, 2112 samples of priming") // the sound after 1088 samples more of the stream
        return rewritten({"-af", "adelay=delays=1088S:all=1"}, {"--priming", "2112"});
    if (encoding == "HE-AAC, SBR signalled") // a 24 kHz core, heard at 48 kHz
        return rewritten({"-ar", "24000"}, {"--he-aac", "48000"});
    if (encoding == "edit list starting under one frame in")
        return rewritten({}, {"--priming", "512"});
    if (encoding == "no edit list") // the priming heard as silence
        return Fixture::encode(path, sound + aac + QStringList{"-use_editlist", "0", "-f", "mp4"});
    if (encoding == "ADTS")
        return Fixture::encode(path, sound + aac + QStringList{"-f", "adts"});
    if (encoding == "with a video track")
        return Fixture::encode(path, QStringList{"-f", "lavfi", "-i",
                                                 QStringLiteral("testsrc=s=160x120:r=10:d=%1").arg(seconds)} +
                                         sound + QStringList{"-c:v", "mpeg4"} + aac +
                                         QStringList{"-f", "mp4"});
    return false;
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

// The audio decoders that GStreamer makes while it lives, by their factory
// names, in the order made.
class AudioDecoderCatcher {
public:
    AudioDecoderCatcher() {
        gst_init(nullptr, nullptr);
        signal_ = g_signal_lookup("element-added", GST_TYPE_BIN);
        hook_ = g_signal_add_emission_hook(signal_, 0, &AudioDecoderCatcher::onAdded, this, nullptr);
    }
    ~AudioDecoderCatcher() { g_signal_remove_emission_hook(signal_, hook_); }
    QStringList names() {
        const std::lock_guard lock(mutex_);
        return names_;
    }

private:
    static gboolean onAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
        auto* object = count >= 2 ? static_cast<GObject*>(g_value_get_object(&values[1])) : nullptr;
        GstElementFactory* factory =
            object && GST_IS_ELEMENT(object) ? gst_element_get_factory(GST_ELEMENT(object)) : nullptr;
        const gchar* klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Audio")) {
            auto* catcher = static_cast<AudioDecoderCatcher*>(self);
            const std::lock_guard lock(catcher->mutex_);
            catcher->names_.append(
                QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))));
        }
        return TRUE;
    }

    guint signal_ = 0;
    gulong hook_ = 0;
    std::mutex mutex_;
    QStringList names_;
};

// How long a seek may take to come back on a busy machine, and how long the
// stream thread is held for it: twice as long, so that which deadline ends
// first is never in doubt.
constexpr int kSeekPatienceMs = 10000;
constexpr int kHoldStreamThreadMs = 2 * kSeekPatienceMs;

// Seeks a player's pipeline at the worst moment: its file's stream thread
// has just linked the player's audio output and has yet to start it. Qt
// seeks so as it opens a file, from the media thread, and on a busy machine
// that thread may come to its seek just then. The stream thread waits here
// until the seek has returned, or for a while: a seek that cannot return
// without that thread holds it for good.
class SeekWhileTheOutputConnects {
public:
    SeekWhileTheOutputConnects() {
        gst_init(nullptr, nullptr);
        signal_ = g_signal_lookup("linked", GST_TYPE_PAD);
        hook_ = g_signal_add_emission_hook(signal_, 0, &SeekWhileTheOutputConnects::onLinked, this, nullptr);
    }
    ~SeekWhileTheOutputConnects() {
        g_signal_remove_emission_hook(signal_, hook_);
        if (seeker_.joinable())
            seeker_.join();
    }
    bool seekSent() {
        const std::lock_guard lock(mutex_);
        return sent_;
    }
    bool seekReturned() {
        const std::lock_guard lock(mutex_);
        return returned_;
    }

private:
    static gboolean onLinked(GSignalInvocationHint*, guint, const GValue* values, gpointer self) {
        auto* pad = GST_PAD(g_value_get_object(&values[0]));
        static_cast<SeekWhileTheOutputConnects*>(self)->linked(pad);
        return TRUE;
    }
    void linked(GstPad* pad) {
        if (!GST_PAD_IS_SINK(pad))
            return;
        GstElement* output = gst_pad_get_parent_element(pad);
        if (!output)
            return;
        const bool isAudioOutput = qstrcmp(GST_OBJECT_NAME(output), "audioOutput") == 0;
        GstElement* pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(output)));
        // Qt's audio output, linked while its file opens (not while the
        // player is being put together, its pipeline still stopped)
        const bool opening = pipeline && isAudioOutput && GST_STATE_TARGET(pipeline) >= GST_STATE_PAUSED;
        bool first = false;
        if (opening) {
            const std::lock_guard lock(mutex_);
            first = !sent_;
            sent_ = true;
        }
        if (!first) {
            gst_object_unref(output);
            if (pipeline)
                gst_object_unref(pipeline);
            return;
        }
        // The output started, as the stream thread is about to start it: the
        // seek then travels up through it to the file's demuxer, whose flush
        // waits for this thread. (Not under the lock: starting it may link
        // pads, and so come back here.)
        gst_element_set_state(output, GST_STATE_PAUSED);
        gst_object_unref(output);
        std::unique_lock lock(mutex_);
        seeker_ = std::thread([this, pipeline] {
            gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
            gst_object_unref(pipeline);
            const std::lock_guard lock(mutex_);
            returned_ = true;
            answered_.notify_all();
        });
        // Longer than the test waits for the seek: the test's own deadline
        // always comes first, and a seek that cannot return fails the test
        // rather than being let go here.
        answered_.wait_for(lock, std::chrono::milliseconds(kHoldStreamThreadMs),
                           [this] { return returned_; });
    }

    guint signal_ = 0;
    gulong hook_ = 0;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool sent_ = false;
    bool returned_ = false;
    std::thread seeker_;
};
#endif

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    MediaEngine factory;

    // A witness for a root whose player may end without a word from the
    // engine: a second page's player for the same root, asked now, runs on
    // the same media thread, which takes its requests in order. Once the
    // witness has sounded whole and alone, that player has had its start,
    // and as long again.
    void witnessAlone(Fixture& fixture, int root) {
        QVERIFY(QFile::copy(fixture.tone(0.5), fixture.root(root) + "witness.m4a"));
        PlayerTrio witness(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StreamCount witnessed;
        witness.play(QStringLiteral("witness.m4a"));
        QVERIFY(witnessed.until([&] { return witnessed.ended(1) && recorder.waitForQuiet(0.3, 0); }));
        witnessed.poll();
        const SoundMeasure heard = measure(recorder.stop());
        QCOMPARE(witnessed.seen(), 1); // the witness alone
        QVERIFY2(heard.soundingSeconds > 0.35 && heard.soundingSeconds < 0.75,
                 qPrintable(QString::number(heard.soundingSeconds)));
    }

private Q_SLOTS:
    void initTestCase() {
        prepareMediaBackend();
        SilentFiles::catchThem();
        routeMediaMessages();
        factory.start();
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "the private sound server is not running");
    }

    void init() {
        SilentFiles::forget();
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

    // First of all, while nothing else in this process has needed libav: a
    // book's AAC file is decoded by faad, and libav's plugin, with the
    // hundred libraries it maps, is never loaded; nor is any device
    // provider there to be started, though the sound plugin that brings one
    // has loaded.
    void aBookFileLoadsOnlyWhatItsSoundNeeds() {
#if defined(LUMO_HAVE_GSTREAMER)
        if (!onGStreamer())
            QSKIP("Qt's GStreamer backend is not the one playing here");
        auto loaded = [](const char* library) {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
        };
        QVERIFY2(!loaded("libgstlibav.so"), "libav was loaded before this test: it must run first");
        Fixture fixture;
        QVERIFY(fixture.put(1, "good", 0.5));
        AudioDecoderCatcher decoders;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        const Heard heard = playAndRecord(trio, fixture, {0, 2}, 1);
        QVERIFY(heard.over);
        QVERIFY2(heard.sound.soundingSeconds > 0.35,
                 qPrintable(QString::number(heard.sound.soundingSeconds)));
        QCOMPARE(decoders.names(), QStringList{"faad"});
        QVERIFY(loaded("libgstfaad.so"));
        QVERIFY2(!loaded("libgstlibav.so"), "libav's plugin was loaded for a book's AAC file");
        QVERIFY(loaded("libgstpulseaudio.so"));
        // What a device monitor would start: the providers of a rank above none.
        GList* providers = gst_device_provider_factory_list_get_device_providers(GST_RANK_MARGINAL);
        QStringList names;
        for (GList* item = providers; item; item = item->next)
            names << QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(item->data)));
        gst_plugin_feature_list_free(providers);
        QVERIFY2(names.isEmpty(), qPrintable(names.join(',')));
#else
        QSKIP("GStreamer is not the media backend here");
#endif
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
        // Qt takes a truncated file now and then for invalid media without
        // an error, and the engine has no word for it: a witness shows its
        // player's chance instead.
        QList<int> silentRoots, witnessRoots;
        for (int k = 0; k < 3; ++k) {
            QVERIFY(fixture.put(k, atRoots[k]));
            if (atRoots[k] == "truncated")
                witnessRoots.append(k);
            else if (atRoots[k] != "good")
                silentRoots.append(k);
        }
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        const Heard heard = playAndRecord(trio, fixture, silentRoots, streams);
        for (int k : witnessRoots) {
            witnessAlone(fixture, k);
            if (QTest::currentTestFailed())
                return;
        }
        trio.stop();
        QVERIFY2(heard.over,
                 qPrintable(QStringLiteral("no end heard; the engine said:\n") + heard.engineSaid));
        QCOMPARE(heard.streams, streams);
        if (streams == 0) {
            QCOMPARE(heard.sound.soundingSeconds, 0.0);
        } else {
            QVERIFY2(heard.sound.soundingSeconds > 0.8 && heard.sound.soundingSeconds < 1.3,
                     qPrintable(QString::number(heard.sound.soundingSeconds)));
        }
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
        constexpr double kSeconds = 2.0;
        QVERIFY(fixture.put(root, kind, kSeconds));
        if (goodRoot >= 0)
            QVERIFY(fixture.put(goodRoot, "good", kSeconds));
        if (kind == "unreadable" && QFile(fixture.file(root)).open(QIODevice::ReadOnly))
            QSKIP("this user may read every file");
        const bool badSounds = streams > (goodRoot >= 0 ? 1 : 0); // sound by its content
        // The engine has no word for a file that Qt takes for invalid media
        // without an error (a truncated file, now and then), nor for
        // pictures alone, played to their end: their chance is shown below
        // in another way.
        const bool engineSpeaks = !badSounds && kind != "video only" && kind != "truncated";
        QList<int> silentRoots;
        for (int k = 0; k < 3; ++k)
            if (k != goodRoot && (k != root || engineSpeaks))
                silentRoots.append(k);
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StreamCount count;
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(1000);
        watch.pause();
        // A hang fails; shorter stalls are figures for the benchmarks.
        QVERIFY2(watch.longestMs() < 2000, qPrintable(QString::number(watch.longestMs())));
        qInfo("stall %.1f ms", watch.longestMs());
        // Every player has had its chance: the engine's word for each file
        // that stays silent, and whatever sounds heard to its end.
        const bool over = count.until([&] {
            for (int k : silentRoots)
                if (!SilentFiles::said(fixture.file(k)))
                    return false;
            return streams == 0 || (count.ended(streams) && recorder.waitForQuiet(0.3, 0));
        });
        count.poll();
        const SoundMeasure sound = measure(recorder.stop());
        QVERIFY2(over, qPrintable(
                           QStringLiteral("no end heard (%1 streams seen, %2 s sounding); the engine said:\n")
                               .arg(count.seen())
                               .arg(sound.soundingSeconds) +
                           SilentFiles::lines().join(QLatin1Char('\n'))));
        QCOMPARE(count.seen(), streams);
        if (streams == 0)
            QCOMPARE(sound.soundingSeconds, 0.0);
        else // heard whole
            QVERIFY2(sound.soundingSeconds > kSeconds - 0.2 && sound.soundingSeconds < kSeconds + 0.3,
                     qPrintable(QString::number(sound.soundingSeconds)));
        if (!engineSpeaks && !badSounds) {
            witnessAlone(fixture, root);
            if (QTest::currentTestFailed())
                return;
        }
        trio.stop();
        // Nothing is lost: the root that held the bad file still serves.
        const QString after = QStringLiteral("after.m4a");
        QVERIFY(QFile::copy(fixture.tone(1.0), fixture.root(root) + after));
        StreamCount afterwards; // not what the stop has not ended yet
        trio.play(after);
        QVERIFY(afterwards.until([&] { return afterwards.seen() == 1; }));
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
        QVERIFY(recorder.waitForRecorded(firstSound, 0.5, kPatienceMs));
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

    // A seek that meets the file's stream thread as it connects the audio
    // output holds neither: the sound plays whole, and the root still serves.
    // A file with pictures too has a second way up to its demuxer, through
    // the pictures' sink.
    void aSeekAsTheFileOpensHoldsNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sound alone") << "good";
        QTest::newRow("sound and pictures") << "video and sound";
    }
    void aSeekAsTheFileOpensHoldsNothing() {
#if defined(LUMO_HAVE_GSTREAMER)
        if (!onGStreamer())
            QSKIP("Qt's GStreamer backend is not the one playing here");
        QFETCH(QString, kind);
        Fixture fixture;
        QVERIFY(fixture.put(0, kind, 1.0));
        SeekWhileTheOutputConnects seek;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StreamCount count;
        trio.play(kFile);
        QVERIFY2(QTest::qWaitFor([&] { return seek.seekSent(); }, kPatienceMs),
                 "the output was never linked");
        if (!QTest::qWaitFor([&] { return seek.seekReturned(); }, kSeekPatienceMs)) {
            // Both threads wait for each other: nothing can end them, nor
            // the engine, which waits for its media threads.
            qFatal("the seek and the file's stream thread hold each other for good");
        }
        QVERIFY(count.until([&] { return count.ended(1) && recorder.waitForQuiet(0.3, 0); }));
        const SoundMeasure heard = measure(recorder.stop());
        QVERIFY2(heard.soundingSeconds > 0.8 && heard.soundingSeconds < 1.3,
                 qPrintable(QString::number(heard.soundingSeconds)));
        trio.stop();
        StreamCount afterwards;
        trio.play(kFile);
        QVERIFY(afterwards.until([&] { return afterwards.seen() == 1; }));
        trio.stop();
#else
        QSKIP("GStreamer is not the media backend here");
#endif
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
        const Heard heard = playAndRecord(trio, fixture, {1, 2}, 1);
        QVERIFY(heard.over);
        QCOMPARE(heard.streams, 1);
        QVERIFY2(heard.sound.soundingSeconds > 0.35 && heard.sound.soundingSeconds < 0.75,
                 qPrintable(QString::number(heard.sound.soundingSeconds)));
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
        QVERIFY(recorder.waitForRecorded(firstSound, 0.3, kPatienceMs));
        const qint64 stopAt = recorder.samplesSoFar();
        trio.stop();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        // where the rest of the sound would have been
        QVERIFY(recorder.waitForRecorded(stopAt, 2.0, kPatienceMs));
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
        StreamCount count;
        StallWatch watch;
        trio.play(kFile);
        const int expected = kind == "good" ? 3 : 0;
        if (expected > 0) {
            QVERIFY(count.until([&] { return count.seen() >= expected; }));
            QVERIFY(recorder.waitForSound() >= 0);
        } else { // until each player has given up its file, and cannot sound
            QVERIFY(count.until([&] {
                return SilentFiles::said(fixture.file(0)) && SilentFiles::said(fixture.file(1)) &&
                       SilentFiles::said(fixture.file(2));
            }));
        }
        count.poll();
        const int playingBeforeStop = count.seen();
        watch.skipOwnWork();
        const qint64 stopAt = recorder.samplesSoFar();
        trio.stop();
        runEventLoop(1000);
        watch.pause();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        // where the rest of the sound would have been
        QVERIFY(recorder.waitForRecorded(stopAt, 2.0, kPatienceMs));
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
        StreamCount count;
        trio.play(kFile);
        QVERIFY(count.until([&] {
            return SilentFiles::said(fixture.file(0)) && SilentFiles::said(fixture.file(1)) &&
                   SilentFiles::said(fixture.file(2));
        }));
        QCOMPARE(count.seen(), 0);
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
        SlowRoot slow(fixture.root(0), 0, SlowRoot::UntilReleased);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        SoundRecorder recorder;
        recorder.start();
        StreamCount whileAsleep;
        StallWatch watch;
        trio.play(kFile);
        runEventLoop(600);
        watch.pause();
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs()))); // a hang
        // the good copy, whole, while the slow root holds its look-up
        QVERIFY(whileAsleep.until([&] { return whileAsleep.ended(1) && recorder.waitForQuiet(0.2, 0); }));
        QVERIFY(slow.asked(kFile));
        QVERIFY2(!slow.answered(kFile), "the slow root answered");
        const SoundMeasure whileHeld = measure(recorder.stop());
        SoundRecorder afterwards;
        afterwards.start();
        trio.stop();
        slow.release();
        QVERIFY(QTest::qWaitFor([&] { return slow.answered(kFile); }, kPatienceMs));
        // A witness: a second page's player for the slow root, asked now,
        // runs on the same media thread, which takes its requests in order.
        // Once the witness has sounded whole, the stopped player has had its
        // chance to sound after its look-up, and as long again.
        QVERIFY(QFile::copy(fixture.tone(0.5), slow.source() + "witness.m4a"));
        PlayerTrio witness(kFullOnce, fixture.roots(), factory);
        StreamCount afterAnswer;
        witness.play(QStringLiteral("witness.m4a"));
        QVERIFY(afterAnswer.until([&] { return afterAnswer.ended(1) && afterwards.waitForQuiet(0.3, 0); }));
        afterAnswer.poll();
        const SoundMeasure afterAnswered = measure(afterwards.stop());
        QCOMPARE(whileAsleep.seen(), 1); // the good copy alone
        QCOMPARE(afterAnswer.seen(), 1); // the witness alone
        // the good copy's one second, then the witness's half second alone
        QVERIFY2(whileHeld.soundingSeconds > 0.8 && whileHeld.soundingSeconds < 1.3,
                 qPrintable(QString::number(whileHeld.soundingSeconds)));
        QVERIFY2(afterAnswered.soundingSeconds > 0.35 && afterAnswered.soundingSeconds < 0.75,
                 qPrintable(QString::number(afterAnswered.soundingSeconds)));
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
        SlowRoot slow(fixture.root(0), 0, SlowRoot::UntilReleased);
        if (!slow.whyNot().isEmpty())
            QSKIP(qPrintable(slow.whyNot()));
        QVERIFY(QFile::copy(fixture.tone(1.0), slow.source() + kFile));
        auto engine = std::make_unique<MediaEngine>();
        engine->start();
        auto trio = std::make_unique<PlayerTrio>(kFullOnce, fixture.roots(), *engine);
        // Before the engine ends, also where a check fails: it waits for the disk.
        const auto answerAtLast = qScopeGuard([&] { slow.release(); });
        SoundRecorder recorder;
        recorder.start();
        trio->play(kFile);
        const qint64 firstSound = recorder.waitForSound();
        QVERIFY(firstSound >= 0);
        QVERIFY(
            QTest::qWaitFor([&] { return slow.asked(kFile); }, kPatienceMs)); // thread 1 waits for the disk
        QVERIFY(recorder.waitForRecorded(firstSound, 0.3, kPatienceMs));
        const qint64 goneAt = recorder.samplesSoFar();
        trio.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        QVERIFY(recorder.waitForRecorded(goneAt, 1.0, kPatienceMs));
        const SoundFlow flow = flowOf(recorder.stop());
        // heard until the trio went, then silent within 300 ms
        QVERIFY2(flow.seconds >= 0.25, qPrintable(QString::number(flow.seconds)));
        const double afterGone = secondsOf(qint64(flow.firstSample) - goneAt) + flow.seconds;
        QVERIFY2(afterGone < 0.3, qPrintable(QString::number(afterGone)));
        // Should the end wait for the disk, the disk answers after a while
        // all the same, so that a wrong engine fails rather than hangs.
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
        std::thread disk([&] {
            std::unique_lock lock(mutex);
            ended.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return finished; });
            slow.release();
        });
        QElapsedTimer clock;
        clock.start();
        const bool allEnded = engine->finish(QDeadlineTimer(200));
        const qint64 took = clock.elapsed();
        const bool heldAllAlong = !slow.answered(kFile);
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        ended.notify_one();
        disk.join();
        QVERIFY(heldAllAlong);
        QVERIFY(!allEnded);                                       // thread 1 still waited for the disk
        QVERIFY2(took < 7500, qPrintable(QString::number(took))); // far less than the disk is held
        engine.reset();                                           // waits for the disk, then ends cleanly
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
    // beside it, also while other programs keep every core busy.
    void aLongSoundFlowsWithoutDropouts_data() {
        busyOrIdle();
    }
    void aLongSoundFlowsWithoutDropouts() {
        QFETCH(bool, busy);
        Fixture fixture;
        QVERIFY(fixture.put(0, "good", 3.0));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        PlayerTrio beside({9, 1}, fixture.roots(), factory); // a second stream, quiet
        const BusyLoops loops(busy);
        SoundRecorder recorder;
        recorder.start(kListenerLatencyMs);
        trio.play(kFile);
        beside.play(kFile);
        QVERIFY(recorder.waitForQuiet(0.3));
        const SoundFlow flow = flowOf(recorder.stop(), 0.05);
        QVERIFY(flow.heard);
        QVERIFY2(flow.seconds > 2.9 && flow.seconds < 3.2, qPrintable(QString::number(flow.seconds)));
        QCOMPARE(flow.gaps, 0L);
    }

    // Neither edge of a word is lost: a narration that begins, or ends, with
    // a tone of its own is heard with that tone whole. The end is reported
    // as soon as the sink's clock says the last sample has played, and the
    // player then stops, whatever the sound server still holds.
    void bothEdgesOfAWordAreHeard_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("firstFrequency");
        QTest::addColumn<double>("firstSeconds");
        QTest::addColumn<int>("secondFrequency");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("listenSeconds"); // for the edge tone, from the first sound heard
        QTest::addColumn<double>("wholeEdgeSeconds");
        constexpr int kBody = 600; // Hz, on the 5 ms windows' bins, as kEdge
        for (const bool busy : {false, true}) {
            if (busy && !kTimingUnderLoad)
                continue;
            const char* load = busy ? "every core busy" : "idle";
            QTest::addRow("first 50 ms, %s", load)
                << busy << kEdge << 0.05 << kBody << 0.5 << 0.1 << kWholeLeadSeconds;
            // The last 100 ms. GStreamer's playback of an MPEG-4 file ends one
            // AAC frame (1024 samples, 21 ms) short of the encoded end, with
            // either decoder (faad alone loses one more at the start, which
            // the engine puts back); ffmpeg's own decoding gives it all. So
            // 79 ms of it reach the sink; the 5 ms windows hold at least 75
            // ms of that, whole, wherever it falls, and one more window may
            // straddle the level's edge: 70 ms.
            QTest::addRow("last 100 ms, %s", load) << busy << kBody << 0.412 << kEdge << 0.512 << 1.0 << 0.07;
        }
    }
    void bothEdgesOfAWordAreHeard() {
        QFETCH(bool, busy);
        QFETCH(int, firstFrequency);
        QFETCH(double, firstSeconds);
        QFETCH(int, secondFrequency);
        QFETCH(double, seconds);
        QFETCH(double, listenSeconds);
        QFETCH(double, wholeEdgeSeconds);
        Fixture fixture;
        QVERIFY(makeToneWithLead(fixture.file(1), firstFrequency, firstSeconds, secondFrequency, seconds));
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        const BusyLoops loops(busy);
        // Ten of ten: every run is a word a child hears, and one cut short is
        // a fault, not noise; ten plays give a cut that comes one time in
        // five a 9 in 10 chance of being caught.
        for (int run = 0; run < 10; ++run) {
            const std::vector<float> samples = playToItsEnd(trio);
            const SoundFlow flow = flowOf(samples, 0.05);
            QVERIFY(flow.heard);
            const double edge = toneSeconds(samples, kEdge, 0.5, flow.firstSample, listenSeconds);
            QVERIFY2(edge >= wholeEdgeSeconds,
                     qPrintable(QStringLiteral("run %1: %2 s of the edge heard, %3 s whole")
                                    .arg(run)
                                    .arg(edge)
                                    .arg(wholeEdgeSeconds)));
        }
    }

    // Every AAC encoding a book's files may come in is heard from its first
    // to its last 50 ms, through the decoder named.
    void everyAacEncodingIsHeardWhole_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("decoder");
        for (const char* encoding :
             {"AAC-LC, 1024 samples of priming", "AAC-LC, 2112 samples of priming", "HE-AAC, SBR signalled",
              "edit list starting under one frame in", "no edit list", "ADTS", "with a video track"}) {
            QTest::newRow(encoding) << QString(encoding) << 0.6 << QStringLiteral("faad");
            // A sound whose end falls on the edge of an AAC frame (1024
            // samples at 48 kHz) needs the frame after it to be given out.
            QTest::addRow("%s, ending on a frame's edge", encoding)
                << QString(encoding) << 0.512 << QStringLiteral("faad");
        }
    }
    void everyAacEncodingIsHeardWhole() {
#if defined(LUMO_HAVE_GSTREAMER)
        QFETCH(QString, encoding);
        QFETCH(double, seconds);
        QFETCH(QString, decoder);
        Fixture fixture;
        QVERIFY(makeMarkedNarration(fixture.file(0), encoding, seconds));
        AudioDecoderCatcher decoders;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        const std::vector<float> samples = playToItsEnd(trio);
        const SoundFlow flow = flowOf(samples, 0.05);
        QVERIFY(flow.heard);
        const double lead = toneSeconds(samples, kEdge, 0.5, flow.firstSample, 0.1);
        const qint64 tailStart = toneStart(samples, kTail, 0.5, flow.firstSample);
        const double tail = tailStart < 0 ? 0 : toneSeconds(samples, kTail, 0.5, std::size_t(tailStart), 0.3);
        qInfo("%s: lead %.3f s, tail %.3f s, whole %.3f s, gaps %ld, decoders %s", qPrintable(encoding), lead,
              tail, flow.seconds, flow.gaps, qPrintable(decoders.names().join(',')));
        if (onGStreamer())
            QCOMPARE(decoders.names(), QStringList{decoder});
        QVERIFY2(lead >= kWholeLeadSeconds, qPrintable(QString::number(lead)));
        // Two ends are still cut on GStreamer, by faad and libav alike, 20 ms
        // or more: an ffmpeg AAC-LC file whose sound ends on the edge of a
        // frame, and HE-AAC. The demuxer gives out no frame that starts past
        // the edit list's end, and the decoder seems to need one to finish
        // the last.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (onGStreamer() && (encoding == "HE-AAC, SBR signalled" ||
                              tag == "AAC-LC, 1024 samples of priming, ending on a frame's edge"))
            QEXPECT_FAIL("", "the last frame is not given out", Continue);
        QVERIFY2(tail >= 0.095, qPrintable(QString::number(tail)));
        QCOMPARE(flow.gaps, 0L);
#else
        QSKIP("GStreamer is not the media backend here");
#endif
    }

    // The start-up sound's passes: each one whole, without a gap inside it.
    void passesFlowWithoutDropouts() {
        Fixture fixture;
        QVERIFY(makeTone(fixture.file(2), 400, 1.0, 0.9));
        PlayerTrio trio({9, 3}, fixture.roots(), factory); // as the main window plays, fewer passes
        SoundRecorder recorder;
        recorder.start(kListenerLatencyMs);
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
        if (!onGStreamer())
            QSKIP("Qt's GStreamer backend is not the one playing here");
        Fixture fixture;
        QVERIFY(fixture.put(2, "good", 3.0));
        AudioSinkCatcher catcher;
        PlayerTrio trio(kFullOnce, fixture.roots(), factory);
        trio.play(kFile);
        QVERIFY(waitUntilPlaying(1));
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
        QVERIFY(waitUntilPlaying(3)); // start-up sound, book 1 page, book 2 page
        SoundRecorder recorder;
        recorder.start();
        const qint64 leftAt = recorder.samplesSoFar();
        press("Form2", "Command2"); // next: Form2 is left and falls silent
        QVERIFY(registry.window("Form11")->isVisible());
        QVERIFY(recorder.waitForRecorded(leftAt, 1.0, kPatienceMs));
        const int streamsAfter = playingStreams();
        const std::vector<float> samples = recorder.stop();
        // Within 300 ms of the click the book 1 page's 500 Hz is gone, and the
        // other two sound on.
        const std::size_t settled = std::size_t(leftAt) + SoundRecorder::kRate * 3 / 10;
        const std::vector<float> after(samples.begin() + qsizetype(std::min(settled, samples.size())),
                                       samples.end());
        const std::vector<double> levels = toneAmplitudes(after, {300, 500, 700}, 0.0001);
        QCOMPARE(streamsAfter, 2);
        // The start-up sound at volume 9 and the book 2 page at 50, as the
        // perceptual curve has them (see volumeFollowsThePerceptualCurve).
        const double startUp = 0.5 * 0.02048, book2 = 0.5 * 0.1505;
        QVERIFY2(
            std::abs(levels[0] / startUp - 1) < 0.25 && std::abs(levels[2] / book2 - 1) < 0.25,
            qPrintable(QStringLiteral("the start-up sound at %1 (%2 expected), the book 2 page at %3 (%4)")
                           .arg(levels[0])
                           .arg(startUp)
                           .arg(levels[2])
                           .arg(book2)));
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
        const qint64 firstSound = recorder.waitForSound();
        QVERIFY(firstSound >= 0);
        QVERIFY(recorder.waitForRecorded(firstSound, 0.3, kPatienceMs));
        const qint64 closedAt = recorder.samplesSoFar();
        registry.window("Form2")->close();
        QVERIFY(!registry.window("Form2"));
        QVERIFY(recorder.waitForRecorded(closedAt, 1.0, kPatienceMs));
        const SoundFlow flow = flowOf(recorder.stop());
        // heard until the close, then silent within 300 ms, and for good
        QVERIFY2(flow.seconds >= 0.25, qPrintable(QString::number(flow.seconds)));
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

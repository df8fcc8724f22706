// The sound server restarts, or goes away and comes back, while the book
// runs with a page sounding: the next press of play is heard, on that page
// and on a new one, and while the server is gone every press answers at once,
// silent, with no message. The test runs a private server of its own
// (PulseAudio or PipeWire's PulseAudio server, as LUMO_SOUND_SERVER_KIND says),
// since it stops and starts it.
#include "media/media_backend.h"
#include "media/media_engine.h"
#include "media/media_log.h"
#include "media/player_trio.h"
#include "support/program_fixture.h"
#include "support/sound_recorder.h"
#include "support/sound_test_tools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#if defined(LUMO_HAVE_GSTREAMER)
#include <gst/gst.h>
#endif

#include <atomic>
#include <cstring>

using namespace lumo;
using namespace lumo::testing;

namespace {

// Generous: a pipeline may take seconds to start on a busy machine.
constexpr int kPatienceMs = 15000;

// The tones of the narrations used, each of its own frequency.
constexpr int kFirstPage = 500;  // "1.m4a", Form2's
constexpr int kSecondPage = 600; // "2.m4a", Form11's, the page after it
constexpr int kOtherBook = 700;  // "a1.m4a", Form13's, in book 2

bool serverScript(const QStringList& arguments) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(qEnvironmentVariable("LUMO_SOUND_SERVER_SCRIPT"), arguments);
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

} // namespace

class TestSoundServer : public QObject {
    Q_OBJECT

    QString serverDir = qEnvironmentVariable("LUMO_SOUND_SERVER_DIR");
    QString kind = qEnvironmentVariable("LUMO_SOUND_SERVER_KIND");
    QTemporaryDir shelf;
    std::unique_ptr<MediaEngine> engine;
    bool serverUp = false;

    MediaRoots roots() const {
        return MediaRoots({shelf.filePath("r1/"), shelf.filePath("r2/"), shelf.filePath("r3/")});
    }

    // Presses a page's button at a handler's edge and records what follows
    // until the sound is over: the amplitudes of the three tones.
    std::vector<double> heardAfter(ProgramFixture& program, const QString& page, const QString& button) {
        SoundRecorder recorder;
        recorder.start();
        program.click(page, button);
        const bool heard = recorder.waitForQuiet(0.3, kPatienceMs);
        const std::vector<float> samples = recorder.stop();
        return heard ? toneAmplitudes(samples, {kFirstPage, kSecondPage, kOtherBook})
                     : std::vector<double>(3, 0.0);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!serverDir.isEmpty() && !kind.isEmpty(), "the test's sound server is not set up");
        // The engine starts before the server does (see the first test).
        serverScript({"stop", serverDir});
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + serverDir + "/native"));
        for (const char* root : {"r1", "r2", "r3"})
            QVERIFY(QDir(shelf.path()).mkdir(QLatin1String(root)));
        QVERIFY(makeTone(roots().location(1, "1.m4a"), kFirstPage, 2.0));
        QVERIFY(makeTone(roots().location(2, "2.m4a"), kSecondPage, 1.0));
        QVERIFY(makeTone(roots().location(0, "a1.m4a"), kOtherBook, 1.0));
        prepareMediaBackend();
        routeMediaMessages();
        engine = std::make_unique<MediaEngine>();
        engine->start();
    }

    void cleanupTestCase() {
        engine.reset();
        serverScript({"stop", serverDir});
    }

    void init() {
        // Nothing is said, whatever the server does (the offscreen platform
        // has words of its own about windows).
        QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support).*"));
        const bool withoutServer =
            qstrcmp(QTest::currentTestFunction(), "aBookStartedWithoutAServerSoundsOnceOneComesUp") == 0;
        if (!withoutServer && !serverUp) {
            QVERIFY(serverScript({"start", serverDir, kind}));
            serverUp = true;
        }
    }

    // The book starts on a desktop whose sound server is not there yet (it
    // comes up later, or was restarted as the book started): every press
    // answers at once, silent, with no message; once the server is up, the
    // next press is heard.
    void aBookStartedWithoutAServerSoundsOnceOneComesUp() {
        QVERIFY2(!serverUp, "run first, before the server has started");
        ProgramFixture program(*engine, roots());
        program.show("Form2");
        StallWatch watch;
        program.click("Form2", "Command1");
        program.show("Form13");
        program.click("Form13", "Command1");
        runEventLoop(2000);
        watch.pause();
        QVERIFY2(watch.longestMs() < 1000,
                 qPrintable(QStringLiteral("stalled %1 ms").arg(watch.longestMs())));
        // The pages go, and what they asked for with them, wherever it
        // stands; a page shown again asks anew.
        program.registry->window("Form2")->close();
        program.registry->window("Form13")->close();
        QVERIFY(serverScript({"start", serverDir, kind}));
        serverUp = true;
        program.show("Form2");
        const std::vector<double> heard = heardAfter(program, "Form2", "Command1");
        QVERIFY2(heard[0] > 0.4 && heard[2] < 0.05,
                 qPrintable(QStringLiteral("heard 500, 600, 700 Hz at %1, %2, %3")
                                .arg(heard[0])
                                .arg(heard[1])
                                .arg(heard[2])));
        QVERIFY2(program.failures.isEmpty(), qPrintable(program.failures.join('\n')));
        program.registry.reset();
    }

    void theBookSoundsAgainOnceTheServerIsBack_data() {
        QTest::addColumn<int>("goneMs");
        QTest::newRow("restarted") << 0;
        QTest::newRow("gone, back 10 s later") << 10000;
    }
    void theBookSoundsAgainOnceTheServerIsBack() {
        QFETCH(int, goneMs);
        ProgramFixture program(*engine, roots());
        program.show("Form2");
        {
            SoundRecorder recorder;
            recorder.start();
            program.click("Form2", "Command1");
            const bool sounded = recorder.waitForSound(0, kPatienceMs) >= 0;
            recorder.stop();
            QVERIFY2(sounded, "the page did not sound before the server went");
        }
        // The server goes while the page sounds.
        if (goneMs == 0) {
            QVERIFY(serverScript({"restart", serverDir}));
        } else {
            QVERIFY(serverScript({"stop", serverDir, "keep-bus"}));
            StallWatch watch;
            program.click("Form2", "Command1"); // play: silent
            program.click("Form2", "Command2"); // a page turn
            QVERIFY(program.registry->window("Form11")->isVisible());
            program.click("Form11", "Command1");
            program.click("Form11", "Command4"); // back
            QVERIFY(program.registry->window("Form2")->isVisible());
            program.click("Form2", "Command1");
            runEventLoop(goneMs); // the server stays away this long
            watch.pause();
            QVERIFY2(watch.longestMs() < 1000,
                     qPrintable(QStringLiteral("stalled %1 ms").arg(watch.longestMs())));
            QVERIFY(serverScript({"start", serverDir, kind}));
        }
        // The page that sounded, at the next press (the other tones only as
        // leakage from where the windows cut the sound).
        const std::vector<double> again = heardAfter(program, "Form2", "Command1");
        QVERIFY2(again[0] > 0.4 && again[1] < 0.05 && again[2] < 0.05,
                 qPrintable(QStringLiteral("heard 500, 600, 700 Hz at %1, %2, %3")
                                .arg(again[0])
                                .arg(again[1])
                                .arg(again[2])));
        // A page made after the server came back (book 2 plays at volume 50:
        // 0.5 × 0.15).
        program.show("Form13");
        const std::vector<double> other = heardAfter(program, "Form13", "Command1");
        QVERIFY2(other[2] > 0.06 && other[0] < 0.01,
                 qPrintable(QStringLiteral("heard 500, 600, 700 Hz at %1, %2, %3")
                                .arg(other[0])
                                .arg(other[1])
                                .arg(other[2])));
        QVERIFY2(program.failures.isEmpty(), qPrintable(program.failures.join('\n')));
        program.registry.reset();
    }

    // Short sounds that start and end on all three media threads at once:
    // the main loop that the sound server's sinks share is never ended while
    // the engine runs (a sink closing on one thread would end it under a
    // sink being told its device on another, and the process would abort).
    // GStreamer's PulseAudio sink says when it ends the loop.
    void soundsStartAndEndOnEveryThreadAtOnce() {
#if defined(LUMO_HAVE_GSTREAMER)
        if (qgetenv("QT_MEDIA_BACKEND") != "gstreamer")
            QSKIP("Qt's GStreamer backend, whose sinks share the loop, is not the one playing here");
        QTemporaryDir blips;
        const MediaRoots blipRoots({blips.filePath("r1/"), blips.filePath("r2/"), blips.filePath("r3/")});
        for (int k = 0; k < 3; ++k) {
            QVERIFY(QDir().mkpath(blipRoots.location(k, QString())));
            QVERIFY(makeTone(blipRoots.location(k, "blip.m4a"), 400 + 100 * k, 0.05));
        }
        // The sink says at the same level, on the same category, when a new
        // sink takes up the loop that is there: counted too, so that a
        // change of words, category or debug support fails the test rather
        // than counting nothing of either.
        static std::atomic<int> loopsEnded = 0;
        static std::atomic<int> loopsReused = 0;
        const GstLogFunction countEndedLoops = [](GstDebugCategory*, GstDebugLevel, const gchar*,
                                                  const gchar*, gint, GObject*, GstDebugMessage* message,
                                                  gpointer) {
            const gchar* text = gst_debug_message_get(message);
            if (std::strstr(text, "terminating pa main loop thread"))
                ++loopsEnded;
            else if (std::strstr(text, "reusing pa main loop thread"))
                ++loopsReused;
        };
        gst_debug_remove_log_function(gst_debug_log_default); // only counted, not printed
        gst_debug_add_log_function(countEndedLoops, nullptr, nullptr);
        gst_debug_set_threshold_for_name("pulse", GST_LEVEL_INFO);
        gst_debug_set_active(TRUE);
        std::vector<std::unique_ptr<PlayerTrio>> trios;
        for (int t = 0; t < 4; ++t)
            trios.push_back(std::make_unique<PlayerTrio>(PlayerSettings{9, 1}, blipRoots, *engine));
        SoundRecorder recorder;
        recorder.start();
        for (int round = 0; round < 40; ++round) {
            for (auto& trio : trios)
                trio->play("blip.m4a");
            runEventLoop(round % 7 * 10);
        }
        const bool heard = recorder.waitForQuiet(0.5, kPatienceMs, 0.0005);
        recorder.stop();
        trios.clear();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kPatienceMs);
        gst_debug_set_threshold_for_name("pulse", GST_LEVEL_NONE);
        gst_debug_remove_log_function(countEndedLoops);
        QVERIFY(heard);
        QVERIFY2(loopsReused.load() > 0, "the sinks' words about their loop were not heard at all");
        QCOMPARE(loopsEnded.load(), 0);
#else
        QSKIP("GStreamer is not the media backend here");
#endif
    }
};

QTEST_MAIN(TestSoundServer)
#include "tst_sound_server.moc"

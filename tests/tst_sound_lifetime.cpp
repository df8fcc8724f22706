// Real sound on the private sound server, and what becomes of it when the
// objects that hold it go.
#include "media/media_engine.h"
#include "media/media_roots.h"
#include "media/player_trio.h"
#include "support/sound_recorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::testing;

namespace {

constexpr double kToneSeconds = 10.0; // far longer than any wait below

} // namespace

class TestSoundLifetime : public QObject {
    Q_OBJECT

    QTemporaryDir shelf;

    MediaRoots roots() const {
        return MediaRoots({shelf.filePath("root1"), shelf.filePath("root2"), shelf.filePath("root3")});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "the private sound server is not running");
        for (const char* root : {"root1", "root2", "root3"})
            QVERIFY(QDir(shelf.path()).mkpath(root));
        QVERIFY(makeTone(shelf.filePath("root2/1.m4a"), 440, kToneSeconds));
    }

    // A trio that goes while its narration sounds takes the sound with it:
    // the stream leaves the sound server, and the recording ends long before
    // the narration would have.
    void destroyingTheTrioStopsItsSound() {
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 10000); // nothing left from before
        MediaEngine engine;
        engine.start();
        SoundRecorder recorder;
        recorder.start();
        auto trio = std::make_unique<PlayerTrio>(PlayerSettings{100, 1}, roots(), engine);
        trio->play(QStringLiteral("1.m4a"));
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, 10000); // it sounds (root 2 alone holds it)
        trio.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, kToneSeconds * 1000 / 2);
        const SoundMeasure heard = measure(recorder.stop());
        QVERIFY2(heard.soundingSeconds < kToneSeconds / 2,
                 qPrintable(QStringLiteral("sounding %1 s").arg(heard.soundingSeconds)));
    }
};

QTEST_MAIN(TestSoundLifetime)
#include "tst_sound_lifetime.moc"

// The sound engine's end and the players it made: it refuses to end while
// one of them remains, since that player's sound could never be stopped.
#include "media/media_engine.h"
#include "media/media_player.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

using namespace lumo;

namespace {

// Set for the child process that does the forbidden thing.
constexpr auto kEndWithAPlayerLeft = "LUMO_TEST_END_ENGINE_WITH_A_PLAYER_LEFT";

} // namespace

class TestSoundLifetime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // This test binary again, told to end an engine while a player remains:
    // it ends at once, with the message that says why.
    void theEngineRefusesToEndWhileAPlayerRemains() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kEndWithAPlayerLeft), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("endTheEngineWithAPlayerLeft")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAllStandardError() + child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 qPrintable(QStringLiteral("ended normally with status %1:\n%2")
                                .arg(child.exitCode())
                                .arg(QString::fromUtf8(said))));
        QVERIFY2(said.contains("lumo: the sound engine was ended while 1 of its players remained"),
                 said.constData());
    }

    // The forbidden thing itself, only in the child process above.
    void endTheEngineWithAPlayerLeft() {
        if (!qEnvironmentVariableIsSet(kEndWithAPlayerLeft))
            QSKIP("run as a child process by theEngineRefusesToEndWhileAPlayerRemains");
        MediaEngine engine;
        engine.start();
        std::unique_ptr<MediaPlayer> player = engine.create(PlayerSettings{100, 1}, 0);
        engine.finish(QDeadlineTimer(60000)); // must not come back
        player.reset();
    }
};

QTEST_MAIN(TestSoundLifetime)
#include "tst_sound_lifetime.moc"

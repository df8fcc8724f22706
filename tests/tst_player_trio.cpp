// The player trio with recording players: which location each player gets,
// the settings of each window family, stop, and the built-in roots.
#include "media/media_roots.h"
#include "media/player_trio.h"
#include "support/fake_player.h"
#include "support/program_fixture.h"

#include <QTest>

using namespace lumo;
using lumo::testing::FakePlayerFactory;
using lumo::testing::ProgramFixture;

// Each case makes its own FakePlayerFactory or ProgramFixture, so the players and the log it reads
// are only those it made.
class TestPlayerTrio : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One file from each sound family, the start-up sound and one narration of each book; the
    // location rule is the same for all three.
    void playGivesEachPlayerItsOwnRoot_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("start-up sound") << "2020.mp4";
        QTest::newRow("book 1") << "10.m4a";
        QTest::newRow("book 2") << "a9.m4a";
    }
    void playGivesEachPlayerItsOwnRoot() {
        QFETCH(QString, file);
        FakePlayerFactory players;
        // Roots that do not exist: play asks nothing of the file system.
        PlayerTrio trio(PlayerSettings{100, 1}, MediaRoots({"/nowhere/one", "/nowhere/two/", "C:\\x\\"}),
                        players);
        // The three roots end in nothing, a slash and a backslash; the log below shows each
        // location as the root closed by a slash when it lacks a separator, then the file name, so
        // "/nowhere/one" gives "/nowhere/one/10.m4a" while "C:\x\" is kept as it is.
        trio.play(file);
        QCOMPARE(players.players().size(), std::size_t(3));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(players.players()[std::size_t(k)]->root, k); // player k serves root k
        // The log follows root order: player 0 is set first, player 2 last.
        QCOMPARE(players.log,
                 (QStringList{"set /nowhere/one/" + file, "set /nowhere/two/" + file, "set C:\\x\\" + file}));
    }

    // Each player ends with two locations and two stops: a second play sets the location again on
    // the same three players, and since two trio.stop() calls give two stops, the stop before any
    // play already reaches every player.
    void replayAssignsAgainAndStopReachesAllThree() {
        FakePlayerFactory players;
        PlayerTrio trio(PlayerSettings{50, 1}, MediaRoots::standardRoots(), players);
        trio.stop(); // on a trio that never played
        trio.play("a1.m4a");
        trio.play("a1.m4a");
        trio.stop();
        QCOMPARE(players.players().size(), std::size_t(3));
        for (const auto& player : players.players()) {
            QCOMPARE(player->locations.size(), 2);
            QCOMPARE(player->stops, 2);
        }
    }

    // Each window family's players get that family's settings, all three alike.
    void familySettings_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("passes");
        // The main window's players run at volume 9 for 150 passes; book 1's pages use 100 and
        // book 2's 50, each for one pass, tried on the first and last page of each book.
        QTest::newRow("main window") << "Form1" << 9 << 150;
        QTest::newRow("book 1, first page") << "Form2" << 100 << 1;
        QTest::newRow("book 1, last page") << "Form10" << 100 << 1;
        QTest::newRow("book 2, first page") << "Form13" << 50 << 1;
        QTest::newRow("book 2, last page") << "Form21" << 50 << 1;
    }
    void familySettings() {
        QFETCH(QString, window);
        QFETCH(int, volume);
        QFETCH(int, passes);
        ProgramFixture program;
        // A fresh fixture showing only this window, so the three players counted are its own.
        program.show(window);
        QCOMPARE(program.players.players().size(), std::size_t(3));
        for (const auto& player : program.players.players())
            QCOMPARE(player->settings, (PlayerSettings{volume, passes}));
    }

    // That their sound really stops with them: tst_sound_lifetime.
    void destroyingTheTrioEndsItsPlayers() {
        // The factory is declared outside the block so the player records can still be read after
        // the trio is destroyed at its closing brace.
        FakePlayerFactory players;
        {
            PlayerTrio trio(PlayerSettings{100, 1}, MediaRoots::standardRoots(), players);
            trio.play("1.m4a");
        }
        for (const auto& player : players.players())
            QVERIFY(!player->alive);
    }

    void roots_data() {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("expected");
        const MediaRoots windows = MediaRoots::windowsRoots();
        const MediaRoots standard = MediaRoots::standardRoots();
        QTest::newRow("windows, exact text")
            << QStringList{windows.root(0), windows.root(1), windows.root(2)}
            << QStringList{"C:\\Program files\\lumo\\", "C:\\Program files (x86)\\lumo\\", "D:\\lumo\\"};
        QTest::newRow("elsewhere") << QStringList{standard.root(0), standard.root(1), standard.root(2)}
                                   << QStringList{"/usr/share/lumo/", "/usr/local/share/lumo/", "/opt/lumo/"};
        // Given roots are closed with a slash when they lack one, a relative root included; one
        // already ending in a slash is kept.
        const MediaRoots given({"/a", "/b/", "c"});
        QTest::newRow("closing separator added")
            << QStringList{given.root(0), given.root(1), given.root(2)} << QStringList{"/a/", "/b/", "c/"};
    }
    void roots() {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, expected);
        QCOMPARE(roots, expected);
    }

    void windowsLocationOfTheFirstNarration() {
        // location(k, file) is root k followed by the file name, the Windows backslashes kept.
        QCOMPARE(MediaRoots::windowsRoots().location(0, "1.m4a"),
                 QStringLiteral("C:\\Program files\\lumo\\1.m4a"));
        QCOMPARE(MediaRoots::windowsRoots().location(2, "1.m4a"), QStringLiteral("D:\\lumo\\1.m4a"));
    }
};

QTEST_MAIN(TestPlayerTrio)
#include "tst_player_trio.moc"

// The window system the program settles on before Qt starts: the user's own
// choice when it can be reached and Qt has its plugin, fallback lists
// included; otherwise X11 (Xwayland too), then native Wayland; and no display
// only when there is none of any kind. Qt's platform plugins are found where
// Qt looks for them.
#include "shell/display_choice.h"

#include <QDir>
#include <QTest>

using namespace lumo;

Q_DECLARE_METATYPE(lumo::DisplayChoice)

class TestDisplayChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data() {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("plugin"); // Qt's Wayland plugins are there (all others are, but "nosuch")
        QTest::addColumn<DisplayChoice>("expected");
        using C = DisplayChoice;
        QTest::newRow("X11 desktop") << QByteArray() << true << false << true << C::X11;
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << true << true << true << C::X11;
        QTest::newRow("Wayland only") << QByteArray() << false << true << true << C::Wayland;
        QTest::newRow("Wayland only, no plugin")
            << QByteArray() << false << true << false << C::NoWaylandPlugin;
        QTest::newRow("nothing at all") << QByteArray() << false << false << true << C::NoDisplay;
        QTest::newRow("blank choice is no choice") << QByteArray("  ") << true << false << true << C::X11;
        QTest::newRow("xcb, X there") << QByteArray("xcb") << true << true << true << C::AsRequested;
        QTest::newRow("xcb, only Wayland") << QByteArray("xcb") << false << true << true << C::NoDisplay;
        QTest::newRow("xcb with options")
            << QByteArray("xcb:nograb") << true << false << true << C::AsRequested;
        QTest::newRow("fallback list, only Wayland")
            << QByteArray("xcb;wayland") << false << true << true << C::AsRequested;
        QTest::newRow("fallback list, only X")
            << QByteArray("wayland;xcb") << true << false << true << C::AsRequested;
        QTest::newRow("fallback list, nothing")
            << QByteArray("xcb;wayland") << false << false << true << C::NoDisplay;
        QTest::newRow("wayland, only X") << QByteArray("wayland") << true << false << true << C::NoDisplay;
        QTest::newRow("wayland-egl") << QByteArray("wayland-egl") << false << true << true << C::AsRequested;
        // Qt would abort: the program says what is missing.
        QTest::newRow("wayland chosen, no plugin")
            << QByteArray("wayland") << false << true << false << C::NoWaylandPlugin;
        QTest::newRow("fallback list, Wayland without plugin, X there")
            << QByteArray("wayland;xcb") << true << true << false << C::AsRequested;
        QTest::newRow("no such platform")
            << QByteArray("nosuch") << true << true << true << C::NoPlatformPlugin;
        QTest::newRow("no such platform, then offscreen")
            << QByteArray("nosuch;offscreen") << false << false << true << C::AsRequested;
        QTest::newRow("platform named in capitals")
            << QByteArray("XCB") << true << false << true << C::AsRequested;
        QTest::newRow("offscreen needs no server")
            << QByteArray("offscreen") << false << false << false << C::AsRequested;
        QTest::newRow("vnc with options")
            << QByteArray("vnc:size=800x600") << false << false << false << C::AsRequested;
    }
    void choice() {
        QFETCH(QByteArray, requested);
        QFETCH(bool, x11);
        QFETCH(bool, wayland);
        QFETCH(bool, plugin);
        QFETCH(DisplayChoice, expected);
        const DisplayProbes probes{[x11] { return x11; }, [wayland] { return wayland; },
                                   [plugin](const QByteArray& platform) {
                                       return platform == "nosuch"
                                                  ? false
                                                  : !platform.startsWith("wayland") || plugin;
                                   }};
        QCOMPARE(chooseDisplay(requested, probes), expected);
    }

    // The probes cost a connection each: none is made that the answer does
    // not need (an X server that answers settles it).
    void x11SettlesItAlone() {
        int waylandAsked = 0;
        const DisplayProbes probes{
            [] { return true; }, [&] { return ++waylandAsked, true; },
            [&](const QByteArray& platform) { return platform == "xcb" || (++waylandAsked, true); }};
        QCOMPARE(chooseDisplay(QByteArray(), probes), DisplayChoice::X11);
        QCOMPARE(waylandAsked, 0);
    }

    // Qt looks in QT_QPA_PLATFORM_PLUGIN_PATH (or -platformpluginpath)
    // itself, and in the "platforms" folder of each QT_PLUGIN_PATH entry; a
    // plugin is known by the platform its metadata declares.
    void pluginsAreFoundWhereQtLooks_data() {
        QTest::addColumn<QByteArray>("platformPluginPath");
        QTest::addColumn<QByteArray>("pluginPath");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("found");
        const QByteArray folder = LUMO_FAKE_PLUGINS_DIR;
        QTest::newRow("nowhere") << QByteArray() << QByteArray() << QString() << false;
        QTest::newRow("platform plugin path") << folder + "/platforms" << QByteArray() << QString() << true;
        QTest::newRow("-platformpluginpath")
            << QByteArray() << QByteArray() << QString::fromUtf8(folder + "/platforms") << true;
        QTest::newRow("plugin path, second entry")
            << QByteArray() << "/nonexistent:" + folder << QString() << true;
        // Qt adds the platform plugin path to its library paths, whose
        // "platforms" folders it searches.
        QTest::newRow("platform plugin path, its platforms folder")
            << folder << QByteArray() << QString() << true;
        QTest::newRow("plugin path names the plugin folder itself")
            << QByteArray() << folder + "/platforms" << QString() << false;
    }
    void pluginsAreFoundWhereQtLooks() {
        QFETCH(QByteArray, platformPluginPath);
        QFETCH(QByteArray, pluginPath);
        QFETCH(QString, option);
        QFETCH(bool, found);
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", platformPluginPath);
        qputenv("QT_PLUGIN_PATH", pluginPath);
        QCOMPARE(platformPluginThere("lumotest", option), found);
        QCOMPARE(platformPluginThere("LumoTest", option), found);
        QVERIFY(platformPluginThere("xcb", option)); // Qt's own folder
        QVERIFY(!platformPluginThere("nosuch", option));
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
        qunsetenv("QT_PLUGIN_PATH");
    }
};

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "tst_display_choice.moc"

// The window system the program settles on before Qt starts: the user's own
// choice when its display can be reached, fallback lists included; otherwise
// X11 (Xwayland too), then native Wayland; and no display only when there is
// none of any kind. What Qt then cannot load or start ends the real program
// in one line and status 1, never an abort, and Qt finds its plugins where it
// was told to, a qt.conf beside the program included.
#include "shell/display_choice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace lumo;

Q_DECLARE_METATYPE(lumo::DisplayChoice)

namespace {

// A socket that listens where a Wayland compositor would, and says nothing.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString& path) {
        sockaddr_un address{};
        const QByteArray name = QFile::encodeName(path);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(),
                    std::min(size_t(name.size()), sizeof address.sun_path - 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        listening_ = fd_ >= 0 &&
                     ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

} // namespace

class TestDisplayChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data() {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<DisplayChoice>("expected");
        using C = DisplayChoice;
        QTest::newRow("X11 desktop") << QByteArray() << true << false << C::X11;
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << true << true << C::X11;
        QTest::newRow("Wayland only") << QByteArray() << false << true << C::Wayland;
        QTest::newRow("nothing at all") << QByteArray() << false << false << C::NoDisplay;
        QTest::newRow("blank choice is no choice") << QByteArray("  ") << true << false << C::X11;
        QTest::newRow("empty entries are no choice") << QByteArray(";:;") << false << true << C::Wayland;
        QTest::newRow("xcb, X there") << QByteArray("xcb") << true << true << C::AsRequested;
        QTest::newRow("xcb, only Wayland") << QByteArray("xcb") << false << true << C::NoDisplay;
        QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << true << false << C::AsRequested;
        QTest::newRow("fallback list, only Wayland")
            << QByteArray("xcb;wayland") << false << true << C::AsRequested;
        QTest::newRow("fallback list, only X")
            << QByteArray("wayland;xcb") << true << false << C::AsRequested;
        QTest::newRow("fallback list, nothing")
            << QByteArray("xcb;wayland") << false << false << C::NoDisplay;
        QTest::newRow("wayland, only X") << QByteArray("wayland") << true << false << C::NoDisplay;
        QTest::newRow("wayland-egl") << QByteArray("wayland-egl") << false << true << C::AsRequested;
        QTest::newRow("platform named in capitals") << QByteArray("XCB") << true << false << C::AsRequested;
        // Whether Qt has a plugin for these is Qt's to find out.
        QTest::newRow("no such platform") << QByteArray("nosuch") << false << false << C::AsRequested;
        QTest::newRow("offscreen needs no server")
            << QByteArray("offscreen") << false << false << C::AsRequested;
        QTest::newRow("vnc with options")
            << QByteArray("vnc:size=800x600") << false << false << C::AsRequested;
    }
    void choice() {
        QFETCH(QByteArray, requested);
        QFETCH(bool, x11);
        QFETCH(bool, wayland);
        QFETCH(DisplayChoice, expected);
        const DisplayProbes probes{[x11] { return x11; }, [wayland] { return wayland; }};
        QCOMPARE(chooseDisplay(requested, probes), expected);
    }

    // The probes cost a connection each: none is made that the answer does
    // not need (an X server that answers settles it).
    void x11SettlesItAlone() {
        int waylandAsked = 0;
        const DisplayProbes probes{[] { return true; }, [&] { return ++waylandAsked, true; }};
        QCOMPARE(chooseDisplay(QByteArray(), probes), DisplayChoice::X11);
        QCOMPARE(waylandAsked, 0);
    }

    // From what Qt said of each platform it tried: a plugin it has but
    // cannot start, or none at all; Wayland's is named.
    void failureLine_data() {
        QTest::addColumn<QByteArrayList>("tried");
        QTest::addColumn<QByteArrayList>("missing");
        QTest::addColumn<QByteArray>("line");
        const QByteArray notStarted = "lumo: the window system could not be started";
        const QByteArray noWayland = "lumo: Qt's Wayland platform plugin (qt6-wayland) is not installed";
        QTest::newRow("found, not started") << QByteArrayList{"xcb"} << QByteArrayList{} << notStarted;
        QTest::newRow("no such plugin")
            << QByteArrayList{"nosuch"} << QByteArrayList{"nosuch"}
            << QByteArray("lumo: Qt has no plugin for the window system (nosuch)");
        QTest::newRow("no plugin for any entry")
            << QByteArrayList{"nosuch", "other"} << QByteArrayList{"nosuch", "other"}
            << QByteArray("lumo: Qt has no plugin for the window system (nosuch, other)");
        QTest::newRow("one missing, another found and not started")
            << QByteArrayList{"nosuch", "xcb"} << QByteArrayList{"nosuch"} << notStarted;
        QTest::newRow("Wayland only, no plugin")
            << QByteArrayList{"wayland"} << QByteArrayList{"wayland"} << noWayland;
        QTest::newRow("wayland-egl, no plugin")
            << QByteArrayList{"wayland-egl"} << QByteArrayList{"wayland-egl"} << noWayland;
        QTest::newRow("neither X11 nor Wayland has a plugin")
            << QByteArrayList{"xcb", "wayland"} << QByteArrayList{"xcb", "wayland"}
            << QByteArray("lumo: Qt has no plugin for the window system (xcb, wayland)");
        QTest::newRow("no list known, nothing found")
            << QByteArrayList{} << QByteArrayList{"windows"}
            << QByteArray("lumo: Qt has no plugin for the window system (windows)");
    }
    void failureLine() {
        QFETCH(QByteArrayList, tried);
        QFETCH(QByteArrayList, missing);
        QFETCH(QByteArray, line);
        QCOMPARE(platformFailureLine(tried, missing), line);
    }

    // The real program, with what a machine may lack: one line and status 1,
    // never an abort. Qt finds its plugins where it was told to look,
    // through a qt.conf beside the program too (the program is copied to a
    // folder of its own for those rows).
    void theProgramSaysWhatIsMissing_data() {
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM; empty: none chosen
        QTest::addColumn<QByteArray>("platformPluginPath");
        QTest::addColumn<QByteArray>("qtConfPlugins"); // "": no qt.conf; "<empty>": an empty folder
        QTest::addColumn<bool>("wayland");             // a Wayland compositor listens (no X server is there)
        QTest::addColumn<QByteArray>("line");
        const QByteArray fakes = LUMO_FAKE_PLUGINS_DIR;
        const QByteArray notStarted = "lumo: the window system could not be started";
        QTest::newRow("no display at all") << QByteArray() << QByteArray() << QByteArray() << false
                                           << QByteArray("lumo: no display to show the book on");
        QTest::newRow("a platform Qt has no plugin for")
            << QByteArray("nosuch") << QByteArray() << QByteArray() << false
            << QByteArray("lumo: Qt has no plugin for the window system (nosuch)");
        QTest::newRow("a plugin that Qt finds and cannot start")
            << QByteArray("lumotest") << fakes + "/platforms" << QByteArray() << false << notStarted;
        QTest::newRow("a plugin folder given through qt.conf")
            << QByteArray("lumotest") << QByteArray() << fakes << false << notStarted;
        QTest::newRow("only Wayland, and qt.conf's plugin folder has no Wayland plugin")
            << QByteArray() << QByteArray() << QByteArray("<empty>") << true
            << QByteArray("lumo: Qt's Wayland platform plugin (qt6-wayland) is not installed");
    }
    void theProgramSaysWhatIsMissing() {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, platformPluginPath);
        QFETCH(QByteArray, qtConfPlugins);
        QFETCH(bool, wayland);
        QFETCH(QByteArray, line);
        QTemporaryDir scratch;
        QString program = QStringLiteral(LUMO_PROGRAM);
        if (!qtConfPlugins.isEmpty()) {
            QString plugins = QString::fromLocal8Bit(qtConfPlugins);
            if (qtConfPlugins == "<empty>") {
                plugins = scratch.filePath("plugins");
                QVERIFY(QDir().mkpath(plugins + "/platforms"));
            }
            QVERIFY(QDir().mkpath(scratch.filePath("bin")));
            program = scratch.filePath("bin/lumo");
            QVERIFY(QFile::copy(QStringLiteral(LUMO_PROGRAM), program));
            QFile conf(scratch.filePath("bin/qt.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[Paths]\nPlugins = " + QFile::encodeName(plugins) + "\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"})
            environment.remove(QLatin1String(name));
        environment.insert("XDG_RUNTIME_DIR", scratch.path());
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", QString::fromLocal8Bit(platform));
        if (!platformPluginPath.isEmpty())
            environment.insert("QT_QPA_PLATFORM_PLUGIN_PATH", QString::fromLocal8Bit(platformPluginPath));
        std::unique_ptr<ListeningSocket> compositor;
        if (wayland) {
            compositor = std::make_unique<ListeningSocket>(scratch.filePath("wayland-0"));
            QVERIFY(compositor->listening());
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(program, {});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray said = run.readAllStandardError();
        QCOMPARE(run.exitStatus(), QProcess::NormalExit); // not an abort
        QCOMPARE(run.exitCode(), 1);
        QCOMPARE(said, line + '\n'); // that one line, and nothing else
    }
};

QTEST_GUILESS_MAIN(TestDisplayChoice)
#include "tst_display_choice.moc"

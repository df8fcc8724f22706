#include "shell/display_choice.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(LUMO_HAVE_XCB)
#include <xcb/xcb.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace lumo {
namespace {

bool isWayland(const QByteArray& platform) {
    return platform.startsWith("wayland"); // wayland, wayland-egl, ...
}

// Whether a display server for the platform is there; platforms without one
// (offscreen, vnc, ...) are taken on trust.
bool serverThere(const QByteArray& platform, const DisplayProbes& probes) {
    if (platform == "xcb")
        return probes.x11Reachable();
    if (isWayland(platform))
        return probes.waylandReachable();
    return true;
}

// Qt's interface name for platform plugins (qpa/qplatformintegrationplugin.h):
// a plugin that declares another one is not a platform plugin.
constexpr QLatin1String
    kPlatformPluginInterface("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3");

bool declaresPlatform(const QString& file, const QByteArray& platform) {
    const QJsonObject data = QPluginLoader(file).metaData(); // read without loading the plugin
    if (data.value(QLatin1String("IID")).toString() != kPlatformPluginInterface)
        return false;
    const QJsonArray keys =
        data.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue key : keys)
        if (key.toString().compare(QLatin1String(platform), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

#if defined(Q_OS_LINUX)
// Qt's own option, which wins over the environment: "-platform name" (or
// "--platform"). Empty when not given.
QByteArray optionValue(int argc, char* argv[], const char* option) {
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith("--"))
            arg.remove(0, 1);
        if (arg == option)
            return QByteArray(argv[i + 1]);
    }
    return {};
}

bool x11Answers(const QByteArray& display) {
    if (display.isEmpty())
        return false;
#if defined(LUMO_HAVE_XCB)
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
#else
    return true;
#endif
}

// Where libwayland-client would connect: $WAYLAND_DISPLAY (wayland-0 when
// unset) in $XDG_RUNTIME_DIR, or a path of its own.
bool waylandListens() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true; // handed over already connected
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        name = runtime + '/' + name;
    }
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

#endif

} // namespace

DisplayChoice chooseDisplay(const QByteArray& requested, const DisplayProbes& probes) {
    if (!requested.trimmed().isEmpty()) {
        // Qt goes down the list to the first entry that it can load and
        // start, and aborts when there is none, with a list of every plugin
        // it has. Looking first lets the program's one line say what is
        // missing: a plugin (Wayland's comes in a package of its own) or the
        // display itself.
        bool waylandWithoutPlugin = false;
        bool serverWithoutPlugin = false;
        for (const QByteArray& entry : requested.split(';')) {
            const QByteArray platform = entry.split(':').front().trimmed().toLower();
            if (platform.isEmpty() || !serverThere(platform, probes))
                continue;
            if (probes.platformPluginThere(platform))
                return DisplayChoice::AsRequested;
            (isWayland(platform) ? waylandWithoutPlugin : serverWithoutPlugin) = true;
        }
        if (waylandWithoutPlugin)
            return DisplayChoice::NoWaylandPlugin;
        return serverWithoutPlugin ? DisplayChoice::NoPlatformPlugin : DisplayChoice::NoDisplay;
    }
    // Nothing chosen: X11 when an X server answers, else Wayland. Qt's list
    // "xcb;wayland" would do the same, but it says on every start in a
    // Wayland session that it could not reach an X server, and Qt 6 on its
    // own takes Wayland in a Wayland session.
    if (probes.x11Reachable() && probes.platformPluginThere("xcb"))
        return DisplayChoice::X11;
    if (probes.waylandReachable())
        return probes.platformPluginThere("wayland") ? DisplayChoice::Wayland
                                                     : DisplayChoice::NoWaylandPlugin;
    return DisplayChoice::NoDisplay;
}

DisplayChoice prepareDisplay(int argc, char* argv[]) {
#if defined(Q_OS_LINUX)
    QByteArray requested = optionValue(argc, argv, "-platform");
    if (requested.isEmpty())
        requested = qgetenv("QT_QPA_PLATFORM");
    QByteArray display = optionValue(argc, argv, "-display");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    const QString pluginPath = QString::fromLocal8Bit(optionValue(argc, argv, "-platformpluginpath"));
    const DisplayChoice choice = chooseDisplay(
        requested,
        {[&display] { return x11Answers(display); }, waylandListens,
         [&pluginPath](const QByteArray& platform) { return platformPluginThere(platform, pluginPath); }});
    if (choice == DisplayChoice::X11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (choice == DisplayChoice::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");
    return choice;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return DisplayChoice::AsRequested; // one window system, which Qt finds itself
#endif
}

bool platformPluginThere(const QByteArray& platform, const QString& pluginPathOption) {
    // As Qt's platform plugin factory looks: the platform plugin path
    // itself, then "platforms" in each of the library paths, which begin
    // with it.
    QString direct = pluginPathOption;
    if (direct.isEmpty())
        direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    QStringList libraryPaths;
    if (!direct.isEmpty())
        libraryPaths << direct;
    libraryPaths += qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    libraryPaths << QLibraryInfo::path(QLibraryInfo::PluginsPath);
#if defined(Q_OS_LINUX)
    libraryPaths << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); // the program's folder
#endif
    QStringList folders;
    if (!direct.isEmpty())
        folders << direct;
    for (const QString& path : libraryPaths)
        folders << path + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files))
            if (QLibrary::isLibrary(file) && declaresPlatform(dir.filePath(file), platform))
                return true;
    }
    return false;
}

namespace {

// What Qt says while the platform starts: its messages about platform
// plugins wait, anything else goes on at once.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler before = nullptr; // Qt's own handler when no other was there

void holdPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt found no platform that it could load and start (or the
        // platform's own start failed): one line instead of an abort.
        std::fputs("lumo: the window system could not be started\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0) {
        const std::lock_guard lock(heldMutex);
        held.push_back({type, QByteArray(context.category), text});
        return;
    }
    before(type, context, text);
}

} // namespace

PlatformStartGuard::PlatformStartGuard() {
    before = qInstallMessageHandler(holdPlatformMessages);
}

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(before);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        before(message.type, context, message.text);
    }
}

} // namespace lumo

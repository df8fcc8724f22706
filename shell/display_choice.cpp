#include "shell/display_choice.h"

#include <QByteArrayList>
#include <QDir>
#include <QLibraryInfo>
#include <QString>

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

bool reachable(const QByteArray& platform, const DisplayProbes& probes) {
    if (platform == "xcb")
        return probes.x11Reachable();
    if (isWayland(platform))
        return probes.waylandReachable();
    return true;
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

bool waylandPluginPresent() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    folders += qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}
#endif

} // namespace

DisplayChoice chooseDisplay(const QByteArray& requested, const DisplayProbes& probes) {
    if (!requested.trimmed().isEmpty()) {
        for (const QByteArray& entry : requested.split(';')) {
            const QByteArray platform = entry.split(':').front().trimmed();
            if (!platform.isEmpty() && reachable(platform, probes))
                return DisplayChoice::AsRequested;
        }
        return DisplayChoice::NoDisplay;
    }
    if (probes.x11Reachable())
        return DisplayChoice::X11;
    if (probes.waylandReachable())
        return probes.waylandPluginInstalled() ? DisplayChoice::Wayland : DisplayChoice::NoWaylandPlugin;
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
    const DisplayChoice choice = chooseDisplay(
        requested, {[&display] { return x11Answers(display); }, waylandListens, waylandPluginPresent});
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

} // namespace lumo

#include "shell/display_choice.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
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

// The platform list Qt will go down: -platform, else QT_QPA_PLATFORM.
QByteArray requestedPlatforms(int argc, char* argv[]) {
    const QByteArray option = optionValue(argc, argv, "-platform");
    return option.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : option;
}

// "xcb:nograb;wayland" -> xcb, wayland
QByteArrayList platformNames(const QByteArray& platforms) {
    QByteArrayList names;
    for (const QByteArray& entry : platforms.split(';')) {
        const QByteArray name = entry.split(':').front().trimmed().toLower();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

#if defined(Q_OS_LINUX)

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
    const QByteArrayList chosen = platformNames(requested);
    if (!chosen.isEmpty()) {
        // Qt goes down the list to the first entry that it can load and
        // start. Whether it has their plugins is for Qt to find out; a list
        // none of whose displays is there is said at once.
        for (const QByteArray& platform : chosen)
            if (serverThere(platform, probes))
                return DisplayChoice::AsRequested;
        return DisplayChoice::NoDisplay;
    }
    // Nothing chosen: X11 when an X server answers, else Wayland. Qt's list
    // "xcb;wayland" would do the same, but it says on every start in a
    // Wayland session that it could not reach an X server, and Qt 6 on its
    // own takes Wayland in a Wayland session.
    if (probes.x11Reachable())
        return DisplayChoice::X11;
    if (probes.waylandReachable())
        return DisplayChoice::Wayland;
    return DisplayChoice::NoDisplay;
}

DisplayChoice prepareDisplay(int argc, char* argv[]) {
#if defined(Q_OS_LINUX)
    QByteArray display = optionValue(argc, argv, "-display");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    const DisplayChoice choice = chooseDisplay(requestedPlatforms(argc, argv),
                                               {[&display] { return x11Answers(display); }, waylandListens});
    if (choice == DisplayChoice::X11)
        qputenv("QT_QPA_PLATFORM", "xcb;wayland"); // Wayland only where this Qt has no X11 plugin
    else if (choice == DisplayChoice::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");
    return choice;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return DisplayChoice::AsRequested; // one window system, which Qt finds itself
#endif
}

QByteArray platformFailureLine(const QByteArrayList& tried, const QByteArrayList& missing) {
    const bool noPlugin = !missing.isEmpty() &&
                          std::all_of(tried.begin(), tried.end(),
                                      [&](const QByteArray& platform) { return missing.contains(platform); });
    if (!noPlugin)
        return "lumo: the window system could not be started";
    if (std::all_of(missing.begin(), missing.end(), isWayland))
        return "lumo: Qt's Wayland platform plugin (qt6-wayland) is not installed";
    return "lumo: Qt has no plugin for the window system (" + missing.join(", ") + ")";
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
QByteArrayList platformsTried;     // as the guard began
QtMessageHandler before = nullptr; // Qt's own handler when no other was there

// What Qt says of each platform it has no plugin for (qguiapplication.cpp):
// Could not find the Qt platform plugin "name" in "folder"
const QRegularExpression& noPluginMessage() {
    static const QRegularExpression pattern(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    return pattern;
}

void holdPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt found no platform that it could load and start (or the
        // platform's own start failed): one line instead of an abort.
        QByteArrayList missing;
        {
            const std::lock_guard lock(heldMutex);
            for (const HeldMessage& message : held)
                if (const QRegularExpressionMatch match = noPluginMessage().match(message.text);
                    match.hasMatch())
                    missing << match.captured(1).toLower().toLocal8Bit();
        }
        const QByteArray line = platformFailureLine(platformsTried, missing) + '\n';
        std::fputs(line.constData(), stderr);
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

PlatformStartGuard::PlatformStartGuard(int argc, char* argv[]) {
    platformsTried = platformNames(requestedPlatforms(argc, argv));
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

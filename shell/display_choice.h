#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

namespace lumo {

// Which window system the program runs on, settled before Qt's application
// object exists, from which display servers answer. On a Wayland desktop Qt
// would take Wayland, where no window can be placed or kept off the taskbar;
// and where none of its platforms can be loaded and started, it ends with an
// abort and a core dump (PlatformStartGuard below turns that into one line).
// Which plugins there are is Qt's own business: it finds them where it was
// told to look (its own folder, the environment, a qt.conf beside the
// program, plugins built in).

// What can be reached right now.
struct DisplayProbes {
    std::function<bool()> x11Reachable;     // an X server answers (Xwayland included)
    std::function<bool()> waylandReachable; // a Wayland compositor listens
};

enum class DisplayChoice {
    AsRequested, // the user chose a platform, and the display of some entry of it is there
    X11,         // nothing chosen: X11, also inside a Wayland session
    Wayland,     // nothing chosen and no X server: natively on Wayland
    NoDisplay,   // nothing that was chosen, or could be, is there
};

// requested is the user's platform (QT_QPA_PLATFORM or -platform), maybe a
// list such as "xcb;wayland" whose entries carry ":options"; empty when the
// user chose nothing. Platforms without a display server (offscreen, vnc, ...)
// are left to Qt.
DisplayChoice chooseDisplay(const QByteArray& requested, const DisplayProbes& probes);

// Probes this machine, and tells Qt the choice (QT_QPA_PLATFORM) when the
// user made none. argv is read for Qt's -platform and -display options.
DisplayChoice prepareDisplay(int argc, char* argv[]);

// The one line that says why Qt could not start any of the platforms it
// tried, from what Qt said of each: `missing` holds those it found no plugin
// for. A Wayland plugin is named, since it comes in a package of its own.
QByteArray platformFailureLine(const QByteArrayList& tried, const QByteArrayList& missing);

// While it lives (around the making of the application object), a platform
// that Qt cannot load or start ends the program with one line (see
// platformFailureLine) and status 1, instead of Qt's abort. What Qt says
// about its platform plugins meanwhile is held back, and passed on once the
// platform has started.
class PlatformStartGuard {
public:
    // argv is read for Qt's -platform option, as prepareDisplay reads it.
    PlatformStartGuard(int argc, char* argv[]);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace lumo

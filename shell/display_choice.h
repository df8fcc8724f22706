#pragma once

#include <QByteArray>

#include <functional>

namespace lumo {

// Which window system the program runs on, settled before Qt's application
// object exists: Qt aborts with a core dump when the window system it is
// told to use is not there, and on a Wayland desktop it would take Wayland,
// where no window can be placed or kept off the taskbar.

// What can be reached right now.
struct DisplayProbes {
    std::function<bool()> x11Reachable;           // an X server answers (Xwayland included)
    std::function<bool()> waylandReachable;       // a Wayland compositor listens
    std::function<bool()> waylandPluginInstalled; // Qt can speak Wayland
};

enum class DisplayChoice {
    AsRequested,     // the user chose a platform, and some entry of it can be reached
    X11,             // nothing chosen: X11, also inside a Wayland session
    Wayland,         // nothing chosen and no X server: natively on Wayland
    NoDisplay,       // nothing that was chosen, or could be, is there
    NoWaylandPlugin, // only a Wayland compositor, and Qt cannot speak to it
};

// requested is the user's platform (QT_QPA_PLATFORM or -platform), maybe a
// list such as "xcb;wayland" whose entries carry ":options"; empty when the
// user chose nothing. Platforms without a display server (offscreen, vnc, ...)
// are taken on trust.
DisplayChoice chooseDisplay(const QByteArray& requested, const DisplayProbes& probes);

// Probes this machine, and tells Qt the choice (QT_QPA_PLATFORM) when the
// user made none. argv is read for Qt's -platform and -display options.
DisplayChoice prepareDisplay(int argc, char* argv[]);

} // namespace lumo

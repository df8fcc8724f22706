#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumo {

// Which window system the program runs on, settled before Qt's application
// object exists. Qt tries each entry of its platform list in turn, and ends
// with an abort and a core dump when none can be loaded and started; on a
// Wayland desktop it would also take Wayland, where no window can be placed
// or kept off the taskbar.

// What can be reached right now.
struct DisplayProbes {
    std::function<bool()> x11Reachable;                         // an X server answers (Xwayland included)
    std::function<bool()> waylandReachable;                     // a Wayland compositor listens
    std::function<bool(const QByteArray&)> platformPluginThere; // Qt has a plugin for the platform
};

enum class DisplayChoice {
    AsRequested,      // the user chose a platform, and some entry of it has a plugin and a display
    X11,              // nothing chosen: X11, also inside a Wayland session
    Wayland,          // nothing chosen and no X server: natively on Wayland
    NoDisplay,        // nothing that was chosen, or could be, is there
    NoWaylandPlugin,  // only a Wayland compositor, and Qt cannot speak to it
    NoPlatformPlugin, // the user's platform has no plugin (a Wayland one aside, see above)
};

// requested is the user's platform (QT_QPA_PLATFORM or -platform), maybe a
// list such as "xcb;wayland" whose entries carry ":options"; empty when the
// user chose nothing. Platforms without a display server (offscreen, vnc, ...)
// need only their plugin.
DisplayChoice chooseDisplay(const QByteArray& requested, const DisplayProbes& probes);

// Probes this machine, and tells Qt the choice (QT_QPA_PLATFORM) when the
// user made none. argv is read for Qt's -platform, -platformpluginpath and
// -display options.
DisplayChoice prepareDisplay(int argc, char* argv[]);

// Whether a plugin for the platform (a key such as "xcb") lies where Qt
// looks for it: QT_QPA_PLATFORM_PLUGIN_PATH (or the -platformpluginpath
// folder given) first, then the "platforms" folder of each QT_PLUGIN_PATH
// entry, of Qt's own plugin folder and of the program's folder. A plugin is
// known by the keys in its metadata, as Qt knows it, not by its file name.
bool platformPluginThere(const QByteArray& platform, const QString& pluginPathOption = {});

// While it lives (around the making of the application object), a platform
// that Qt cannot start ends the program with the one line "lumo: the window
// system could not be started" and status 1, instead of Qt's abort. What Qt
// says about its platform plugins meanwhile is held back, and passed on once
// the platform has started.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace lumo

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace lumo::testing {

// A second client of an X server: what a person sees of the program's
// windows, read from the server and the window manager, and the person's
// hands (clicks and keys through xdotool).
class XClient {
public:
    using Window = std::uint32_t;

    explicit XClient(const QString& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const;

    // The window manager's managed windows, bottom to top.
    std::vector<Window> stacking() const;
    // Those of them that are on the screen, bottom to top.
    std::vector<Window> shown() const;
    Window active() const;
    // Waits until a window that is not in before is shown and active, and
    // gives it; none when no such window comes by the deadline.
    Window waitForNewWindow(const std::vector<Window>& before, int deadlineMs) const;

    QByteArray title(Window window) const;                 // _NET_WM_NAME, or WM_NAME
    QList<QByteArray> states(Window window) const;         // _NET_WM_STATE atom names
    QList<QByteArray> types(Window window) const;          // _NET_WM_WINDOW_TYPE atom names
    QList<QByteArray> allowedActions(Window window) const; // _NET_WM_ALLOWED_ACTIONS atom names
    QList<int> frameExtents(Window window) const;          // left, right, top, bottom
    QList<QSize> iconSizes(Window window) const;           // the images of _NET_WM_ICON
    QRect clientGeometry(Window window) const;             // in root coordinates
    // The position the client asked the window manager for (WM_NORMAL_HINTS
    // with USPosition or PPosition); none when it left the place to it.
    std::optional<QPoint> requestedPosition(Window window) const;
    bool viewable(Window window) const;
    // Viewable children of the root at least this large: the top-level
    // windows (or their frames), for window managers that keep no list.
    std::vector<Window> viewableTopLevels(QSize atLeast) const;

    QImage screenshot() const;

    // The hands: xdotool on the same display.
    void click(QPoint at) const;
    void key(const QString& keys) const; // xdotool key names, e.g. "alt+F4"

private:
    std::uint32_t atom(const char* name) const;
    QByteArray property(Window window, const char* name, std::uint32_t type = 0) const;
    QList<QByteArray> atomNames(Window window, const char* name) const;

    QString display_;
    xcb_connection_t* connection_ = nullptr;
    Window root_ = 0;
};

// Atom names on one line, for a failure's message.
QString describe(const QList<QByteArray>& names);

} // namespace lumo::testing

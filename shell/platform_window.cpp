#include "shell/platform_window.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#if defined(LUMO_HAVE_XCB)
#include <array>
#include <cstdlib>
#include <xcb/xcb.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace lumo {
namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

#if defined(LUMO_HAVE_XCB)
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atoms the program's windows use, asked for all at once: one round trip
// per connection instead of one per atom and window.
enum Atom { Utf8String, NetWmName, NetWmIconName, NetWmState, SkipTaskbar, SkipPager, AtomCount };

const std::array<xcb_atom_t, AtomCount>& atoms(xcb_connection_t* connection) {
    static xcb_connection_t* known = nullptr;
    static std::array<xcb_atom_t, AtomCount> interned{};
    if (connection == known)
        return interned;
    static constexpr const char* names[AtomCount] = {"UTF8_STRING",
                                                     "_NET_WM_NAME",
                                                     "_NET_WM_ICON_NAME",
                                                     "_NET_WM_STATE",
                                                     "_NET_WM_STATE_SKIP_TASKBAR",
                                                     "_NET_WM_STATE_SKIP_PAGER"};
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (int i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(qstrlen(names[i])), names[i]);
    for (int i = 0; i < AtomCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        interned[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    known = connection;
    return interned;
}
#endif

#if defined(Q_OS_WIN)
// A window that is never shown, the transient parent of one window kept off
// the taskbar: Qt's Windows backend makes it the native owner each time it
// shows that window (QWindowsWindow::updateTransientParent, from show_sys),
// and an owned window gets no taskbar button, yet keeps its place in Alt+Tab
// and its normal caption. Owner and window are never minimised together,
// since the owner is never shown.
const QString hiddenOwnerName = QStringLiteral("lumo hidden owner");

class HiddenOwner final : public QWindow {
public:
    HiddenOwner() {
        setObjectName(hiddenOwnerName);
        create(); // a native window to own with, never shown
    }
    ~HiddenOwner() override {
        // Windows destroys owned windows with their owner: the window lets
        // go of this one first, and its widget destroys it later.
        for (QWindow* owned : QGuiApplication::topLevelWindows()) {
            if (owned->transientParent() != this)
                continue;
            owned->setTransientParent(nullptr);
            if (owned->handle())
                SetWindowLongPtrW(reinterpret_cast<HWND>(owned->winId()), GWLP_HWNDPARENT, 0);
        }
    }
};
#endif

#if defined(LUMO_HAVE_XCB)
// The native window of a widget as it is now: QWidget::winId() keeps an
// identifier that Qt's X11 backend has replaced when it made the window again
// for new window flags.
WId nativeId(QWidget& window) {
    window.createWinId();
    return window.windowHandle()->winId();
}
#endif

void writeEmptyTitle(WId id) {
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        const auto& atom = atoms(connection);
        const auto empty = [&](xcb_atom_t name, xcb_atom_t type) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(id), name, type, 8, 0, "");
        };
        empty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        empty(XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING);
        empty(atom[NetWmName], atom[Utf8String]);
        empty(atom[NetWmIconName], atom[Utf8String]);
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(id), L"");
#else
    Q_UNUSED(id);
#endif
}

// Writes the empty title into each native window the widget gets, and again
// as it is mapped. Qt tells the widget of a new native window (WinIdChange)
// and its QWindow of a new surface (QPlatformSurfaceEvent); Qt's X11 backend
// writes the application's name once more after that, and makes the window
// again inside show() for new window flags: both are over by the time the
// window is exposed.
const QString emptyTitleKeeperName = QStringLiteral("lumo empty title");

class EmptyTitleKeeper final : public QObject {
public:
    explicit EmptyTitleKeeper(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(emptyTitleKeeperName);
        window.installEventFilter(this);
        follow(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WinIdChange:
            follow(true);
            break;
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
                follow(true);
            break;
        case QEvent::Expose:
            follow(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(bool newNativeWindow) {
        QWindow* native = window_.windowHandle();
        if (native != watched_) {
            if (native)
                native->installEventFilter(this);
            watched_ = native;
        }
        const bool exposed = native && native->isExposed();
        const bool mapped = exposed && !exposed_;
        exposed_ = exposed;
        if (native && native->handle() && (newNativeWindow || mapped))
            writeEmptyTitle(native->winId());
    }

    QWidget& window_;
    QPointer<QWindow> watched_;
    bool exposed_ = false;
};

} // namespace

void keepTitleEmpty(QWidget& window) {
    // On Wayland the title reaches the compositor only through Qt, which
    // would show the application's name for an empty one: a single space
    // stands for none there.
    if (onWayland()) {
        window.setWindowTitle(QStringLiteral(" "));
        return;
    }
    window.setWindowTitle(QString());
    if (!window.findChild<QObject*>(emptyTitleKeeperName, Qt::FindDirectChildrenOnly))
        new EmptyTitleKeeper(window); // a child of the window
}

void keepOffTaskbar(QWidget& window) {
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        // The state the window manager reads on mapping. Qt adds its own
        // states when it maps the window, so writing just these two keeps
        // them from piling up over re-shows.
        const auto& atom = atoms(connection);
        const xcb_atom_t skip[] = {atom[SkipTaskbar], atom[SkipPager]};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(nativeId(window)),
                            atom[NetWmState], XCB_ATOM_ATOM, 32, 2, skip);
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    QWindow* owner = window.findChild<QWindow*>(hiddenOwnerName, Qt::FindDirectChildrenOnly);
    if (!owner) {
        owner = new HiddenOwner;
        static_cast<QObject*>(owner)->setParent(&window); // gone with the window
    }
    window.createWinId();
    window.windowHandle()->setTransientParent(owner);
#else
    Q_UNUSED(window);
#endif
}

void endProcessNow(int status) {
    std::fflush(nullptr);
#if defined(Q_OS_WIN)
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    std::_Exit(status);
}

} // namespace lumo

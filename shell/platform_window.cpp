#include "shell/platform_window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(LUMO_HAVE_XCB)
#include <array>
#include <cstdlib>
#include <xcb/xcb.h>
#endif
#if defined(Q_OS_WIN)
// windows.h without its min/max macros and its rarely used parts, so that
// it builds without warnings beside Qt.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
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
// A window that is never shown, owning the information windows: an owned
// window gets no taskbar button, yet keeps its place in Alt+Tab and its
// normal caption. Destroyed with the program's last static objects.
HWND hiddenOwner() {
    struct Owner {
        HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        ~Owner() {
            if (hwnd)
                DestroyWindow(hwnd);
        }
    };
    static const Owner owner;
    return owner.hwnd;
}
#endif

} // namespace

void applyEmptyTitle(QWidget& window) {
    // Qt shows the application's name in place of an empty title; on Wayland
    // the title reaches the compositor only through Qt, so a single space
    // stands for none there.
    window.setWindowTitle(onWayland() ? QStringLiteral(" ") : QString());
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        const auto& atom = atoms(connection);
        const auto id = xcb_window_t(window.winId());
        const auto empty = [&](xcb_atom_t name, xcb_atom_t type) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, name, type, 8, 0, "");
        };
        empty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        empty(XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING);
        empty(atom[NetWmName], atom[Utf8String]);
        empty(atom[NetWmIconName], atom[Utf8String]);
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(window.winId()), L"");
#endif
}

void keepOffTaskbar(QWidget& window) {
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        const auto& atom = atoms(connection);
        const auto id = xcb_window_t(window.winId());
        const xcb_atom_t skip[] = {atom[SkipTaskbar], atom[SkipPager]};
        if (window.isVisible()) { // mapped: ask the window manager
            for (xcb_atom_t wanted : skip) {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = id;
                message.type = atom[NetWmState];
                message.data.data32[0] = 1; // _NET_WM_STATE_ADD
                message.data.data32[1] = wanted;
                message.data.data32[3] = 1; // from a normal application
                xcb_send_event(connection, 0, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
            }
        } else {
            // Not mapped: the state the window manager reads on mapping. Qt
            // adds its own states when it maps the window, so writing just
            // these two keeps them from piling up over re-shows.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom[NetWmState], XCB_ATOM_ATOM, 32, 2,
                                skip);
        }
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hiddenOwner()));
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style & ~LONG_PTR(WS_EX_APPWINDOW));
#else
    Q_UNUSED(window);
#endif
}

} // namespace lumo

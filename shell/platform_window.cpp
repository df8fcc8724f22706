#include "shell/platform_window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(LUMO_HAVE_XCB)
#include <cstdlib>
#include <xcb/xcb.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace lumo {

#if defined(LUMO_HAVE_XCB)
namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace
#endif

void applyEmptyTitle(QWidget& window) {
    window.setWindowTitle(QString());
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        const auto id = xcb_window_t(window.winId());
        for (const char* name : {"WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME"}) {
            const bool legacy = qstrcmp(name, "WM_NAME") == 0 || qstrcmp(name, "WM_ICON_NAME") == 0;
            const xcb_atom_t type = legacy ? xcb_atom_t(XCB_ATOM_STRING) : atom(connection, "UTF8_STRING");
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, name), type, 8, 0,
                                "");
        }
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(window.winId()), L"");
#endif
}

void keepOffTaskbar(QWidget& window) {
#if defined(LUMO_HAVE_XCB)
    if (xcb_connection_t* connection = x11Connection()) {
        const auto id = xcb_window_t(window.winId());
        const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
        const xcb_atom_t skip[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                   atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
        if (window.isVisible()) { // mapped: ask the window manager
            for (xcb_atom_t wanted : skip) {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = id;
                message.type = state;
                message.data.data32[0] = 1; // _NET_WM_STATE_ADD
                message.data.data32[1] = wanted;
                message.data.data32[3] = 1; // from a normal application
                xcb_send_event(connection, 0, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
            }
        } else { // not mapped yet: the state the window manager reads on mapping
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, skip);
        }
        xcb_flush(connection);
    }
#elif defined(Q_OS_WIN)
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (style | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
#else
    Q_UNUSED(window);
#endif
}

bool displayReachable() {
#if defined(Q_OS_LINUX)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 =
        platform.startsWith("xcb") || (platform.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!x11)
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
#if defined(LUMO_HAVE_XCB)
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
#endif
#endif
    return true;
}

} // namespace lumo

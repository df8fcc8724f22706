#pragma once

class QWidget;

namespace lumo {

// The few window-system details that Qt does not offer: kept in one place.

// Qt puts the application's name into an empty title, each time it makes the
// native window (also again, for new window flags or a move to another X
// screen); the program's windows want a title bar without any text. Call
// once: the window keeps its empty title from then on.
void keepTitleEmpty(QWidget& window);

// Keeps a normal top-level window off the taskbar, yet in Alt+Tab and
// independent of the program's other windows. Call each time before the
// window is shown. On X11 it asks the window manager for the skip-taskbar
// state, which it reads when the window is mapped. On Windows a hidden window
// becomes the transient parent of the window's QWindow: Qt makes it the
// native owner when it shows the window, and an owned window has no taskbar
// button. The hidden window is a child of the window, gone with it.
void keepOffTaskbar(QWidget& window);

} // namespace lumo

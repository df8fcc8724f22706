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

// Ends the process at once with this status, once what the C library holds
// for the console is written out. On Windows the libraries' own ends are
// skipped: there the process could outlive its windows, its exit waiting for
// threads of the media backend that a closed player had left behind.
[[noreturn]] void endProcessNow(int status);

} // namespace lumo

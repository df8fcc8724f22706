#pragma once

class QWidget;

namespace lumo {

// The few window-system details that Qt does not offer: kept in one place.

// Qt puts the application's name into an empty title; the program's windows
// want a title bar without any text. Call once the native window exists.
void applyEmptyTitle(QWidget& window);

// Keeps a normal top-level window off the taskbar, with no owner, so that it
// stays independent of the program's other windows (on Windows it becomes a
// tool window). Call each time before the window is shown.
void keepOffTaskbar(QWidget& window);

} // namespace lumo

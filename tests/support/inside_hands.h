#pragma once

#include <QString>

class QWidget;

namespace lumo::testing {

// The hands of a build of the program that walks through it from inside,
// where nothing can click from outside or where the walk must not wait on
// anything outside: windows found by kind (their object name), as a user's
// tools find them.

// The shown top-level window of that kind; none when no such window is shown.
QWidget* shownWindow(const QString& kind);
// Clicks a button of the shown window of that kind; false when that window
// or button is not there (yet).
bool click(const QString& kind, const char* control);
// Triggers an entry of the main window's menu; false when it is not there (yet).
bool trigger(const char* entry);

} // namespace lumo::testing

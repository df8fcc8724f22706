#pragma once

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace lumo {

// "NDURUI", titled "Lumo": OK and Cancel, in this order whatever the
// platform's habit, OK the default, Escape and the close button answer
// Cancel, no icon, modal to the whole program.
std::unique_ptr<QMessageBox> makeExitConfirmationBox(QWidget* parent = nullptr);

// Shows the box over parent (the main window: a box without a parent may open
// behind the program, or take a taskbar entry of its own on Windows) and
// waits: true when the answer is OK.
bool askExitConfirmation(QWidget* parent = nullptr);

// Asks whether to end; tests answer it themselves.
using ExitQuestion = std::function<bool()>;

} // namespace lumo

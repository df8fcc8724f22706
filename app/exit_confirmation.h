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

// Shows the box and waits: true when the answer is OK.
bool askExitConfirmation();

// Asks whether to end; tests answer it themselves.
using ExitQuestion = std::function<bool()>;

} // namespace lumo

/*
 * Finds visible top-level widgets by object name and presses their buttons or menu actions
 * directly; a false result lets the caller try again later.
 */
#include "support/inside_hands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QWidget>

namespace lumo::testing {

// The first visible match is taken; hidden windows with the same name are skipped.
QWidget* shownWindow(const QString& kind) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == kind && window->isVisible())
            return window;
    return nullptr;
}

bool click(const QString& kind, const char* control) {
    QWidget* window = shownWindow(kind);
    auto* button = window ? window->findChild<QAbstractButton*>(QLatin1String(control)) : nullptr;
    if (!button)
        return false;
    button->click();
    return true;
}

bool trigger(const char* entry) {
    // Only the main window, "Form1", is searched, for an action by object name.
    QWidget* main = shownWindow(QStringLiteral("Form1"));
    auto* action = main ? main->findChild<QAction*>(QLatin1String(entry)) : nullptr;
    if (!action)
        return false;
    action->trigger();
    return true;
}

} // namespace lumo::testing

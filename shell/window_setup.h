#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace lumo {

// What every window of the program starts with: the name of its kind (which
// the registry and the pictures go by), that kind's icon, and a white client
// area.
void setUpWindow(QWidget& window, const QString& kind, QWidget& client);

// A client area of the given size, centred on the screen. Throws when there
// is no screen at all.
QRect centredOnScreen(QSize clientSize);

// The window's title; an empty one leaves the title bar without any text.
void setTitle(QWidget& window, const QString& title);

} // namespace lumo

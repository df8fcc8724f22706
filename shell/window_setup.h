#pragma once

#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace lumo {

// What every window of the program starts with: the name of its kind (which
// the registry and the pictures go by), that kind's icon, and a white client
// area. While the window is hidden it holds no backing store.
void setUpWindow(QWidget& window, const QString& kind, QWidget& client);

// Opens the window on the screen, with its client area of the given size
// centred there. Throws when there is no screen at all (screen is null).
void centreOnScreen(QWidget& window, QSize clientSize, QScreen* screen);

// Opens the window on the screen, with its client area at a position given
// from the screen's top left. Throws when there is no screen at all.
void placeOnScreen(QWidget& window, QPoint clientPosition, QScreen* screen);

// The window's title; an empty one leaves the title bar without any text.
void setTitle(QWidget& window, const QString& title);

} // namespace lumo

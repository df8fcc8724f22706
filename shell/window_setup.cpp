#include "shell/window_setup.h"

#include "assets/picture_store.h"
#include "shell/picture_widgets.h"
#include "shell/platform_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <stdexcept>

namespace lumo {
namespace {

// Several screens may make one desktop (coordinates tell them apart) or
// separate ones (each starting at 0,0): the window is given both.
QScreen& openOn(QWidget& window, QScreen* screen) {
    if (!screen)
        throw std::runtime_error("There is no screen to show the window on.");
    window.setScreen(screen);
    return *screen;
}

} // namespace

void setUpWindow(QWidget& window, const QString& kind, QWidget& client) {
    window.setObjectName(kind);
    window.setWindowIcon(PictureStore::icon(kind + QStringLiteral(".Icon")));
    paintWhite(client);
}

void centreOnScreen(QWidget& window, QSize clientSize, QScreen* screen) {
    const QRect area = openOn(window, screen).availableGeometry();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, clientSize, area));
}

void placeOnScreen(QWidget& window, QPoint clientPosition, QScreen* screen) {
    const QPoint origin = openOn(window, screen).geometry().topLeft();
    window.setGeometry(QRect(origin + clientPosition, window.size()));
}

void setTitle(QWidget& window, const QString& title) {
    if (title.isEmpty())
        keepTitleEmpty(window);
    else
        window.setWindowTitle(title);
}

} // namespace lumo

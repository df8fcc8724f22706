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

void setUpWindow(QWidget& window, const QString& kind, QWidget& client) {
    window.setObjectName(kind);
    window.setWindowIcon(PictureStore::icon(kind + QStringLiteral(".Icon")));
    paintWhite(client);
}

QRect centredOnScreen(QSize clientSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("There is no screen to show the window on.");
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, clientSize, screen->availableGeometry());
}

void setTitle(QWidget& window, const QString& title) {
    if (title.isEmpty())
        applyEmptyTitle(window);
    else
        window.setWindowTitle(title);
}

} // namespace lumo

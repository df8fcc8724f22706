/*
 * Two grabs for pixel comparisons, both converted to RGB32: what the window system holds for a
 * window, and what the widget paints now.
 */
#include "support/window_grabs.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace lumo::testing {

QImage onScreen(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage rendered(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace lumo::testing

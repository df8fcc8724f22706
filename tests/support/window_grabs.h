#pragma once

#include <QImage>

class QWidget;

namespace lumo::testing {

// What the window system holds of a window's pixels, in device pixels: the
// X server's copy, or on the offscreen platform the backing store as last
// flushed (the top-left part of the size in device-independent pixels, a
// quarter of it at 200 %).
QImage onScreen(QWidget& window);
// The widget as it draws itself now.
QImage rendered(QWidget& widget);

} // namespace lumo::testing

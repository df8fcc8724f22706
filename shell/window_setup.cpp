#include "shell/window_setup.h"

#include "assets/picture_store.h"
#include "shell/picture_widgets.h"
#include "shell/platform_window.h"

#include <QBackingStore>
#include <QEvent>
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

// A hidden window keeps its widgets and pictures, but not the pixels of its
// last look: its backing store (shared memory with the X server, as large as
// the window) is given back when the window is hidden, and Qt paints the
// window whole again when it is next shown, which it does on every show
// anyway. A minimised window is still visible and keeps its store.
class BackingStoreGiver final : public QObject {
public:
    explicit BackingStoreGiver(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Hide && !window_.isVisible())
            if (QBackingStore* store = window_.backingStore())
                store->resize(QSize(1, 1)); // a pixel: no platform is asked for an empty surface
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void setUpWindow(QWidget& window, const QString& kind, QWidget& client) {
    window.setObjectName(kind);
    window.setWindowIcon(PictureStore::icon(kind + QStringLiteral(".Icon")));
    paintWhite(client);
    new BackingStoreGiver(window);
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

/*
 * Builds the picture views and picture buttons that windows are made of, placing each in twips
 * through twipsRect and twipsPoint. addPictureView asks PictureStore for a shared pixmap and ties
 * one reference to it to the view's lifetime. The remaining helpers set a control's accessible
 * text and a window's white background.
 */
#include "shell/picture_widgets.h"

#include "assets/picture_store.h"
#include "shell/twips.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace lumo {
namespace {

// Holds a view's share of its picture, so that another view of the same
// picture, in this window or another, finds it decoded; goes with the view.
class PictureShare final : public QObject {
public:
    // The share is a child of the view, so Qt deletes it, and releases its reference, when the
    // view is deleted.
    PictureShare(QObject* view, std::shared_ptr<const QPixmap> picture)
        : QObject(view), picture_(std::move(picture)) {}

private:
    std::shared_ptr<const QPixmap> picture_;
};

} // namespace

QLabel* addPictureView(QWidget* parent, const QString& objectName, const QString& pictureId, int left,
                       int top, int width, int height, bool stretch) {
    const std::shared_ptr<const QPixmap> shared =
        PictureStore::sharedPixmap(pictureId, stretch ? PictureUse::Stretched : PictureUse::AtNaturalSize);
    // The reference stays valid because `shared` holds the pixmap until the function returns, and
    // the PictureShare holds it after that.
    const QPixmap& picture = *shared;
    auto* view = new QLabel(parent);
    new PictureShare(view, shared);
    view->setObjectName(objectName);
    view->setFrameShape(QFrame::NoFrame);
    view->setContentsMargins(0, 0, 0, 0);
    view->setPixmap(picture);
    view->setScaledContents(stretch); // QLabel scales smoothly
    // When not stretched, width and height are ignored: the box takes the picture's
    // device-independent size, so a 200x100 pixmap at device pixel ratio 2 gives a 100x50 view.
    view->setGeometry(stretch ? twipsRect(left, top, width, height)
                              : QRect(twipsPoint(left, top), picture.deviceIndependentSize().toSize()));
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

QPushButton* addPictureButton(QWidget* parent, const QString& objectName, const QString& iconId, int left,
                              int top, int width, int height) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(PictureStore::icon(iconId));
    button->setIconSize(kButtonIconSize);
    button->setGeometry(twipsRect(left, top, width, height));
    // With autoDefault off, focusing the button inside a dialog does not make it the button that
    // Enter presses.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void describeForAssistiveTools(QWidget& widget, const QString& name, const QString& description) {
    widget.setAccessibleName(name);
    widget.setAccessibleDescription(description);
}

void paintWhite(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget.setPalette(palette);
    // Without autoFillBackground, a child widget does not paint its palette's Window colour.
    widget.setAutoFillBackground(true);
}

} // namespace lumo

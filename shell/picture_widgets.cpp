#include "shell/picture_widgets.h"

#include "assets/picture_store.h"
#include "shell/twips.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace lumo {

QLabel* addPictureView(QWidget* parent, const QString& objectName, const QString& pictureId, int left,
                       int top, int width, int height, bool stretch) {
    const QPixmap picture = PictureStore::pixmap(pictureId);
    auto* view = new QLabel(parent);
    view->setObjectName(objectName);
    view->setFrameShape(QFrame::NoFrame);
    view->setContentsMargins(0, 0, 0, 0);
    view->setPixmap(picture);
    view->setScaledContents(stretch); // QLabel scales smoothly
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
    widget.setAutoFillBackground(true);
}

} // namespace lumo

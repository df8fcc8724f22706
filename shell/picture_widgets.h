#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace lumo {

// The picture controls that every window is made of, placed in twips.

// The icons of the picture buttons, the pads' and "Zabti" alike, are drawn at
// their natural size.
inline constexpr QSize kButtonIconSize{32, 32};

// A picture view. Stretched, the picture fills the box exactly without
// keeping its proportions; otherwise the view is as large as its picture.
// Parts outside the parent are simply cut off.
QLabel* addPictureView(QWidget* parent, const QString& objectName, const QString& pictureId, int left,
                       int top, int width, int height, bool stretch);

// A picture button: its icon at kButtonIconSize, never scaled, centred on
// the face; no text, no tooltip.
QPushButton* addPictureButton(QWidget* parent, const QString& objectName, const QString& iconId, int left,
                              int top, int width, int height);

// What screen readers and other assistive tools say of a control: a short
// name and a sentence on what it does or shows. Nothing appears on the screen.
void describeForAssistiveTools(QWidget& widget, const QString& name, const QString& description);

// White background for a window's client area.
void paintWhite(QWidget& widget);

} // namespace lumo

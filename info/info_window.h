#pragma once

#include "app/twips.h"

#include <QWidget>

#include <span>

class QToolButton;

namespace lumo {

class WindowRegistry;

// One information window's data: what frmAbout and frmAbout1 differ in.
struct InfoWindowData {
    QString windowName;
    QString title; // empty: a title bar without text
    int clientWidth;
    int clientHeight;
    TwipsBox closeButton;  // "Zabti"
    TwipsBox illustration; // Image1, stretched
    TwipsBox textPicture;  // Image2, natural size (the box equals the picture)
};

class InfoCatalogue {
public:
    static std::span<const InfoWindowData> windows();
};

// The template of the information windows: a text picture, an illustration
// above it and the "Zabti" button that puts the window away.
class InfoWindow final : public QWidget {
    Q_OBJECT
public:
    InfoWindow(const InfoWindowData& data, WindowRegistry& registry);

    QToolButton* closeButton() const;
    void setVisible(bool visible) override;

    static constexpr QPoint firstClientPosition() { return {156, 129}; } // 2340, 1935 twips
    static QFont captionFont();
};

} // namespace lumo

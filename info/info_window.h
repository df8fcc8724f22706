#pragma once

#include "info/info_catalogue.h"

#include <QWidget>

namespace lumo {

class WindowRegistry;

// The template of the information windows: a text picture, an illustration
// above it and the "Zabti" button that puts the window away.
class InfoWindow final : public QWidget {
    Q_OBJECT
public:
    InfoWindow(const InfoWindowData& data, WindowRegistry& registry);

    void setVisible(bool visible) override;

    static constexpr QPoint firstClientPosition() { return {156, 129}; } // 2340, 1935 twips
    static QFont captionFont();
};

} // namespace lumo

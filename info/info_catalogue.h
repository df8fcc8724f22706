#pragma once

#include "shell/twips.h"

#include <QString>

#include <span>

namespace lumo {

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

// The fixed data of the two information windows.
class InfoCatalogue {
public:
    static std::span<const InfoWindowData> windows();
};

} // namespace lumo

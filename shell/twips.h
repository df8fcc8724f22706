#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumo {

// Window geometry is given in twips: 15 twips are one device-independent
// pixel (1440 per inch at 96 dpi). Qt's high-DPI scaling does the rest.
constexpr int kTwipsPerPixel = 15;

struct TwipsPoint {
    int left;
    int top;
};

struct TwipsBox {
    int left;
    int top;
    int width;
    int height;
};

constexpr int twipsToPixels(int twips) {
    // to the nearest pixel, halves away from zero (700 twips are 47 pixels)
    return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr QPoint twipsPoint(int left, int top) {
    return {twipsToPixels(left), twipsToPixels(top)};
}

constexpr QSize twipsSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {twipsPoint(left, top), twipsSize(width, height)};
}

} // namespace lumo

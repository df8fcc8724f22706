#pragma once

#include "assets/picture_catalogue.h"

#include <QByteArray>
#include <QString>

namespace lumo::tools {

// What a JPEG file's markers say about it.
struct JpegFacts {
    bool jfif = false;
    bool progressive = false; // SOF2 rather than SOF0
    int precision = 0;
    int components = 0;
    int lumaSampling = 0;   // horizontal factor * 10 + vertical factor of the first component
    int chromaSampling = 0; // the same for the other two
    int width = 0;
    int height = 0;
};

// What an icon file's directory and bitmap header say about it.
struct IconFacts {
    int images = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int paletteColours = 0;
    bool hasMask = false; // the DIB is twice as high as the image: colour plus AND mask
};

JpegFacts inspectJpeg(const QByteArray& data);
IconFacts inspectIcon(const QByteArray& data);

// Empty when the file has the kind, format and pixel size that the catalogue
// gives; otherwise a sentence that says what is wrong.
QString checkPicture(const PictureFile& expected, const QByteArray& data);

} // namespace lumo::tools

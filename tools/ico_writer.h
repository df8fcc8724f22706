#pragma once

#include <QByteArray>
#include <QImage>

namespace lumo::tools {

// Writes a Windows icon file holding exactly one uncompressed DIB image with
// its 1-bit transparency mask: 32 bits per pixel with alpha, or 8 or 4 bits
// with a fixed palette. Qt's own ICO writer only writes 32-bit icons.
QByteArray writeIco(const QImage& picture, int bitsPerPixel);

} // namespace lumo::tools

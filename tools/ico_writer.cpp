/*
 * Turns one QImage into the bytes of a single-image .ico, written little-endian in this order: the
 * 6-byte directory, its one 16-byte entry, a 40-byte BITMAPINFOHEADER, an optional palette, the
 * colour rows, then the 1-bit mask rows. At 8 and 4 bits, each opaque pixel is mapped by nearest
 * to the closest entry of the fixed palette from paletteFor. rowBytes sets both the size fields
 * and the length of each written row, so the header sizes match the data. Any other depth throws
 * before anything is written.
 */
#include "tools/ico_writer.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>

#include <limits>
#include <stdexcept>

namespace lumo::tools {
namespace {

// At 4 bits this returns 16 entries. Otherwise it returns 6*6*6 = 216 cube colours plus 40 greys,
// exactly 256, which fills an 8-bit palette. Steps of 51 make level 5 reach 255.
QList<QRgb> paletteFor(int bitsPerPixel) {
    if (bitsPerPixel == 4) // the classic 16 colours
        return {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
    QList<QRgb> palette; // a 6x6x6 colour cube and 40 greys
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette << qRgb(r * 51, g * 51, b * 51);
    for (int i = 0; i < 40; ++i)
        palette << qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39);
    return palette;
}

// Linear search for the smallest squared RGB distance, ignoring alpha. The strict < keeps the
// lowest index on ties, so a colour listed twice resolves to its first entry.
int nearest(const QList<QRgb>& palette, QRgb colour) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int rowBytes(int width, int bitsPerPixel) {
    // Pads rows to whole 32-bit words. For example, width 20 at 4 bits gives (80+31)/32 = 3 words
    // = 12 bytes, and the 1-bit mask of width 20 gives 4 bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

} // namespace

QByteArray writeIco(const QImage& picture, int bitsPerPixel) {
    if (bitsPerPixel != 32 && bitsPerPixel != 8 && bitsPerPixel != 4)
        throw std::invalid_argument("icons are written at 32, 8 or 4 bits per pixel");
    // Straight ARGB32 lets pixel() return the unpremultiplied alpha that is written out at 32 bits
    // and tested by transparent().
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const QList<QRgb> palette = bitsPerPixel == 32 ? QList<QRgb>{} : paletteFor(bitsPerPixel);
    const int colourBytes = rowBytes(width, bitsPerPixel) * height;
    const int maskBytes = rowBytes(width, 1) * height;
    // For example, 32x32 at 8 bits gives 40 + 256*4 + 1024 + 128 = 2216 bytes.
    const int imageBytes = 40 + int(palette.size()) * 4 + colourBytes + maskBytes;

    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // ICONDIR and its one ICONDIRENTRY
    out << quint16(0) << quint16(1) << quint16(1);
    // Sizes of 256 or more are stored as 0 in the one-byte fields. The colour count is 16 only at
    // 4 bits. The data offset 6+16 = 22 follows this single entry.
    out << quint8(width >= 256 ? 0 : width) << quint8(height >= 256 ? 0 : height)
        << quint8(bitsPerPixel == 4 ? 16 : 0) << quint8(0) << quint16(1) << quint16(bitsPerPixel)
        << quint32(imageBytes) << quint32(6 + 16);
    // BITMAPINFOHEADER: the height counts the colour bitmap and the mask
    out << quint32(40) << qint32(width) << qint32(height * 2) << quint16(1) << quint16(bitsPerPixel)
        << quint32(0) << quint32(colourBytes + maskBytes) << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);
    for (QRgb colour : palette)
        out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);

    auto transparent = [&](int x, int y) { return qAlpha(image.pixel(x, y)) < 128; };
    for (int y = height - 1; y >= 0; --y) { // DIB rows run bottom-up
        QByteArray row(rowBytes(width, bitsPerPixel), '\0');
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (bitsPerPixel == 32) {
                row[x * 4] = char(qBlue(pixel));
                row[x * 4 + 1] = char(qGreen(pixel));
                row[x * 4 + 2] = char(qRed(pixel));
                row[x * 4 + 3] = char(qAlpha(pixel));
                continue;
            }
            // Pixels with alpha under 128 take index 0, since the mask hides them anyway. At 4
            // bits, two pixels share a byte, high nibble first: x=3 ORs its index into the low
            // half of byte 1.
            const int index = transparent(x, y) ? 0 : nearest(palette, pixel);
            if (bitsPerPixel == 8)
                row[x] = char(index);
            else
                row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        out.writeRawData(row.constData(), int(row.size()));
    }
    // The AND mask is written bottom-up at every depth, including 32. A set bit, most significant
    // first, marks a pixel with alpha below 128.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes(width, 1), '\0');
        for (int x = 0; x < width; ++x)
            if (transparent(x, y))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.writeRawData(row.constData(), int(row.size()));
    }
    return ico;
}

} // namespace lumo::tools

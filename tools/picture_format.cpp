/*
 * Reads just enough of a JPEG's marker segments, or of an icon's directory and first bitmap
 * header, to report size and layout. checkPicture combines these facts with Qt's own format
 * detection to compare a file against its catalogue entry. Every byte is read through u8, which
 * returns 0 past the end of the data, so truncated input yields zeros rather than out-of-range
 * reads. The big-endian helpers serve JPEG and the little-endian ones serve ICO.
 */
#include "tools/picture_format.h"

#include <QBuffer>
#include <QImageReader>

namespace lumo::tools {
namespace {

int u8(const QByteArray& d, qsizetype at) {
    return at < d.size() ? static_cast<unsigned char>(d[at]) : 0;
}
int be16(const QByteArray& d, qsizetype at) {
    return u8(d, at) << 8 | u8(d, at + 1);
}
int le16(const QByteArray& d, qsizetype at) {
    return u8(d, at) | u8(d, at + 1) << 8;
}
qint64 le32(const QByteArray& d, qsizetype at) {
    // Joins two 16-bit halves, low half first. Using qint64 keeps values with the top bit set
    // positive.
    return qint64(le16(d, at)) | qint64(le16(d, at + 2)) << 16;
}

} // namespace

JpegFacts inspectJpeg(const QByteArray& d) {
    JpegFacts facts;
    if (be16(d, 0) != 0xFFD8)
        return facts;
    qsizetype at = 2;
    // Each segment is 0xFF, a marker byte and a two-byte length that counts itself, so the next
    // segment starts at at + 2 + length. The walk stops at the first baseline or progressive
    // start-of-frame, or at start-of-scan, so other frame types leave the sizes at 0.
    while (at + 4 <= d.size() && u8(d, at) == 0xFF) {
        const int marker = u8(d, at + 1);
        const int length = be16(d, at + 2);
        const qsizetype body = at + 4;
        if (marker == 0xE0 && d.mid(body, 5) == QByteArray("JFIF\0", 5))
            facts.jfif = true;
        if (marker == 0xC0 || marker == 0xC2) {
            facts.progressive = marker == 0xC2;
            facts.precision = u8(d, body);
            facts.height = be16(d, body + 1);
            facts.width = be16(d, body + 3);
            facts.components = u8(d, body + 5);
            // Each component spec is id, sampling byte, table id. A sampling byte of 0x22 becomes
            // 2*10+2 = 22, and 0x11 becomes 11.
            auto sampling = [&](int component) {
                const int factors = u8(d, body + 6 + component * 3 + 1);
                return (factors >> 4) * 10 + (factors & 0x0F);
            };
            facts.lumaSampling = sampling(0);
            if (facts.components == 3 && sampling(1) == sampling(2))
                facts.chromaSampling = sampling(1);
            break;
        }
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return facts;
}

IconFacts inspectIcon(const QByteArray& d) {
    IconFacts facts;
    if (d.size() < 22 || le16(d, 0) != 0 || le16(d, 2) != 1)
        return facts;
    facts.images = le16(d, 4);
    // The image offset sits in the last four bytes of the first directory entry, at 6 + 12.
    const qint64 offset = le32(d, 18);
    if (le32(d, offset) != 40) // only DIB images, no PNG
        return facts;
    facts.width = int(le32(d, offset + 4));
    const int dibHeight = int(le32(d, offset + 8));
    facts.bitsPerPixel = le16(d, offset + 14);
    const int colourRow = ((facts.width * facts.bitsPerPixel + 31) / 32) * 4;
    const int maskRow = ((facts.width + 31) / 32) * 4;
    // The DIB height covers colour plus mask, so it is halved. An odd height is never twice its
    // half, so it leaves hasMask false.
    facts.height = dibHeight / 2;
    facts.paletteColours = facts.bitsPerPixel <= 8 ? 1 << facts.bitsPerPixel : 0;
    // For example, offset 22 with 32x32 at 8 bits needs 22 + 40 + 1024 + (32+4)*32 = 2238 bytes.
    const qint64 needed = offset + 40 + facts.paletteColours * 4 + qint64(colourRow + maskRow) * facts.height;
    facts.hasMask = dibHeight == 2 * facts.height && d.size() >= needed;
    return facts;
}

QString checkPicture(const PictureFile& expected, const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Qt detects the format from the bytes themselves, not from the file name.
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    const QString wanted = QStringLiteral("%1x%2").arg(expected.width).arg(expected.height);
    if (expected.kind == PictureKind::Jpeg) {
        if (format != "jpeg")
            return QStringLiteral("is not a JPEG picture");
        const JpegFacts facts = inspectJpeg(data);
        if (facts.width != expected.width || facts.height != expected.height)
            return QStringLiteral("is %1x%2 pixels, %3 expected")
                .arg(facts.width)
                .arg(facts.height)
                .arg(wanted);
        if (facts.components != 3 || facts.precision != 8)
            return QStringLiteral("is not an 8-bit colour JPEG");
        return {};
    }
    const IconFacts facts = inspectIcon(data);
    // An icon must be recognised by Qt as ico and hold one image. After that, both Qt's reported
    // size and the bitmap header's width must match the catalogue.
    if (format != "ico" || facts.images != 1)
        return QStringLiteral("is not an icon file with exactly one image");
    if (size != QSize(expected.width, expected.height) || facts.width != expected.width)
        return QStringLiteral("is %1x%2 pixels, %3 expected")
            .arg(size.width())
            .arg(size.height())
            .arg(wanted);
    return {};
}

} // namespace lumo::tools

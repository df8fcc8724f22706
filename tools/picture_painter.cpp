/*
 * Paints repeatable placeholder art for each catalogue file. paintPlaceholder makes a transparent
 * ARGB canvas for icons or a white RGB one otherwise, and seeds a random generator from the file
 * name. It then sends book pages to pagePicture and every other file to the painter found by exact
 * file name in painters(). Page pictures are rows of bar "words" under serif headings, drawn by
 * wordBars; the other pictures are built from small shape helpers such as openBook and
 * childFigure. Because the seed depends only on the name and the drawing order is fixed, the same
 * entry gives the same pixels on every run.
 */
#include "tools/picture_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <functional>
#include <map>

namespace lumo::tools {
namespace {

const QColor kInk(0x22, 0x22, 0x22);
const QColor kBarGrey(0x9a, 0x9a, 0x9a);

// XORs each UTF-16 unit into the seed and then multiplies modulo 2^32, which is defined unsigned
// wraparound. Renaming a file changes its random bars.
quint32 seedOf(const QString& name) { // stable across runs, unlike qHash
    quint32 seed = 2166136261u;
    for (QChar c : name)
        seed = (seed ^ c.unicode()) * 16777619u;
    return seed;
}

// Pixel sizes rather than point sizes tie the text size to the image's own pixels.
QFont font(int pixelSize, bool bold = false, bool serif = false) {
    QFont f(serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A run of word-like bars, separated by a comma or a dash, from x to at most
// right; returns where the line ends.
void wordBars(QPainter& p, QRandomGenerator& rng, int x, int y, int right, int height, QChar separator,
              const QColor& colour) {
    p.setFont(font(height + 4, true));
    // Bars are 20 to 69 px wide and are cut off at right. Drawing continues while more than 30 px
    // remain, and a separator is added only while more than 40 px remain. Any separator other than
    // ',' is drawn as a dash, so the ' ' passed by text-short also gives dashes. The comma is a
    // 3x6 tick that drops below the bar.
    while (x < right - 30) {
        const int width = std::min(20 + int(rng.bounded(50)), right - x);
        p.fillRect(x, y, width, height, colour);
        x += width;
        if (x >= right - 40)
            break;
        if (separator == QLatin1Char(',')) {
            p.fillRect(x + 2, y + height - 3, 3, 6, colour);
            x += 12;
        } else {
            p.fillRect(x + 5, y + height / 2 - 1, 8, 3, colour);
            x += 18;
        }
    }
}

void paragraphs(QPainter& p, QRandomGenerator& rng, QRect area, int count, bool coloured) {
    const int lineHeight = 9;
    int y = area.top();
    const QColor colours[] = {QColor(0xc0, 0x30, 0x30), QColor(0x20, 0x60, 0xb0), QColor(0x20, 0x90, 0x40)};
    for (int para = 0; para < count; ++para) {
        // Each paragraph has 2 to 4 lines. The first line is indented 20 px and the last stops at
        // 60% of the width.
        const int lines = 2 + int(rng.bounded(3));
        // Once y nears the bottom of the area, later paragraphs still draw their line count from
        // rng but paint nothing.
        for (int line = 0; line < lines && y < area.bottom() - lineHeight; ++line) {
            int x = area.left() + (line == 0 ? 20 : 0);
            const int right = line == lines - 1 ? area.left() + area.width() * 6 / 10 : area.right();
            while (x < right - 20) {
                const int width = std::min(12 + int(rng.bounded(45)), right - x);
                QColor colour = kBarGrey;
                // When coloured is set, about one bar in eleven takes one of the three colours.
                // The extra bounded(3) call happens only then, so coloured and plain runs draw
                // different random sequences.
                if (coloured && rng.bounded(11) == 0)
                    colour = colours[rng.bounded(3)];
                p.fillRect(x, y, width, lineHeight - 3, colour);
                // Bars are 6 px high with 6 px gaps between them. Lines step 12 px, and each
                // paragraph adds a further 9 px.
                x += width + 6;
            }
            y += lineHeight + 3;
        }
        y += lineHeight;
    }
}

void pagePicture(QPainter& p, const PictureFile& file, QRandomGenerator& rng) {
    const bool book1 = file.book == 1;
    const int rows = file.height / 26;
    const int perHeading = std::max(1, rows / int(file.headings.size()));
    int y = 10;
    for (const QString& heading : file.headings) {
        p.setPen(kInk);
        p.setFont(font(20, true, true));
        const QString label = heading + (book1 ? QStringLiteral(")") : QStringLiteral(":"));
        // Book 1 headings end with ')' and use comma separators. Other books end with ':' and use
        // dashes.
        p.drawText(QRect(12, y, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        const int labelWidth = p.fontMetrics().horizontalAdvance(label);
        int lineY = y + 7;
        // The first bar line starts to the right of the label, measured with the heading font.
        // Later lines restart at x=22.
        int x = 22 + labelWidth;
        for (int row = 0; row < perHeading - 1 && lineY < file.height - 20; ++row) {
            wordBars(p, rng, x, lineY, file.width - 14, 10, book1 ? QLatin1Char(',') : QLatin1Char('-'),
                     kInk);
            lineY += 24;
            x = 22;
        }
        y = lineY + 4;
    }
}

void openBook(QPainter& p, int s) {
    // All coordinates and pen widths are fractions of s, so the book fits an s x s square at any
    // size. The two mirrored pages meet at x = s/2.
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x1a), s / 40.0));
    QPainterPath left;
    left.moveTo(s * 0.5, s * 0.32);
    left.cubicTo(s * 0.36, s * 0.22, s * 0.16, s * 0.24, s * 0.06, s * 0.3);
    left.lineTo(s * 0.06, s * 0.8);
    left.cubicTo(s * 0.18, s * 0.74, s * 0.36, s * 0.74, s * 0.5, s * 0.84);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(s * 0.5, s * 0.32);
    right.cubicTo(s * 0.64, s * 0.22, s * 0.84, s * 0.24, s * 0.94, s * 0.3);
    right.lineTo(s * 0.94, s * 0.8);
    right.cubicTo(s * 0.82, s * 0.74, s * 0.64, s * 0.74, s * 0.5, s * 0.84);
    right.closeSubpath();
    p.setBrush(QColor(0xfb, 0xf6, 0xe6));
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), s / 64.0));
    for (int i = 0; i < 5; ++i) {
        const double y = s * (0.38 + i * 0.075);
        // Five ruled lines per page, each sloping 0.02*s down toward the spine.
        p.drawLine(QPointF(s * 0.12, y), QPointF(s * 0.44, y + s * 0.02));
        p.drawLine(QPointF(s * 0.56, y + s * 0.02), QPointF(s * 0.88, y));
    }
}

// Draws over openBook and scales with s the same way. The ribbon reaches y = 0.98*s, close to the
// bottom edge.
void bookIcon(QPainter& p, int s) {
    openBook(p, s);
    p.setPen(Qt::NoPen); // the red ribbon
    p.setBrush(QColor(0xd0, 0x10, 0x10));
    p.drawPolygon(
        QPolygonF({QPointF(s * 0.62, s * 0.28), QPointF(s * 0.7, s * 0.28), QPointF(s * 0.7, s * 0.98),
                   QPointF(s * 0.66, s * 0.92), QPointF(s * 0.62, s * 0.98)}));
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), s / 18.0)); // the magnifying glass
    p.setBrush(QColor(180, 220, 255, 140));
    p.drawEllipse(QPointF(s * 0.32, s * 0.5), s * 0.17, s * 0.17);
    p.setPen(QPen(QColor(0x30, 0x20, 0x10), s / 12.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.44, s * 0.63), QPointF(s * 0.58, s * 0.8));
}

// Coordinates are fixed for a 32 px canvas. Only the pencil tip uses s, landing at (3, s-3).
void drawingToolsIcon(QPainter& p, int s) {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2)); // compass legs
    p.drawLine(QPointF(16, 3), QPointF(7, 29));
    p.drawLine(QPointF(16, 3), QPointF(24, 29));
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawEllipse(QPointF(16, 4), 2.5, 2.5);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(QColor(0xf0, 0xc0, 0x20)); // pencil
    p.drawPolygon(QPolygonF({QPointF(26, 2), QPointF(30, 6), QPointF(10, 26), QPointF(6, 22)}));
    p.setBrush(QColor(0xf0, 0xd8, 0xb0));
    p.drawPolygon(QPolygonF({QPointF(6, 22), QPointF(10, 26), QPointF(3, s - 3)}));
}

void speakerIcon(QPainter& p, int) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0x60, 0x60, 0x70));
    p.drawPolygon(QPolygonF(
        {QPointF(3, 12), QPointF(9, 12), QPointF(17, 5), QPointF(17, 27), QPointF(9, 20), QPointF(3, 20)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x20, 0x40, 0xc0), 2));
    // Draws three arcs of radius 5, 9 and 13 around (17,16). Qt angles are in sixteenths of a
    // degree, so each arc spans -45 to +45 degrees on the right side.
    for (int r = 5; r <= 13; r += 4)
        p.drawArc(QRectF(17 - r, 16 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
}

// Uses a fixed 32 px layout, with the two triangles mirrored about x = 16.
void arrowIcon(QPainter& p, bool right) {
    p.setPen(QPen(QColor(0x00, 0x00, 0x80), 1));
    p.setBrush(QColor(0x00, 0x00, 0xff));
    if (right)
        p.drawPolygon(QPolygonF({QPointF(11, 8), QPointF(22, 16), QPointF(11, 24)}));
    else
        p.drawPolygon(QPolygonF({QPointF(21, 8), QPointF(10, 16), QPointF(21, 24)}));
}

void redXIcon(QPainter& p, int) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0x00, 0x00));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
}

void balloonIcon(QPainter& p, int) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    QPainterPath balloon;
    balloon.addRoundedRect(QRectF(1, 3, 30, 20), 8, 8);
    balloon.moveTo(8, 22);
    balloon.lineTo(5, 30);
    balloon.lineTo(14, 22);
    // simplified() merges the tail into the rounded rectangle, so no outline crosses the join.
    p.drawPath(balloon.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(6, 9, 6, 6));
    p.setBrush(Qt::green);
    p.drawRect(QRectF(14, 9, 5, 6));
    p.setBrush(Qt::blue);
    p.drawPolygon(QPolygonF({QPointF(21, 15), QPointF(24, 8), QPointF(27, 15)}));
}

// At scale 1, the head is 60x68, and the 80x110 torso starts 40 px below the head's centre, which
// leaves a 6 px gap under the head.
void childFigure(QPainter& p, QPointF head, double scale, const QColor& shirt) {
    p.setPen(QPen(QColor(0x30, 0x20, 0x10), 2 * scale));
    p.setBrush(QColor(0x8d, 0x5a, 0x3c));
    p.drawEllipse(head, 30 * scale, 34 * scale);
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(head.x() - 40 * scale, head.y() + 40 * scale, 80 * scale, 110 * scale),
                      20 * scale, 20 * scale);
}

void labelPicture(QPainter& p, const PictureFile& file, QRandomGenerator& rng) {
    p.fillRect(QRect(0, 0, file.width, file.height), QColor(0xf2, 0xee, 0xdc));
    // Scatters width*height/12 warm dots, for example 25000 for a 600x500 label. Green is lowered
    // by 4 and blue by 20.
    for (int i = 0; i < file.width * file.height / 12; ++i) { // paper texture
        const int shade = 200 + int(rng.bounded(40));
        p.setPen(QColor(shade, shade - 4, shade - 20));
        p.drawPoint(int(rng.bounded(file.width)), int(rng.bounded(file.height)));
    }
    p.setPen(QColor(0x10, 0x40, 0xc0));
    p.setFont(font(file.height * 7 / 10, true, true));
    // Any '1' anywhere in the file name selects the digit 1; every other name gets 2.
    const QString number =
        file.fileName.contains(QLatin1Char('1')) ? QStringLiteral("1") : QStringLiteral("2");
    p.drawText(QRect(0, 0, file.width, file.height), Qt::AlignCenter, number);
}

using Painter = std::function<void(QPainter&, const PictureFile&, QRandomGenerator&)>;

const std::map<QString, Painter>& painters() {
    // The table is built once, on the first call, and its keys must equal the catalogue file names
    // exactly. The lambdas adapt helpers that ignore the file or the generator.
    static const std::map<QString, Painter> table = {
        {"book.ico", [](QPainter& p, const PictureFile& f, QRandomGenerator&) { bookIcon(p, f.width); }},
        {"drawing-tools.ico",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) { drawingToolsIcon(p, f.width); }},
        {"speaker.ico",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) { speakerIcon(p, f.width); }},
        {"arrow-right.ico", [](QPainter& p, const PictureFile&, QRandomGenerator&) { arrowIcon(p, true); }},
        {"arrow-left.ico", [](QPainter& p, const PictureFile&, QRandomGenerator&) { arrowIcon(p, false); }},
        {"red-x.ico", [](QPainter& p, const PictureFile& f, QRandomGenerator&) { redXIcon(p, f.width); }},
        {"balloon.ico",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) { balloonIcon(p, f.width); }},
        {"title.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) {
             p.setPen(QPen(QColor(0x70, 0x70, 0x70), 4));
             p.setBrush(QColor(0x5a, 0xa0, 0x3c)); // green hills under a grey book
             p.drawEllipse(QRectF(-100, f.height * 0.7, f.width * 0.7, f.height * 0.8));
             p.drawEllipse(QRectF(f.width * 0.45, f.height * 0.75, f.width * 0.8, f.height * 0.7));
             // Moves the origin so the 260 px book is centred horizontally, 10 px from the top.
             // The translation stays in effect until painter.end().
             p.translate(f.width / 2.0 - 130, 10);
             openBook(p, 260);
         }},
        {"label-book1.jpg", labelPicture},
        {"label-book2.jpg", labelPicture},
        {"blank.jpg", [](QPainter&, const PictureFile&, QRandomGenerator&) {}},
        {"reading-child.jpg",
         [](QPainter& p, const PictureFile&, QRandomGenerator&) {
             childFigure(p, QPointF(138, 110), 1.3, QColor(0xe0, 0x80, 0x20));
             p.setBrush(QColor(0x40, 0x30, 0x90)); // crossed legs
             p.drawEllipse(QRectF(40, 300, 200, 70));
             p.setBrush(QColor(0xf8, 0xf0, 0xd8)); // the open book on the lap
             p.drawRect(QRectF(85, 240, 110, 60));
             p.drawLine(QPointF(140, 240), QPointF(140, 300));
         }},
        {"book-carrier.jpg",
         [](QPainter& p, const PictureFile&, QRandomGenerator&) {
             childFigure(p, QPointF(200, 90), 1.3, QColor(0x30, 0x90, 0xd0));
             p.setPen(QPen(QColor(0x30, 0x20, 0x10), 12, Qt::SolidLine, Qt::RoundCap)); // walking legs
             p.drawLine(QPointF(180, 330), QPointF(140, 430));
             p.drawLine(QPointF(220, 330), QPointF(270, 430));
             p.setPen(QPen(Qt::black, 2));
             const QColor covers[] = {Qt::red, Qt::darkGreen, Qt::blue, QColor(0xe0, 0xa0, 0x00)};
             for (int i = 0; i < 4; ++i) { // the stack of books
                 p.setBrush(covers[i]);
                 p.drawRect(QRectF(250, 150 - i * 28, 130, 26));
             }
         }},
        {"woman.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x50, 0xb0, 0x50));
             p.drawEllipse(QRectF(20, 40, f.width - 40, f.height - 20));
             childFigure(p, QPointF(124, 70), 1.2, QColor(0xb0, 0x30, 0x60));
             p.setPen(QPen(QColor(0x30, 0x20, 0x10), 3)); // folded arms
             p.setBrush(QColor(0x8d, 0x5a, 0x3c));
             p.drawRoundedRect(QRectF(80, 150, 88, 22), 10, 10);
         }},
        {"figurine.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) {
             const QColor wood(0x6b, 0x45, 0x23);
             p.setPen(QPen(wood.darker(), 3));
             p.setBrush(wood);
             // Draws two figures at 38% and 62% of the width, on a shared base across the middle
             // 60%.
             for (double x : {0.38, 0.62}) {
                 p.drawEllipse(QPointF(f.width * x, f.height * 0.22), 40, 48);
                 p.drawRoundedRect(QRectF(f.width * x - 50, f.height * 0.32, 100, 320), 40, 40);
             }
             p.drawRect(QRectF(f.width * 0.2, f.height * 0.86, f.width * 0.6, 40));
         }},
        {"text-short.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator& rng) {
             // Draws two blocks 160 px apart. Each has a heading bar 200 to 319 px wide, its
             // underline, and one line of bars 60 px below the heading.
             for (int block = 0; block < 2; ++block) {
                 const int y = 40 + block * 160;
                 const int width = 200 + int(rng.bounded(120));
                 p.fillRect(60, y, width, 16, kInk);     // heading
                 p.fillRect(60, y + 22, width, 2, kInk); // its underline
                 wordBars(p, rng, 60, y + 60, f.width - 60, 10, QLatin1Char(' '), kBarGrey);
             }
         }},
        {"sculpture.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator&) {
             p.fillRect(QRect(0, 0, f.width, f.height), QColor(0xd8, 0xd8, 0xd4));
             QPainterPath curve;
             curve.moveTo(f.width * 0.2, f.height * 0.8);
             curve.cubicTo(f.width * 0.1, f.height * 0.2, f.width * 0.9, f.height * 0.1, f.width * 0.75,
                           f.height * 0.7);
             QLinearGradient metal(0, 0, f.width, f.height);
             metal.setColorAt(0, QColor(0x50, 0x50, 0x58));
             metal.setColorAt(0.5, QColor(0x20, 0x20, 0x24));
             metal.setColorAt(1, QColor(0x60, 0x58, 0x50));
             // A 70 px round-capped stroke takes the diagonal gradient; the area inside the path
             // is not filled.
             p.setPen(QPen(QBrush(metal), 70, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawPath(curve);
         }},
        {"text-long.jpg",
         [](QPainter& p, const PictureFile& f, QRandomGenerator& rng) {
             // Nine coloured paragraphs inside 30 px side margins.
             paragraphs(p, rng, QRect(30, 20, f.width - 60, f.height - 30), 9, true);
         }},
    };
    return table;
}

} // namespace

QImage paintPlaceholder(const PictureFile& file) {
    const bool icon = file.kind == PictureKind::Icon;
    // Icons start fully transparent, so writeIco's mask marks every unpainted pixel. Other
    // pictures start white, with no alpha.
    QImage image(file.width, file.height, icon ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(icon ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QRandomGenerator rng(seedOf(file.fileName));
    // Any nonzero book selects a page picture. A name missing from painters() keeps the plain
    // fill.
    if (file.book != 0) {
        pagePicture(painter, file, rng);
    } else {
        const auto painterFor = painters().find(file.fileName);
        if (painterFor != painters().end())
            painterFor->second(painter, file, rng);
    }
    // Ends painting before the image is returned, so no painter is still bound to it.
    painter.end();
    return image;
}

} // namespace lumo::tools

#pragma once

#include "books/book_catalogue.h"
#include "info/info_catalogue.h"
#include "shell/twips.h"
#include "support/program_process.h"
#include "support/x_client.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <map>

namespace lumo::testing {

// What a window's client area should show where the tables put pictures:
// drawn from the same pictures, by the tables alone.
struct Expectation {
    QImage image;
    QList<QRect> pictures; // where the sample points go
};

Expectation expectedPage(const PageSpec& page);
Expectation expectedInfo(const InfoWindowData& info);
// The main window's two label pictures.
Expectation expectedMainLabels();
// Every page of the books, by window name.
std::map<QString, Expectation> expectedPages();

// A box of a table, in device-independent pixels.
QRect boxRect(const TwipsBox& box);

// The share of sample points (every 9 pixels inside each picture, away from
// its edges and from the holes) where the screen shows what is expected.
double likeness(const QImage& screen, QPoint origin, const Expectation& expected,
                const QList<QRect>& holes = {});
// The share of an icon's opaque pixels that the screen shows, the icon
// centred in the button at box.
double iconLikeness(const QImage& screen, QPoint origin, const QString& iconId, const QRect& box);
// A page's pad, with a margin for the focus mark.
QRect padArea(const PageSpec& page);

// A page's window as a person meets it: a title bar without text and with
// a close box, no resizing or maximising, an icon; and once it has been
// painted (within paintMs), the page's pictures, told apart from every
// other page's, and its pad's icons. A failed check is recorded as the
// test's and ends this function only: callers ask QTest::currentTestFailed().
void verifyPageWindow(const XClient& x, XClient::Window window, const PageSpec& page,
                      const std::map<QString, Expectation>& pages, int paintMs);

// The main window, and where its client area's pictures lie on the screen
// (below the menu bar, whose height is the style's).
struct MainLayout {
    XClient::Window window = 0;
    QPoint clientOrigin;
};
// Found by its title picture; no window when the picture is not there.
MainLayout findMainLayout(const XClient& x, XClient::Window window);
// Waits for the program's main window, alone on the screen and active, and
// then for its title picture in place; no window when either does not come
// or the program has ended.
MainLayout waitForMainLayout(const XClient& x, const ProgramProcess& program, int windowMs, int paintMs);
// The main window as a person meets it: maximised, on the taskbar, a title
// bar without text, an icon; its two label pictures where the table puts
// them and its two buttons with their icons. Like verifyPageWindow(), a
// failed check ends only this function.
void verifyMainWindow(const XClient& x, const MainLayout& main);
// The menu bar's entries as a person finds them: the words in the strip
// above the client area, left to right.
QList<QPoint> menuEntries(const XClient& x, const MainLayout& main);

} // namespace lumo::testing

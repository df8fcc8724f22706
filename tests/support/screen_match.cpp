/*
 * Paints what a window's client area should show, using the program's own pictures placed by the
 * tables' boxes, and scores screenshots against it. Each Expectation pairs that image with its
 * pictures' rectangles. likeness() samples only inside those rectangles, so the white behind them
 * is compared only where a picture leaves it uncovered. iconLikeness() does the same for one
 * button's icon. verifyPageWindow() and verifyMainWindow() add the window manager's properties,
 * read through XClient. The main window's checks need the client origin found below the menu bar,
 * so waitForMainLayout() or findMainLayout() runs first, and menuEntries() reads the strip above
 * that origin.
 */
#include "support/screen_match.h"

#include "app/main_window.h"
#include "assets/picture_store.h"

#include <QPainter>
#include <QTest>

#include <algorithm>

namespace lumo::testing {
namespace {

// Starts with no picture rectangles; each draw helper below adds the one it paints.
Expectation whiteClient(QSize size) {
    Expectation expectation{QImage(size, QImage::Format_RGB32), {}};
    expectation.image.fill(Qt::white);
    return expectation;
}

// The picture is drawn at its own size, and that size, not a table box, becomes the sampled
// rectangle.
void drawNatural(QPainter& painter, Expectation& expectation, const QString& id, QPoint at) {
    const QPixmap picture = PictureStore::pixmap(id);
    painter.drawPixmap(at, picture);
    expectation.pictures.append(QRect(at, picture.size()));
}

// The aspect ratio is ignored so that the picture fills the box exactly, and the whole box is
// sampled.
void drawStretched(QPainter& painter, Expectation& expectation, const QString& id, const QRect& box) {
    const QImage picture = PictureStore::pixmap(id, PictureUse::Stretched)
                               .toImage()
                               .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(box.topLeft(), picture);
    expectation.pictures.append(box);
}

// Alpha is ignored, and each colour channel must be within tolerance on its own. For example,
// (200,100,50) against (220,80,60) differs by 20, 20 and 10, so it is near at 24.
bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Shared by expectedMainLabels() and findMainLayout(), so the title search and the label check use
// the same client size.
constexpr QSize kMainClient = MainWindow::restoredClientSize();

// The page of the books that the window shows, judged by its pictures (the
// pad left out), and how much it looks like it.
QString pageShownIn(const XClient& x, XClient::Window window, const std::map<QString, Expectation>& pages,
                    double* score) {
    // A single screenshot serves every page's score, so all pages are judged on the same frame.
    const QImage screen = x.screenshot();
    const QPoint origin = x.clientGeometry(window).topLeft();
    QString best;
    double bestScore = 0;
    for (const PageSpec& page : BookCatalogue::pages()) {
        // pages.at() throws std::out_of_range if the map lacks a catalogue page, so pass the map
        // that expectedPages() builds.
        const double s = likeness(screen, origin, pages.at(page.windowName), {padArea(page)});
        // Strictly greater, so the first page with the top score wins a tie; when every score is
        // 0, the result is an empty name.
        if (s > bestScore) {
            bestScore = s;
            best = page.windowName;
        }
    }
    *score = bestScore;
    return best;
}

} // namespace

QRect boxRect(const TwipsBox& box) {
    return twipsRect(box.left, box.top, box.width, box.height);
}

// Later drawings cover earlier ones in the image, while every recorded rectangle is sampled
// against the finished image. The background is drawn only when the page names one.
Expectation expectedPage(const PageSpec& page) {
    Expectation expectation = whiteClient(twipsSize(page.clientWidth, PageSpec::kClientHeight));
    QPainter painter(&expectation.image);
    const QString prefix = page.windowName + QLatin1Char('.');
    if (!page.backgroundPicture.isEmpty())
        drawNatural(painter, expectation, page.backgroundPicture, QPoint(0, 0));
    drawNatural(painter, expectation, prefix + "Image1.Picture",
                twipsPoint(page.pagePicture.left, page.pagePicture.top));
    drawStretched(painter, expectation, prefix + "Image2.Picture", boxRect(page.sidePicture));
    return expectation;
}

// The order is the reverse of a page's: Image2 at its natural size, Image1 stretched into the
// illustration box.
Expectation expectedInfo(const InfoWindowData& info) {
    Expectation expectation = whiteClient(twipsSize(info.clientWidth, info.clientHeight));
    QPainter painter(&expectation.image);
    const QString prefix = info.windowName + QLatin1Char('.');
    drawNatural(painter, expectation, prefix + "Image2.Picture",
                twipsPoint(info.textPicture.left, info.textPicture.top));
    drawStretched(painter, expectation, prefix + "Image1.Picture", boxRect(info.illustration));
    return expectation;
}

// Fixed twips positions, not table entries. Command1 and Command2 are checked separately, in
// verifyMainWindow().
Expectation expectedMainLabels() {
    Expectation expectation = whiteClient(kMainClient);
    QPainter painter(&expectation.image);
    drawNatural(painter, expectation, "Form1.Image2.Picture", twipsPoint(5280, 5880));
    drawStretched(painter, expectation, "Form1.Image3.Picture", twipsRect(12240, 5880, 3915, 1335));
    return expectation;
}

// emplace keeps the first page when two pages share a window name.
std::map<QString, Expectation> expectedPages() {
    std::map<QString, Expectation> pages;
    for (const PageSpec& page : BookCatalogue::pages())
        pages.emplace(page.windowName, expectedPage(page));
    return pages;
}

// Each picture is shrunk by 3 pixels on every side and clipped to the client. For a 30×30 picture
// at (0,0), the inner rectangle is (3,3) to (26,26), so x and y take 3, 12 and 21: nine samples.
// Points that fall off the screen still count as samples, but never as matches. Overlapping
// pictures sample their shared points twice.
double likeness(const QImage& screen, QPoint origin, const Expectation& expected, const QList<QRect>& holes) {
    const QRect client(QPoint(0, 0), expected.image.size());
    int samples = 0, matches = 0;
    for (const QRect& picture : expected.pictures) {
        const QRect inner = picture.adjusted(3, 3, -3, -3) & client;
        for (int y = inner.top(); y <= inner.bottom(); y += 9) {
            for (int x = inner.left(); x <= inner.right(); x += 9) {
                const QPoint at(x, y);
                if (std::any_of(holes.begin(), holes.end(),
                                [&](const QRect& hole) { return hole.contains(at); }))
                    continue;
                ++samples;
                const QPoint onScreen = origin + at;
                if (screen.rect().contains(onScreen) &&
                    near(screen.pixel(onScreen), expected.image.pixel(at)))
                    ++matches;
            }
        }
    }
    // No samples, as with no pictures or all points in holes, gives 0 rather than a division by
    // zero.
    return samples ? double(matches) / samples : 0.0;
}

double iconLikeness(const QImage& screen, QPoint origin, const QString& iconId, const QRect& box) {
    // Rendered at 32×32 and converted to ARGB32 so that its alpha can be read.
    const QImage icon =
        PictureStore::icon(iconId).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // Puts the icon's pixel (15,15) on the box's centre.
    const QPoint corner = origin + box.center() - QPoint(15, 15);
    int samples = 0, matches = 0;
    // Coordinates 2, 5, … 29 give at most 100 sample points. Transparent or partly transparent
    // pixels are skipped, so they never count.
    for (int y = 2; y < 30; y += 3) {
        for (int x = 2; x < 30; x += 3) {
            if (qAlpha(icon.pixel(x, y)) < 255)
                continue;
            ++samples;
            // the centre of an even box falls between pixels: allow a pixel either way
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = near(screen.pixel(corner + QPoint(x + dx, y + dy)), icon.pixel(x, y), 32);
            matches += found;
        }
    }
    return samples ? double(matches) / samples : 0.0;
}

// QRect's |= with a null rectangle yields the other rectangle, so the union starts at the first
// button.
QRect padArea(const PageSpec& page) {
    QRect area;
    for (PadButton button : {PadButton::Play, PadButton::Previous, PadButton::Next, PadButton::Close})
        area |= boxRect(page.padButtonBox(button));
    return area.adjusted(-4, -4, 4, 4);
}

void verifyPageWindow(const XClient& x, XClient::Window window, const PageSpec& page,
                      const std::map<QString, Expectation>& pages, int paintMs) {
    QVERIFY(x.title(window).isEmpty());
    // a title bar with a close box; a page cannot be resized or maximised
    QVERIFY(x.frameExtents(window).value(2) > 0);
    const QList<QByteArray> actions = x.allowedActions(window);
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE") && !actions.contains("_NET_WM_ACTION_RESIZE") &&
                 !actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"),
             qPrintable(describe(actions)));
    QVERIFY(!x.iconSizes(window).isEmpty());
    // the page, once it has been painted: until then a new window may
    // still show what lay there before, such as the page it follows
    double score = 0;
    QString pageShown;
    (void)QTest::qWaitFor(
        [&] {
            // The lambda waits for both the right page and a high score. Its timeout result is
            // dropped, because the QCOMPARE and QVERIFY2 below report either failure.
            pageShown = pageShownIn(x, window, pages, &score);
            return pageShown == page.windowName && score > 0.95;
        },
        paintMs);
    QCOMPARE(pageShown, page.windowName);
    QVERIFY2(score > 0.95, qPrintable(QString::number(score)));
    // A fresh screenshot, taken after painting, so that all four icons are judged on the same
    // frame.
    const QImage screen = x.screenshot();
    const QPoint origin = x.clientGeometry(window).topLeft();
    for (int k = 1; k <= 4; ++k) {
        const QString id = page.windowName + QStringLiteral(".Command%1.Picture").arg(k);
        // Pairs Command k's icon with the pad button PadButton(k), for k from 1 to 4.
        const double iconScore = iconLikeness(screen, origin, id, boxRect(page.padButtonBox(PadButton(k))));
        QVERIFY2(iconScore > 0.9, qPrintable(id + ": " + QString::number(iconScore)));
    }
}

MainLayout findMainLayout(const XClient& x, XClient::Window window) {
    Expectation title = whiteClient(kMainClient);
    QPainter painter(&title.image);
    // Only the title picture is sampled. The labels further down wait for verifyMainWindow().
    drawNatural(painter, title, "Form1.Image1.Picture", twipsPoint(3720, 240));
    const QImage screen = x.screenshot();
    const QPoint windowOrigin = x.clientGeometry(window).topLeft();
    MainLayout best{window, windowOrigin};
    double bestScore = 0;
    // The client area sits below a menu bar of unknown height, so offsets from 0 to 59 pixels
    // below the window's client geometry are tried. The first offset with the top score wins.
    for (int menuHeight = 0; menuHeight < 60; ++menuHeight) {
        const double score = likeness(screen, windowOrigin + QPoint(0, menuHeight), title);
        if (score > bestScore) {
            bestScore = score;
            best.clientOrigin = windowOrigin + QPoint(0, menuHeight);
        }
    }
    // A default MainLayout, whose window is 0, tells the caller that no offset matched well
    // enough.
    return bestScore > 0.95 ? best : MainLayout{};
}

MainLayout waitForMainLayout(const XClient& x, const ProgramProcess& program, int windowMs, int paintMs) {
    XClient::Window mainWindow = 0;
    (void)QTest::qWaitFor(
        [&] {
            const std::vector<XClient::Window> windows = x.shown();
            // Exactly one shown window is required; two or more count as none, and the wait goes
            // on.
            mainWindow = windows.size() == 1 ? windows.front() : 0;
            return mainWindow != 0 && x.active() == mainWindow;
        },
        windowMs);
    // A program that has ended is rejected even if its window still shows.
    if (!mainWindow || !program.running())
        return {};
    // The title picture in place, once the window has been painted.
    MainLayout layout;
    (void)QTest::qWaitFor([&] { return (layout = findMainLayout(x, mainWindow)).window != 0; }, paintMs);
    return layout;
}

void verifyMainWindow(const XClient& x, const MainLayout& main) {
    const QList<QByteArray> states = x.states(main.window);
    QVERIFY2(states.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                 states.contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
             qPrintable(describe(states)));
    QVERIFY2(!states.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(describe(states)));
    QVERIFY(x.title(main.window).isEmpty());
    QVERIFY(x.types(main.window).contains("_NET_WM_WINDOW_TYPE_NORMAL"));
    QVERIFY(x.frameExtents(main.window).value(2) > 0); // a title bar
    QVERIFY2(!x.iconSizes(main.window).isEmpty(), "no icon");

    // One screenshot serves both the label check and the two icon checks.
    const QImage screen = x.screenshot();
    QVERIFY(likeness(screen, main.clientOrigin, expectedMainLabels()) > 0.95);
    for (const auto& [id, left] :
         {std::pair{"Form1.Command1.Picture", 13680}, {"Form1.Command2.Picture", 6720}})
        QVERIFY(iconLikeness(screen, main.clientOrigin, id, twipsRect(left, 7440, 700, 750)) > 0.9);
}

// Takes a column as ink when any pixel in the menu strip, from the window's top down to the client
// origin, has a grey value below 110. Ink more than 8 columns after the last ink starts a new
// entry, and each entry is reported at the middle of its ink, halfway down the strip. For example,
// ink at columns 10–40 and 55–90 gives x = 25 and x = 72. If the origin is not below the window's
// top, the strip has no rows and the list is empty.
QList<QPoint> menuEntries(const XClient& x, const MainLayout& main) {
    const QImage screen = x.screenshot();
    const QRect window = x.clientGeometry(main.window);
    QList<QPoint> entries;
    // lastInk starts at -100, so the first ink column always opens an entry.
    int start = -1, lastInk = -100;
    for (int column = window.left(); column < window.left() + 400; ++column) {
        bool ink = false;
        for (int row = window.top(); row < main.clientOrigin.y(); ++row)
            ink = ink || qGray(screen.pixel(column, row)) < 110;
        if (ink && column - lastInk > 8) {
            if (start >= 0)
                entries.append(QPoint((start + lastInk) / 2, (window.top() + main.clientOrigin.y()) / 2));
            start = column;
        }
        if (ink)
            lastInk = column;
    }
    // The last entry has no later ink to close it, so it is added after the scan.
    if (start >= 0)
        entries.append(QPoint((start + lastInk) / 2, (window.top() + main.clientOrigin.y()) / 2));
    return entries;
}

} // namespace lumo::testing

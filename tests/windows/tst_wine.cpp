// The Windows program, unpacked from its zip, run under Wine on a private X
// server with a window manager, and judged from outside: what the server
// and the window manager hold for its windows (Wine writes the Windows rules
// for frames and the taskbar into X11 properties), screenshots sampled where
// the geometry tables put each picture, clicks and keys through xdotool. Wine
// plays no sound through Qt's Windows player, so the sounds are judged by
// what the program asked for: its media log names each location it was given.
#include "books/book_catalogue.h"
#include "info/info_catalogue.h"
#include "shell/twips.h"
#include "support/narrations.h"
#include "support/program_process.h"
#include "support/screen_match.h"
#include "support/sound_recorder.h"
#include "support/x_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::testing;
using Window = XClient::Window;

namespace {

const QString kStartUpSound = QStringLiteral("2020.mp4");

// The roots as the program names them on Windows.
const QStringList kWindowsRoots{QStringLiteral("C:\\Program files\\lumo\\"),
                                QStringLiteral("C:\\Program files (x86)\\lumo\\"),
                                QStringLiteral("D:\\lumo\\")};

// The folders that the Wine prefix maps the three roots to.
class Shelf {
public:
    Shelf() : base_(qEnvironmentVariable("LUMO_WINE_ROOTS")) {}

    QString root(int k) const { return base_ + QStringLiteral("/root%1/").arg(k + 1); }

    // What every root holds: nothing (not even the folder), a good sound file
    // under each name, or bad input: garbage, an empty file, a folder.
    enum class Holds { Nothing, Sounds, Garbage };
    bool fill(Holds holds, const QString& tones) const {
        for (int k = 0; k < 3; ++k)
            QDir(root(k)).removeRecursively();
        if (holds == Holds::Nothing)
            return true;
        bool ok = true;
        QStringList names{kStartUpSound};
        for (const Narration& narration : kNarrations)
            names << QString::fromLatin1(narration.file);
        for (int k = 0; k < 3; ++k) {
            ok = QDir().mkpath(root(k)) && ok;
            int index = 0;
            for (const QString& name : names) {
                const QString path = root(k) + name;
                if (holds == Holds::Sounds) {
                    ok = QFile::copy(tones + name, path) && ok;
                    continue;
                }
                switch (index++ % 3) {
                case 0: {
                    QFile file(path);
                    ok = file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, '\x5a')) > 0 && ok;
                    break;
                }
                case 1:
                    ok = QFile(path).open(QIODevice::WriteOnly) && ok; // empty
                    break;
                default:
                    ok = QDir().mkpath(path) && ok; // a folder under a sound's name
                }
            }
        }
        return ok;
    }

private:
    QString base_;
};

// The environment of a run under Wine: the private X server, the media log on.
QProcessEnvironment wineEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", qEnvironmentVariable("LUMO_WINE_DISPLAY"));
    // Wine keeps the QT_ variables of Linux from Windows programs and
    // hands on WINEQT_ ones under their QT_ names.
    environment.insert("WINEQT_LOGGING_RULES", "lumo.media=true");
    environment.insert("WINEQT_FORCE_STDERR_LOGGING",
                       "1"); // a GUI program logs to the debugger otherwise
    return environment;
}

// One run of the program under Wine, with its media log on.
class Program : public ProgramProcess {
public:
    Program()
        : ProgramProcess(
              {qEnvironmentVariable("LUMO_WINE_LOADER"), qEnvironmentVariable("LUMO_WINE_PROGRAM")},
              wineEnvironment(), 10000) {}

    // The media log so far.
    QStringList mediaLog() {
        read();
        return media_;
    }

private:
    void read() {
        partial_ += newErrors();
        const int end = partial_.lastIndexOf(QLatin1Char('\n'));
        if (end < 0)
            return;
        for (const QString& line : partial_.left(end).split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("lumo.media:")))
                media_ << trimmed;
        }
        partial_ = partial_.mid(end + 1);
    }

    QString partial_;
    QStringList media_;
};

// How the media log quotes a location (QDebug writes backslashes doubled).
QString quoted(const QString& location) {
    QString escaped = location;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

constexpr int kWaitMs = 15000; // Wine on a busy machine: generous

} // namespace

class TestUnderWine : public QObject {
    Q_OBJECT

    QTemporaryDir tones;
    Shelf shelf;
    std::unique_ptr<XClient> x;
    std::map<QString, Expectation> pages;

    Window waitForNewWindow(const std::vector<Window>& before) const {
        return x->waitForNewWindow(before, kWaitMs);
    }

    bool waitForMainAlone(Window mainWindow) const {
        return QTest::qWaitFor([&] { return x->shown().size() == 1 && x->active() == mainWindow; }, kWaitMs);
    }

    QSize screenSize() const { return x->screenshot().size(); }

    MainLayout startAndFindMain(const Program& program) const {
        return waitForMainLayout(*x, program, 60000, kWaitMs); // Wine's first start in a fresh prefix
    }

    QPoint mainButton(const MainLayout& main, int left) const {
        return main.clientOrigin + twipsRect(left, 7440, 700, 750).center();
    }

    QPoint padButtonOnScreen(Window window, const PageSpec& page, PadButton button) const {
        return x->clientGeometry(window).topLeft() + boxRect(page.padButtonBox(button)).center();
    }

    // A page in front of the main window, alone beside it, at its size from
    // the table, centred, with a taskbar entry, a close box and no resizing,
    // its pictures and its pad's icons painted.
    void verifyPageInFront(Window mainWindow, Window window, const PageSpec& page) {
        const std::vector<Window> onScreen = x->shown();
        QCOMPARE(onScreen.size(), std::size_t(2));
        QCOMPARE(onScreen.front(), mainWindow);
        QCOMPARE(onScreen.back(), window);
        QCOMPARE(x->active(), window);
        const QRect client = x->clientGeometry(window);
        QCOMPARE(client.size(), twipsSize(page.clientWidth, PageSpec::kClientHeight));
        const QPoint offCentre = client.center() - QRect(QPoint(0, 0), screenSize()).center();
        QVERIFY2(std::abs(offCentre.x()) <= 8 && std::abs(offCentre.y()) <= 30,
                 qPrintable(QStringLiteral("%1 stands %2, %3 off the centre")
                                .arg(page.windowName)
                                .arg(offCentre.x())
                                .arg(offCentre.y())));
        const QList<QByteArray> states = x->states(window);
        QVERIFY2(!states.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(describe(states)));
        verifyPageWindow(*x, window, page, pages, kWaitMs);
    }

    // Presses a pad button: with the mouse, or from the keyboard, tabbing
    // from the button that has the focus when the page is first shown.
    void press(Window window, const PageSpec& page, PadButton button, bool keyboard) {
        if (!keyboard) {
            x->click(padButtonOnScreen(window, page, button));
            return;
        }
        const auto at = std::find(page.focusOrder.begin(), page.focusOrder.end(), button);
        for (auto tab = page.focusOrder.begin(); tab != at; ++tab)
            x->key("Tab");
        x->key("space");
    }

    // The menu bar's entries, once they are painted (also again, after a
    // window over them has gone).
    QList<QPoint> paintedMenu(const MainLayout& main) const {
        QList<QPoint> entries;
        (void)QTest::qWaitFor([&] { return (entries = menuEntries(*x, main)).size() == 3; }, kWaitMs);
        return entries;
    }

    void exitThroughTheMenu(Program& program, const MainLayout& main) {
        const QList<QPoint> entries = paintedMenu(main);
        QCOMPARE(entries.size(), 3);
        x->click(entries[2]); // "Ndurui"
        const Window box = waitForNewWindow({main.window});
        QVERIFY(box);
        x->key("Return"); // OK is the default button
        QVERIFY(program.waitForExit(kWaitMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return x->shown().empty(); }, kWaitMs));
    }

private Q_SLOTS:
    void initTestCase() {
        x = std::make_unique<XClient>(qEnvironmentVariable("LUMO_WINE_DISPLAY"));
        QVERIFY2(x->connected(), "the private X server is not running");
        QVERIFY(QFile::exists(qEnvironmentVariable("LUMO_WINE_PROGRAM")));
        QVERIFY(!qEnvironmentVariableIsEmpty("LUMO_WINE_ROOTS"));
        QVERIFY(makeTone(tones.filePath(kStartUpSound), 220, 1.0));
        for (const Narration& narration : kNarrations)
            QVERIFY(makeTone(tones.filePath(QString::fromLatin1(narration.file)), 600, 0.5));
        pages = expectedPages();
    }

    void cleanup() {
        (void)QTest::qWaitFor([&] { return x->shown().empty(); }, kWaitMs);
    }

    void mainWindowAndTheExitBox() {
        QVERIFY(shelf.fill(Shelf::Holds::Nothing, {}));
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY2(main.window, "no main window with the title picture in place");

        verifyMainWindow(*x, main);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(paintedMenu(main).size(), 3);

        // The exit box: titled "Lumo"; Escape is its Cancel and leaves all as
        // it was, Return its default OK and ends the program.
        x->click(paintedMenu(main)[2]);
        const Window box = waitForNewWindow({main.window});
        QVERIFY(box);
        QCOMPARE(x->title(box), QByteArray("Lumo"));
        QVERIFY(x->states(box).contains("_NET_WM_STATE_SKIP_TASKBAR")); // owned by the main window
        x->key("Escape");
        QVERIFY(waitForMainAlone(main.window));
        QVERIFY(program.running());
        exitThroughTheMenu(program, main);
    }

    void walkingARingRound_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("buttonLeft"); // of the main window's button that opens the book
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("book 1, mouse") << 1 << 13680 << false;
        QTest::newRow("book 2, keyboard") << 2 << 6720 << true;
    }
    void walkingARingRound() {
        QFETCH(int, book);
        QFETCH(int, buttonLeft);
        QFETCH(bool, keyboard);
        QVERIFY(shelf.fill(Shelf::Holds::Nothing, {}));
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        x->click(mainButton(main, buttonLeft));
        QString pageName = BookCatalogue::firstPage(book);
        const auto inBook = std::count_if(BookCatalogue::pages().begin(), BookCatalogue::pages().end(),
                                          [&](const PageSpec& page) { return page.book == book; });
        Window window = 0;
        QRect firstPlace;
        for (qsizetype step = 0; step <= inBook; ++step) {
            const PageSpec& page = BookCatalogue::page(pageName);
            window = waitForNewWindow({main.window, window}); // the page turned from is hidden
            QVERIFY2(window, qPrintable(pageName));
            verifyPageInFront(main.window, window, page);
            if (QTest::currentTestFailed())
                return;
            if (step == 0)
                firstPlace = x->clientGeometry(window);
            if (step == inBook)
                break; // round the ring, back at the first page
            press(window, page, PadButton::Next, keyboard);
            pageName = page.nextPage;
        }
        // The first page again, the same window where it stood.
        QCOMPARE(x->clientGeometry(window), firstPlace);

        // Hidden by its close button, shown again by the book's button: the
        // same window at the same place. (The mouse: a page shown again has
        // the focus where it was left.)
        x->click(padButtonOnScreen(window, BookCatalogue::page(pageName), PadButton::Close));
        QVERIFY(waitForMainAlone(main.window));
        x->click(mainButton(main, buttonLeft));
        QCOMPARE(waitForNewWindow({main.window}), window);
        QCOMPARE(x->clientGeometry(window), firstPlace);

        // The main window's close box ends the program, pages and all.
        x->click(main.clientOrigin + QPoint(20, 300));
        QVERIFY(QTest::qWaitFor([&] { return x->active() == main.window; }, kWaitMs));
        x->key("alt+F4");
        QVERIFY(program.waitForExit(kWaitMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return x->shown().empty(); }, kWaitMs));
    }

    void informationWindows() {
        QVERIFY(shelf.fill(Shelf::Holds::Nothing, {}));
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        const QList<QPoint> entries = paintedMenu(main);
        QCOMPARE(entries.size(), 3);
        struct Case {
            int entry;
            const char* name;
            QByteArray title;
        };
        for (const Case& c : {Case{0, "frmAbout1", ""}, Case{1, "frmAbout", "SU"}}) {
            const InfoWindowData& info =
                *std::find_if(InfoCatalogue::windows().begin(), InfoCatalogue::windows().end(),
                              [&](const InfoWindowData& d) { return d.windowName == c.name; });
            const QRect place(QPoint(156, 129), twipsSize(info.clientWidth, info.clientHeight));
            const QRect zabti = boxRect(info.closeButton);
            // Put away by "Zabti", then by the close box; shown again at its place each time.
            for (bool closeBox : {false, true}) {
                x->click(entries[c.entry]);
                const Window window = waitForNewWindow({main.window});
                QVERIFY2(window, c.name);
                QCOMPARE(x->title(window), c.title);
                const QList<QByteArray> states = x->states(window);
                QVERIFY2(states.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(describe(states)));
                const QList<QByteArray> actions = x->allowedActions(window);
                QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE") &&
                             !actions.contains("_NET_WM_ACTION_RESIZE") &&
                             !actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"),
                         qPrintable(describe(actions)));
                QCOMPARE(x->clientGeometry(window), place);
                QVERIFY(!x->iconSizes(window).isEmpty());
                double score = 0;
                (void)QTest::qWaitFor(
                    [&] {
                        score = likeness(x->screenshot(), place.topLeft(), expectedInfo(info),
                                         {zabti.adjusted(-4, -4, 4, 4)});
                        return score > 0.95;
                    },
                    kWaitMs);
                QVERIFY2(score > 0.95, qPrintable(QString::number(score)));
                if (closeBox)
                    x->key("alt+F4");
                else
                    x->click(place.topLeft() + zabti.center());
                QVERIFY2(waitForMainAlone(main.window), c.name);
            }
        }
        exitThroughTheMenu(program, main);
    }

    // Play, next and close answer at once and no message box comes, whatever
    // the roots hold; the media log shows each sound asked for in all three
    // roots under its Windows name.
    void soundsAskedForInAllThreeRoots_data() {
        QTest::addColumn<int>("holds");
        QTest::newRow("nothing") << int(Shelf::Holds::Nothing);
        QTest::newRow("a sound in every root") << int(Shelf::Holds::Sounds);
        QTest::newRow("garbage, empty files and folders") << int(Shelf::Holds::Garbage);
    }
    void soundsAskedForInAllThreeRoots() {
        QFETCH(int, holds);
        QVERIFY(shelf.fill(Shelf::Holds(holds), tones.path() + QLatin1Char('/')));
        Program program;
        const MainLayout main = startAndFindMain(program);
        QVERIFY(main.window);
        QStringList asked{kStartUpSound};
        for (int book : {1, 2}) {
            x->click(mainButton(main, book == 1 ? 13680 : 6720));
            QString pageName = BookCatalogue::firstPage(book);
            Window window = waitForNewWindow({main.window});
            QVERIFY(window);
            for (int step = 0; step < 2; ++step) {
                const PageSpec& page = BookCatalogue::page(pageName);
                x->click(padButtonOnScreen(window, page, PadButton::Play));
                asked << narrationOf(pageName);
                x->click(padButtonOnScreen(window, page, PadButton::Next));
                pageName = page.nextPage;
                window = waitForNewWindow({main.window, window});
                QVERIFY2(window, qPrintable(pageName));
            }
            x->click(padButtonOnScreen(window, BookCatalogue::page(pageName), PadButton::Close));
            QVERIFY(waitForMainAlone(main.window));
        }
        // Every sound at each of its three Windows locations.
        QStringList missing;
        (void)QTest::qWaitFor(
            [&] {
                missing.clear();
                const QString log = program.mediaLog().join('\n');
                for (const QString& file : asked)
                    for (const QString& root : kWindowsRoots)
                        if (!log.contains(quoted(root + file)))
                            missing << root + file;
                return missing.isEmpty();
            },
            kWaitMs);
        QVERIFY2(missing.isEmpty(),
                 qPrintable("not asked for: " + missing.join(", ") + "\n" + program.mediaLog().join('\n')));
        // No message box came meanwhile: the main window is alone and active.
        QCOMPARE(x->shown().size(), std::size_t(1));
        QVERIFY(program.running());
        exitThroughTheMenu(program, main);
    }
};

QTEST_MAIN(TestUnderWine)
#include "tst_wine.moc"

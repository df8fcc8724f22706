// The two books: the catalogue's rings, page turning with its step order,
// narration, the page layout, focus, and what survives hiding and closing.
#include "books/book_catalogue.h"
#include "books/page_window.h"
#include "support/narrations.h"
#include "support/program_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace lumo;
using lumo::testing::ProgramFixture;
using lumo::testing::visibleProgramWindows;

namespace {

// Casts whatever window the fixture's registry holds under the name to a PageWindow; the tests
// pass it only names of book pages.
PageWindow* page(ProgramFixture& program, const QString& name) {
    return static_cast<PageWindow*>(program.registry->window(name));
}

// Drops the main window Form1 from the visible windows' names, so that what is left are the pages;
// a count of 1 then means exactly one page is on screen.
QStringList visiblePages() {
    QStringList visible = visibleProgramWindows();
    visible.removeAll(QStringLiteral("Form1"));
    return visible;
}

} // namespace

// Tests of the two books through the fixture: catalogue links, turning, narration, layout, focus,
// hiding and closing.
class TestBooks : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;

private Q_SLOTS:
    // Each test gets a new fixture with Form1 shown, so windows and players from one test never
    // carry into the next.
    void init() {
        program = std::make_unique<ProgramFixture>();
        program->show("Form1");
    }
    void cleanup() { program.reset(); }

    // Walks every catalogue row and checks that both neighbours lie in the same book and link back
    // to it, so that next and previous form one ring per book.
    void catalogueInvariants() {
        QSet<QString> names, narrations;
        for (const PageSpec& row : BookCatalogue::pages()) {
            names << row.windowName;
            narrations << row.narration;
            const PageSpec& next = BookCatalogue::page(row.nextPage);
            const PageSpec& previous = BookCatalogue::page(row.previousPage);
            QCOMPARE(next.book, row.book);
            QCOMPARE(previous.book, row.book);
            QCOMPARE(next.previousPage, row.windowName);
            QCOMPARE(previous.nextPage, row.windowName);
            // Positions run from 1 to the book's size and wrap. For example, in book 1 (11 pages),
            // position 3 gives 3 % 11 + 1 = 4, and position 11 gives 11 % 11 + 1 = 1.
            const int pages = row.book == 1 ? 11 : 9;
            QCOMPARE(next.position, row.position % pages + 1);
        }
        // 20 is the sum of 11 and 9 pages. Equal set sizes mean that no two rows share a window
        // name or a narration file.
        QCOMPARE(names.size(), 20);
        QCOMPARE(narrations.size(), 20);
        QCOMPARE(BookCatalogue::firstPage(1), QStringLiteral("Form2"));
        QCOMPARE(BookCatalogue::firstPage(2), QStringLiteral("Form13"));
        QCOMPARE(BookCatalogue::page("Form2").position, 1);
        QCOMPARE(BookCatalogue::page("Form13").position, 1);
    }

    // Each expected walk starts and ends at the first page, so its length is the page count plus
    // one: 12 for book 1 and 10 for book 2. On Form1, Command1 opens book 1 and Command2 opens
    // book 2; on a page, Command2 turns forward and Command4 turns back.
    void nextWalksTheRingAndPreviousWalksItBack_data() {
        QTest::addColumn<QString>("bookButton");
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QStringList>("visited");
        const QStringList book1{"Form2", "Form11", "Form3", "Form4",  "Form5",  "Form6",
                                "Form7", "Form8",  "Form9", "Form12", "Form10", "Form2"};
        const QStringList book2{"Form13", "Form14", "Form15", "Form16", "Form17",
                                "Form18", "Form19", "Form20", "Form21", "Form13"};
        // Reversing a list that begins and ends at the first page yields the backward walk from
        // that same page. Book 1 backward goes Form2, Form10, Form12, and so on.
        QStringList book1Back(book1.rbegin(), book1.rend());
        QStringList book2Back(book2.rbegin(), book2.rend());
        QTest::newRow("book 1 next") << "Command1"
                                     << "Command2" << book1;
        QTest::newRow("book 1 previous") << "Command1"
                                         << "Command4" << book1Back;
        QTest::newRow("book 2 next") << "Command2"
                                     << "Command2" << book2;
        QTest::newRow("book 2 previous") << "Command2"
                                         << "Command4" << book2Back;
    }
    void nextWalksTheRingAndPreviousWalksItBack() {
        QFETCH(QString, bookButton);
        QFETCH(QString, turn);
        QFETCH(QStringList, visited);
        program->click("Form1", bookButton);
        // The walk begins with the page that the book button showed.
        QStringList seen{visiblePages()};
        // This makes visited.size() - 1 turns, and each turn is clicked on the page reached last.
        for (int press = 1; press < visited.size(); ++press) {
            program->click(seen.last(), turn);
            const QStringList visible = visiblePages();
            // Exactly one visible page means the page turned from was hidden as the next one
            // appeared.
            QCOMPARE(visible.size(), 1);
            seen << visible.first();
        }
        QCOMPARE(seen, visited);
    }

    // One row per narration. Book 1 pages expect volume 100 and book 2 pages expect volume 50.
    void playSpeaksThePagesOwnNarration_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("narration");
        QTest::addColumn<int>("volume");
        for (const lumo::testing::Narration& row : lumo::testing::kNarrations)
            QTest::newRow(row.page) << QString::fromLatin1(row.page) << QString::fromLatin1(row.file)
                                    << (row.book == 1 ? 100 : 50);
    }
    void playSpeaksThePagesOwnNarration() {
        QFETCH(QString, page);
        QFETCH(QString, narration);
        QFETCH(int, volume);
        program->show(page);
        program->click(page, "Command1");
        // Trio 1 belongs to the page, because Form1's trio comes first. The same file name is
        // looked up under each of the three roots, in root order.
        QCOMPARE(program->locationsOfTrio(1),
                 (QStringList{"/r1/" + narration, "/r2/" + narration, "/r3/" + narration}));
        // Players 3 to 5 make up that page's trio, and each must carry the book's volume.
        for (int k = 3; k < 6; ++k)
            QCOMPARE(program->players.players()[k]->settings, (PlayerSettings{volume, 1}));
    }

    // Form9 and Form12 do not follow the file-number pattern: Form9 plays 10.m4a and Form12 plays
    // 9.m4a.
    void swappedNarrationsOfForm9AndForm12() {
        QCOMPARE(BookCatalogue::page("Form9").narration, QStringLiteral("10.m4a"));
        QCOMPARE(BookCatalogue::page("Form12").narration, QStringLiteral("9.m4a"));
    }

    void pageLeftIsStoppedOnlyAfterItsNeighbourIsOnScreen() {
        program->click("Form1", "Command1");
        program->click("Form2", "Command1");
        QStringList seenAtStop;
        // The hook records the visibility of both pages at the moment each stop happens.
        program->players.onStop = [&] {
            QWidget* next = program->registry->window("Form11");
            seenAtStop << QStringLiteral("Form2 %1, Form11 %2")
                              .arg(page(*program, "Form2")->isVisible())
                              .arg(next && next->isVisible());
        };
        program->click("Form2", "Command2");
        // There are three stops, one per player of Form2's trio. Every one of them comes after
        // Form2 is hidden and Form11 is shown.
        QCOMPARE(seenAtStop, QStringList(3, "Form2 0, Form11 1"));
        // Form11 was created silent: its show neither plays nor stops it.
        for (int k = 6; k < 9; ++k) {
            QVERIFY(program->players.players()[k]->locations.isEmpty());
            QCOMPARE(program->players.players()[k]->stops, 0);
        }
        // The start-up sound goes on.
        QCOMPARE(program->players.players()[0]->stops, 0);
    }

    // Book 2 opens first and book 1 second, so the trios are numbered Form1, Form13, Form2. Only
    // Form2 plays before its close button (Command3) is pressed.
    void closeButtonHidesAndSilences() {
        program->click("Form1", "Command2");
        program->click("Form1", "Command1");
        program->click("Form13", "Command1");
        program->click("Form2", "Command1");
        program->click("Form2", "Command3");
        QVERIFY(!page(*program, "Form2")->isVisible());
        QVERIFY(page(*program, "Form13")->isVisible());
        // hidden, not destroyed
        QCOMPARE(lumo::testing::programWindows(), (QStringList{"Form1", "Form13", "Form2"}));
        // trios: Form1 0-2, Form13 3-5, Form2 6-8
        for (int k = 6; k < 9; ++k)
            QCOMPARE(program->players.players()[k]->stops, 1);
        // Closing one page leaves the start-up trio and the other book's narration sounding.
        for (int k : {0, 1, 2, 3, 4, 5}) {
            QVERIFY(program->players.players()[k]->sounding());
            QCOMPARE(program->players.players()[k]->stops, 0);
        }
    }

    void windowSettings() {
        QWidget* window = program->show("Form5");
        QVERIFY(window->windowTitle().isEmpty());
        QVERIFY(!window->parentWidget());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->palette().color(QPalette::Window), QColor(Qt::white));
        // The window is centred on the available screen area within one pixel, which allows for
        // rounding when a size is odd.
        const QPoint offCentre = window->geometry().center() - window->screen()->availableGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 1);
    }

    // Children are listed back to front, so the first three names give the bottom of the stacking
    // order.
    void stackingFromBackToFront() {
        QWidget* window = program->show("Form2");
        const QObjectList children = window->children();
        QStringList order;
        for (QObject* child : children)
            if (child->isWidgetType())
                order << child->objectName();
        QCOMPARE(order.mid(0, 3), (QStringList{"Picture", "Image1", "Image2"}));
        // where the pictures overlap, the side picture covers the page picture
        const QPoint overlap(550, 100);
        QCOMPARE(window->childAt(overlap)->objectName(), QStringLiteral("Image2"));
        // buttons lie above the page picture
        QWidget* form4 = program->show("Form4");
        QCOMPARE(form4->childAt(QPoint(530, 445))->objectName(), QStringLiteral("Command4"));
    }

    // The expected focus chains list the four buttons starting from the one focused on creation;
    // the order differs from page to page.
    void focusOnCreation_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Form2: next first")
            << "Form2" << QStringList{"Command2", "Command3", "Command4", "Command1"};
        QTest::newRow("Form7: close first")
            << "Form7" << QStringList{"Command3", "Command2", "Command4", "Command1"};
        QTest::newRow("Form12: close first")
            << "Form12" << QStringList{"Command3", "Command2", "Command4", "Command1"};
        QTest::newRow("Form17: play first")
            << "Form17" << QStringList{"Command1", "Command4", "Command3", "Command2"};
    }
    void focusOnCreation() {
        QFETCH(QString, page);
        QFETCH(QStringList, order);
        QWidget* window = program->show(page);
        QWidget* focus = window->focusWidget();
        QStringList chain;
        // The loop follows the chain through four buttons only.
        for (int i = 0; i < 4; ++i) {
            chain << focus->objectName();
            focus = focus->nextInFocusChain();
            // Widgets that take no focus, such as pictures and labels, are stepped over so that
            // only buttons are counted.
            while (focus->focusPolicy() == Qt::NoFocus)
                focus = focus->nextInFocusChain();
        }
        QCOMPARE(chain, order);
    }

    // The page is moved and played, then left with Next and reached again with Previous from
    // Form11.
    void hiddenPageComesBackWhereItWasAndSilent() {
        program->click("Form1", "Command1");
        PageWindow* first = page(*program, "Form2");
        first->move(40, 30);
        const QRect where = first->geometry();
        program->click("Form2", "Command1");
        program->click("Form2", "Command2");
        program->click("Form11", "Command4");
        // Getting the same pointer back shows that the hidden page was reused rather than rebuilt.
        QCOMPARE(page(*program, "Form2"), first);
        QCOMPARE(first->geometry(), where);
        // Players 3 to 5 are Form2's trio. Leaving the page silenced them, and showing it again
        // did not restart them.
        for (int k = 3; k < 6; ++k)
            QVERIFY(!program->players.players()[k]->sounding());
    }

    void closeBoxDestroysAndANewPageIsCreatedAfresh() {
        program->click("Form1", "Command1");
        program->click("Form2", "Command1");
        PageWindow* first = page(*program, "Form2");
        const QRect centred = first->geometry();
        first->move(10, 10);
        first->findChild<QPushButton*>("Command1")->setFocus();
        QVERIFY(first->close());
        // Delivering the deferred deletes makes the closed window's destruction finish before the
        // checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int k = 3; k < 6; ++k)
            QVERIFY(!program->players.players()[k]->alive); // its narration ended with it
        QVERIFY(program->registry->window("Form1")->isVisible());
        program->click("Form1", "Command1");
        PageWindow* again = page(*program, "Form2");
        // The new page is centred again instead of appearing at the old page's position of (10,
        // 10).
        QCOMPARE(again->geometry(), centred);
        // Focus starts on Command2 again, even though the destroyed page had Command1 focused.
        QCOMPARE(again->focusWidget()->objectName(), QStringLiteral("Command2"));
        // The count is nine: Form1's three players, the destroyed page's three (still listed but
        // not alive), and the new page's three.
        QCOMPARE(program->players.players().size(), std::size_t(9)); // a new, empty trio
        for (int k = 6; k < 9; ++k)
            QVERIFY(program->players.players()[k]->locations.isEmpty());
    }

    // Form2 is shown again beside Form11 while Form11 is still sounding.
    void nextOntoAVisiblePageLeavesItsSoundAlone() {
        program->click("Form1", "Command1");  // Form2
        program->click("Form2", "Command2");  // Form11
        program->click("Form11", "Command1"); // Form11 sounds
        program->click("Form1", "Command1");  // Form2 again, beside Form11
        QCOMPARE(visiblePages().size(), 2);
        program->click("Form2", "Command2");
        QVERIFY(page(*program, "Form11")->isVisible());
        QVERIFY(!page(*program, "Form2")->isVisible());
        // Player 6 is the first of Form11's trio, after Form1's and Form2's.
        const auto& form11Player = program->players.players()[6];
        QVERIFY(form11Player->sounding());
        // One location means turning onto a page that is already visible neither replays nor
        // reloads its narration.
        QCOMPARE(form11Player->locations.size(), 1);
    }

    // Each of the nine players, the start-up trio and one trio per book, must be sounding at the
    // same time.
    void pagesOfBothBooksSoundAtOnce() {
        program->click("Form1", "Command1");
        program->click("Form1", "Command2");
        program->click("Form2", "Command1");
        program->click("Form13", "Command1");
        for (const auto& player : program->players.players())
            QVERIFY(player->sounding());
    }
};

QTEST_MAIN(TestBooks)
#include "tst_books.moc"

// The window registry: one window per kind, Load and Unload, show, hide,
// close requests, the end of the program and failures inside handlers.
#include "shell/twips.h"
#include "shell/window_registry.h"
#include "shell/window_setup.h"
#include "support/program_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>

using namespace lumo;

// Counts the windows shown while it lives.
struct ShowWatch : QObject {
    // Installed on the application, the filter sees every object's events, so windows shown
    // through the registry are counted without any hook into it.
    ShowWatch() { qApp->installEventFilter(this); }
    // Only Show events of top-level widgets count; returning false lets every event go on to its
    // window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++shown;
        return false;
    }
    int shown = 0;
};

// init gives each case a fresh registry with Main (which has load and unload handlers), Page and
// Other; events keeps the create, load and unload lines in the order they ran, and failures and
// exits collect what the registry reports through its two callbacks.
class TestRegistry : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRegistry> registry;
    QStringList events;
    QStringList failures;
    int exits = 0;
    // When set, the creator or the load handler throws, to see how show fails.
    bool failCreation = false;
    bool failLoad = false;

    void defineKind(const QString& kind, bool handlers) {
        WindowDefinition definition;
        // Creation throws before it logs, so a failed creation leaves no "create" line; the object
        // name is the kind so existingWindows can find the window.
        definition.create = [this, kind] {
            if (failCreation)
                throw std::runtime_error("cannot create " + kind.toStdString());
            events << "create " + kind;
            auto window = std::make_unique<QWidget>();
            window->setObjectName(kind);
            window->setGeometry(100, 100, 200, 150);
            return window;
        };
        if (handlers) {
            definition.load = [this, kind](QWidget& window) {
                // The visibility at load time is logged; the tests expect visible=0, so load runs
                // before the window is first shown.
                events << QStringLiteral("load %1 visible=%2").arg(kind).arg(window.isVisible());
                if (failLoad)
                    throw std::runtime_error("load failed");
            };
            definition.unload = [this, kind](QWidget&) { events << "unload " + kind; };
        }
        registry->define(kind, definition);
    }

    // The kinds the registry holds a window for, asked one by one.
    QStringList heldKinds() const {
        QStringList held;
        // Ender is asked for too, though only one case defines it; a kind the registry does not
        // hold yields null.
        for (const char* kind : {"Main", "Page", "Other", "Ender"})
            if (registry->window(kind))
                held << kind;
        return held;
    }

    // The test's windows that exist, as a user's tools find them.
    static QStringList existingWindows() {
        // Windows closed through the registry are deleted later; running the deferred deletes
        // first keeps a closed window out of the list, which is sorted for comparison.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (QStringList{"Main", "Page", "Other"}.contains(widget->objectName()))
                found << widget->objectName();
        found.sort();
        return found;
    }

private Q_SLOTS:
    void init() {
        events.clear();
        failures.clear();
        exits = 0;
        failCreation = failLoad = false;
        // The first callback gets the failure message, the second the exit status, which is only
        // counted.
        registry = std::make_unique<WindowRegistry>([this](const QString& m) { failures << m; },
                                                    [this](int) { ++exits; });
        defineKind("Main", true);
        defineKind("Page", false);
        defineKind("Other", false);
    }
    void cleanup() { registry.reset(); }

    void nothingExistsBeforeItsFirstShow() {
        QVERIFY(heldKinds().isEmpty());
        QVERIFY(existingWindows().isEmpty());
        registry->show("Main");
        QCOMPARE(heldKinds(), QStringList{"Main"});
        QCOMPARE(existingWindows(), QStringList{"Main"});
        QVERIFY(events.contains("create Main"));
    }

    // Minimise, show again, hide and show: the window is made and loaded once, and the later shows
    // only bring it back.
    void loadRunsOnceBeforeTheWindowIsVisible() {
        QWidget* first = registry->show("Main");
        QVERIFY(first->isVisible());
        first->showMinimized();
        QWidget* again = registry->show("Main");
        registry->hide(*again);
        registry->show("Main");
        QCOMPARE(again, first);
        QCOMPARE(events, (QStringList{"create Main", "load Main visible=0"}));
    }

    void transitions_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("sameWindow");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("creations");
        QTest::newRow("show visible") << QStringList{"show", "show"} << true << true << 1;
        QTest::newRow("hide then show") << QStringList{"show", "hide", "show"} << true << true << 1;
        QTest::newRow("hide") << QStringList{"show", "hide"} << true << false << 1;
        // Only a close destroys the window, so the show after it creates a second one: two
        // creations and a different window.
        QTest::newRow("close then show") << QStringList{"show", "close", "show"} << false << true << 2;
        QTest::newRow("show many times")
            << QStringList{"show", "show", "hide", "show", "show"} << true << true << 1;
    }
    void transitions() {
        QFETCH(QStringList, steps);
        QFETCH(bool, sameWindow);
        QFETCH(bool, visible);
        QFETCH(int, creations);
        QPointer<QWidget> first;
        for (const QString& step : steps) {
            if (step == "show") {
                QWidget* shown = registry->show("Page");
                // first holds the window while only one creation has happened; after close then
                // show it still points at the closed window, which turns null once deleted.
                if (events.count("create Page") == 1)
                    first = shown;
            } else if (step == "hide") {
                registry->hide(*registry->window("Page"));
            } else {
                registry->window("Page")->close();
                // The deferred delete runs here so the closed window is really destroyed before
                // the next step.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        QWidget* now = registry->window("Page");
        QVERIFY(now);
        QCOMPARE(now == first.data(), sameWindow);
        QCOMPARE(first.isNull(), !sameWindow); // the closed window is gone
        QCOMPARE(now->isVisible(), visible);
        QCOMPARE(events.count("create Page"), creations);
        QCOMPARE(heldKinds(), QStringList{"Page"});
        QCOMPARE(existingWindows(), QStringList{"Page"}); // a closed one is gone
    }

    void hiddenWindowComesBackWhereItWasLeft() {
        QWidget* page = registry->show("Page");
        page->setGeometry(321, 234, 250, 170);
        registry->hide(*page);
        registry->show("Page");
        QCOMPARE(page->geometry(), QRect(321, 234, 250, 170));
    }

    void closeRunsUnloadAndFreesTheSlot() {
        QPointer<QWidget> window = registry->show("Main");
        registry->show("Page");
        // The close is accepted and unload runs at once, freeing the slot, but the widget lives on
        // until the deferred delete below.
        QVERIFY(window->close());
        QCOMPARE(events.last(), QStringLiteral("unload Main"));
        QVERIFY(!registry->window("Main"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QVERIFY(registry->window("Page")); // closing one window touches no other
        registry->show("Main");
        QCOMPARE(events.count("create Main"), 2);
        // Showing Main again runs create and load a second time, load again before the window is
        // visible.
        QCOMPARE(events.count("load Main visible=0"), 2);
    }

    void endProgramDestroysEveryWindowWithoutUnload() {
        QPointer<QWidget> main = registry->show("Main");
        QPointer<QWidget> page = registry->show("Page");
        registry->hide(*registry->window("Page"));
        bool stepAfterEndRan = false;
        // endProgram does not return into the handler, so the step after it never runs; windows
        // leave the screen and their slots are emptied at once, but the widgets are destroyed only
        // with the registry, and no unload runs.
        registry->runHandler([&] {
            registry->endProgram();
            stepAfterEndRan = true;
        });
        QVERIFY(!stepAfterEndRan);
        QCOMPARE(exits, 1);
        QVERIFY(registry->hasEnded());
        QVERIFY(heldKinds().isEmpty());
        QVERIFY(main && !main->isVisible()); // gone from the screen at once
        QVERIFY(page && !page->isVisible());
        registry.reset(); // as the program ends
        QVERIFY(!main);
        QVERIFY(!page);
        QVERIFY(!events.contains("unload Main"));
        QVERIFY(failures.isEmpty());
    }

    void unloadThatEndsTheProgramEndsIt() {
        // Ender has a creator, no load, and an unload that ends the program; closing it runs that
        // unload, which empties every slot, Page's included, without a failure.
        registry->define(
            "Ender",
            {[] { return std::make_unique<QWidget>(); }, {}, [this](QWidget&) { registry->endProgram(); }});
        registry->show("Page");
        QWidget* ender = registry->show("Ender");
        ender->close();
        QCOMPARE(exits, 1);
        QVERIFY(heldKinds().isEmpty());
        QVERIFY(failures.isEmpty());
    }

    void failureInsideAHandlerIsReportedAndEndsTheProgram() {
        registry->show("Page");
        bool laterStepRan = false;
        // A throw inside a handler is reported with its message, ends with exit status 1 and
        // empties every slot; the rest of the handler is skipped.
        registry->runHandler([&] {
            throw std::runtime_error("the disk is on fire");
            laterStepRan = true;
        });
        QVERIFY(!laterStepRan);
        QCOMPARE(failures, QStringList{"the disk is on fire"});
        QCOMPARE(exits, 1);
        QCOMPARE(registry->exitStatus(), 1);
        QVERIFY(heldKinds().isEmpty());
    }

    void failingCreationOrLoadIsAFailureOfShow_data() {
        QTest::addColumn<bool>("creation");
        QTest::newRow("creation") << true;
        QTest::newRow("load") << false;
    }
    void failingCreationOrLoadIsAFailureOfShow() {
        QFETCH(bool, creation);
        failCreation = creation;
        failLoad = !creation;
        // No show is counted in either row: the load handler runs before the window is shown, so a
        // failing show never puts a window on screen.
        ShowWatch watch;
        registry->runHandler([&] { registry->show("Main"); });
        QCOMPARE(failures.size(), 1);
        QCOMPARE(exits, 1);
        QVERIFY(heldKinds().isEmpty());
        QCOMPARE(watch.shown, 0); // nothing was ever on the screen, not even for a moment
    }

    // Messages are written in UTF-8 and read back as such, whatever the
    // locale's own encoding.
    void failureMessagesKeepTheirLetters() {
        registry->runHandler([] { throw std::runtime_error("Le son « été.m4a » n’a pas pu être lu"); });
        // The expected text is spelled in UTF-16 escapes, so it does not rest on how this source
        // file is read.
        QCOMPARE(failures, QStringList{QString::fromUtf16(u"Le son \u00ab \u00e9t\u00e9.m4a \u00bb "
                                                          u"n\u2019a pas pu \u00eatre lu")});
    }

    // No screen at all: the window is not made, and the user is told why.
    void noScreenIsAFailureNotACrash() {
        registry->define("Lost", {[] {
                                      auto window = std::make_unique<QWidget>();
                                      // With no screen given, placing the window fails, and show
                                      // reports the message below instead of making the window.
                                      centreOnScreen(*window, QSize(200, 150), nullptr);
                                      return window;
                                  },
                                  {},
                                  {}});
        registry->runHandler([&] { registry->show("Lost"); });
        QCOMPARE(failures, QStringList{"There is no screen to show the window on."});
        QCOMPARE(exits, 1);
    }

    void unknownKindIsAFailure() {
        registry->runHandler([&] { registry->show("Nowhere"); });
        QCOMPARE(failures.size(), 1);
        QCOMPARE(exits, 1);
    }

    // No owner, neither as a parent widget nor as the native window's
    // transient parent (which the window system would keep above its owner
    // and minimise with it): the registry's windows, and every kind of the
    // program's own.
    void windowsHaveNoOwner() {
        QWidget* main = registry->show("Main");
        QWidget* page = registry->show("Page");
        for (QWidget* window : {main, page}) {
            QVERIFY(!window->parentWidget());
            QVERIFY(window->isWindow());
            QVERIFY(window->windowHandle());
            QVERIFY(!window->windowHandle()->transientParent());
        }
        // Minimising Main leaves Page shown and not minimised, so neither window follows the
        // other.
        main->showMinimized();
        QVERIFY(page->isVisible());
        QVERIFY(!page->isMinimized());

        // The test registry is dropped first so its windows are gone before the program's own
        // kinds are checked.
        registry.reset();
        lumo::testing::ProgramFixture program;
        for (const char* kind : {"Form1", "Form2", "Form13", "Form21", "frmAbout", "frmAbout1"}) {
            QWidget* window = program.show(kind);
            QVERIFY2(!window->parentWidget(), kind);
            QVERIFY2(window->windowHandle(), kind);
            QVERIFY2(!window->windowHandle()->transientParent(), kind);
        }
        // shown again, after the others
        for (const char* kind : {"Form2", "frmAbout"})
            QVERIFY2(!program.show(kind)->windowHandle()->transientParent(), kind);
    }

    void twipsConvertToPixels_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        // Fifteen twips make one pixel: 13755 / 15 = 917, 700 / 15 = 46.7 comes out as 47, and
        // -240 / 15 = -16.
        QTest::newRow("one pixel") << 15 << 1;
        QTest::newRow("client width") << 13755 << 917;
        QTest::newRow("button 700 rounds up") << 700 << 47;
        QTest::newRow("button 750") << 750 << 50;
        QTest::newRow("negative top") << -240 << -16;
        QTest::newRow("pad shift") << -15 << -1;
        QTest::newRow("zero") << 0 << 0;
    }
    void twipsConvertToPixels() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(twipsToPixels(twips), pixels);
    }
};

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"

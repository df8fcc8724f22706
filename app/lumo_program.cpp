#include "app/lumo_program.h"

#include "app/main_window.h"
#include "assets/picture_store.h"
#include "books/book_catalogue.h"
#include "books/page_window.h"
#include "info/info_window.h"
#include "media/media_backend.h"
#include "media/media_engine.h"
#include "media/media_log.h"
#include "shell/display_choice.h"
#include "shell/platform_window.h"
#include "shell/window_registry.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace lumo {
namespace {

// Starts the sound engine right after the first paint of a window, so that
// the sound stack never holds up the first sight of the program.
class StartAfterFirstPaint final : public QObject {
public:
    StartAfterFirstPaint(QWidget& window, MediaEngine& engine) : QObject(&window), engine_(engine) {
        window.installEventFilter(this);
        // A window that is never painted (minimised at start) still sounds.
        QTimer::singleShot(1000, this, &StartAfterFirstPaint::startEngine);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &StartAfterFirstPaint::startEngine, Qt::QueuedConnection);
        return false;
    }

private:
    void startEngine() {
        engine_.start();
        deleteLater();
    }
    MediaEngine& engine_;
};

} // namespace

void defineWindows(WindowRegistry& registry, MediaPlayerFactory& players, const MediaRoots& roots,
                   ExitQuestion askToExit) {
    if (!askToExit)
        askToExit = [&registry] { return askExitConfirmation(registry.mainWindow()); };
    registry.define(QStringLiteral("Form1"),
                    {[&registry, &players, roots, askToExit] {
                         return std::make_unique<MainWindow>(registry, players, roots, askToExit);
                     },
                     [](QWidget& window) { static_cast<MainWindow&>(window).load(); },
                     [&registry](QWidget&) { registry.endProgram(); }});
    for (const PageSpec& page : BookCatalogue::pages())
        registry.define(page.windowName, {[&registry, &players, roots, &page] {
                                              return std::make_unique<PageWindow>(page, registry, players,
                                                                                  roots);
                                          },
                                          {},
                                          {}});
    for (const InfoWindowData& info : InfoCatalogue::windows())
        registry.define(
            info.windowName,
            {[&registry, &info] { return std::make_unique<InfoWindow>(info, registry); }, {}, {}});
}

void composeProgram(WindowRegistry& registry, MediaEngine& engine, const MediaRoots& roots,
                    ExitQuestion askToExit) {
    QObject::connect(&engine, &MediaEngine::backendMissing, &registry, [&registry] {
        registry.runHandler([] {
            throw std::runtime_error("The sound player cannot be created: no media backend is available.");
        });
    });
    defineWindows(registry, engine, roots, std::move(askToExit));
}

int runProgram(int argc, char* argv[], const MediaRoots& roots) {
    switch (prepareDisplay(argc, argv)) {
    case DisplayChoice::NoDisplay:
        std::fprintf(stderr, "lumo: no display to show the book on\n");
        return 1;
    default:
        break;
    }
    prepareMediaBackend();
    std::optional<PlatformStartGuard> starting(std::in_place, argc, argv);
    QApplication app(argc, argv);
    starting.reset();
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMO_DESKTOP_ID));
    routeMediaMessages();
    app.setQuitOnLastWindowClosed(false); // the program ends only through endProgram

    MediaEngine engine;
    int status = 0;
    {
        WindowRegistry registry;
        composeProgram(registry, engine, roots);
        registry.runHandler([&] {
            QApplication::setWindowIcon(PictureStore::icon(QStringLiteral("Form1.Icon")));
            QWidget* mainWindow = registry.show(QStringLiteral("Form1"));
            new StartAfterFirstPaint(*mainWindow, engine);
        });
        status = registry.hasEnded() ? registry.exitStatus() : app.exec();
    } // every window and its players go here
    // A media thread held up by a disk that does not answer is not waited
    // for: the process ends, and its sound with it.
    if (!engine.finish(QDeadlineTimer(500)))
        endProcessNow(status);
#if defined(Q_OS_WIN)
    // The media backend's own end may still wait for its threads.
    endProcessNow(status);
#else
    return status;
#endif
}

} // namespace lumo

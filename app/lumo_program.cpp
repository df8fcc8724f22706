#include "app/lumo_program.h"

#include "app/main_window.h"
#include "app/platform_window.h"
#include "app/window_registry.h"
#include "assets/picture_store.h"
#include "books/book_catalogue.h"
#include "books/page_window.h"
#include "info/info_window.h"
#include "media/qt_media_player.h"

#include <QApplication>

#include <cstdio>

namespace lumo {

void defineWindows(WindowRegistry& registry, MediaPlayerFactory& players, const MediaRoots& roots,
                   ExitQuestion askToExit) {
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

int runProgram(int argc, char* argv[], const MediaRoots& roots) {
    if (!displayReachable()) {
        std::fprintf(stderr, "lumo: no display to show the book on\n");
        return 1;
    }
    prepareMediaBackend();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMO_DESKTOP_ID));
    silenceMediaMessages();
    app.setQuitOnLastWindowClosed(false); // the program ends only through endProgram

    QtMediaPlayerFactory players;
    WindowRegistry registry;
    defineWindows(registry, players, roots);
    registry.runHandler([&] {
        QApplication::setWindowIcon(PictureStore::icon(QStringLiteral("Form1.Icon")));
        registry.show(QStringLiteral("Form1"));
    });
    if (registry.hasEnded())
        return registry.exitStatus();
    return app.exec();
}

} // namespace lumo

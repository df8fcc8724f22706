#pragma once

#include "app/exit_confirmation.h"
#include "media/player_trio.h"

#include <QMainWindow>

class QPushButton;

namespace lumo {

class WindowRegistry;

// Form1: the title page. Its two picture buttons open the books, its menu
// bar opens the information windows and ends the program, and its players
// sound the start-up sound.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(WindowRegistry& registry, MediaPlayerFactory& players, const MediaRoots& roots,
               ExitQuestion askToExit);

    // The Load handler: the start-up sound.
    void load();
    // The Click of "Ndurui": ends the program when the answer is OK.
    void confirmExit();

    static constexpr PlayerSettings kPlayerSettings{9, 150};           // the quiet, repeating start-up sound
    static constexpr QSize restoredClientSize() { return {917, 578}; } // 13755 x 8670 twips

private:
    void buildPictures(QWidget* client);
    void buildMenu();

    WindowRegistry& registry_;
    PlayerTrio trio_;
    ExitQuestion askToExit_;
};

} // namespace lumo

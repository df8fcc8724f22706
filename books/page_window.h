#pragma once

#include "books/book_catalogue.h"
#include "media/player_trio.h"

#include <QWidget>

class QPushButton;

namespace lumo {

class WindowRegistry;

// The template of every page window: the page picture, the side picture, the
// pad of four buttons and the players of the page's narration. Everything
// that differs between pages comes from its PageSpec.
class PageWindow final : public QWidget {
    Q_OBJECT
public:
    PageWindow(const PageSpec& data, WindowRegistry& registry, MediaPlayerFactory& players,
               const MediaRoots& roots);

    QPushButton* padButton(PadButton which) const;

    // The button handlers.
    void playNarration();
    void turnTo(const QString& neighbour);
    void closePage();

private:
    void buildPictures();
    void buildPad();

    const PageSpec& data_;
    WindowRegistry& registry_;
    PlayerTrio trio_;
};

} // namespace lumo

#pragma once

#include "media/media_player.h"
#include "media/media_roots.h"

#include <array>

namespace lumo {

// The three hidden players of a window that sounds. play hands the same file
// to all three at once, player k under root k, so whichever root holds the
// file sounds and the others stay silent. The trio remembers nothing itself.
class PlayerTrio {
public:
    PlayerTrio(const PlayerSettings& settings, const MediaRoots& roots, MediaPlayerFactory& factory);

    void play(const QString& fileName);
    void stop();

private:
    MediaRoots roots_;
    std::array<std::unique_ptr<MediaPlayer>, 3> players_;
};

} // namespace lumo

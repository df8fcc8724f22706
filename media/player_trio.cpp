/*
 * Makes players 0 to 2 from one factory and keeps its own copy of the roots for resolving names
 * later.
 */
#include "media/player_trio.h"

namespace lumo {

PlayerTrio::PlayerTrio(const PlayerSettings& settings, const MediaRoots& roots, MediaPlayerFactory& factory)
    : roots_(roots) {
    for (int k = 0; k < 3; ++k)
        players_[k] = factory.create(settings, k);
}

void PlayerTrio::play(const QString& fileName) {
    // Root k resolves the name for player k, so the index pairs player and root.
    for (int k = 0; k < 3; ++k)
        players_[k]->setLocation(roots_.location(k, fileName));
}

void PlayerTrio::stop() {
    for (auto& player : players_)
        player->stop();
}

} // namespace lumo

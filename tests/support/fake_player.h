#pragma once

#include "media/media_player.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace lumo::testing {

// Records what every player of every trio is told, in one shared log.
class FakePlayerFactory final : public MediaPlayerFactory {
public:
    struct Player {
        PlayerSettings settings;
        int root = -1;
        QStringList locations; // every assignment, in order
        int stops = 0;
        bool alive = true;
        bool sounding() const { return alive && !locations.isEmpty() && !stoppedSinceLastPlay; }
        bool stoppedSinceLastPlay = false;
    };

    std::unique_ptr<MediaPlayer> create(const PlayerSettings& settings, int root) override;

    // Players in the order of creation; trio n holds players 3n, 3n+1, 3n+2.
    const std::vector<std::shared_ptr<Player>>& players() const { return players_; }
    QStringList log;              // "set <location>", "stop <player index>"
    std::function<void()> onStop; // runs inside every stop

private:
    std::vector<std::shared_ptr<Player>> players_;
};

} // namespace lumo::testing

#pragma once

#include <QString>

#include <memory>

namespace lumo {

// Fixed settings of the players of one window family (the windows hold
// their own).
struct PlayerSettings {
    int volume;    // 0 (silent) to 100 (full)
    int playCount; // passes through the media after each assignment

    friend constexpr bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

// One hidden media player, bound to one media root. Assigning a location
// starts it from the start as soon as the file opens; a file that is
// missing or cannot be opened leaves it silent. Both calls only hand the
// work over: whatever the file system or the sound stack does, the caller
// does not wait for it.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void setLocation(const QString& location) = 0;
    virtual void stop() = 0;
};

class MediaPlayerFactory {
public:
    virtual ~MediaPlayerFactory() = default;
    // The player that serves media root `root` (0, 1 or 2).
    virtual std::unique_ptr<MediaPlayer> create(const PlayerSettings& settings, int root) = 0;
};

} // namespace lumo

#pragma once

#include "media/media_player.h"

#include <QDeadlineTimer>
#include <QObject>

#include <array>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>

namespace lumo {

// The sound engine: one thread per media root, each with its own event
// loop, and player k of every trio on thread k. The windows only hand work
// over; the file system, Qt Multimedia and the sound server are met on the
// media threads, so a root that hangs holds up only its own players.
class MediaEngine final : public QObject, public MediaPlayerFactory {
    Q_OBJECT
public:
    MediaEngine();
    // Ends the threads, waiting for them as long as they take.
    ~MediaEngine() override;

    std::unique_ptr<MediaPlayer> create(const PlayerSettings& settings, int root) override;

    // Starts the media threads. The first brings up the sound stack; the
    // other two, and the work handed over before, wait until it has.
    void start();
    // Ends the threads. Every player the engine made must be gone by then
    // (the process ends with a message otherwise): a player's sound ends on
    // its own thread. False when a thread is still held up (by a file system
    // that does not answer) at the deadline; the process must then end
    // without waiting for it.
    bool finish(QDeadlineTimer deadline);

Q_SIGNALS:
    // No player can be made at all: Qt Multimedia found no backend.
    void backendMissing();

private:
    class RootThread;

    void bringUpSoundStack();

    std::once_flag started_;
    std::atomic<bool> ending_ = false; // then the sound stack is not brought up
    std::latch soundStackUp_{1};
    const std::shared_ptr<std::atomic<int>> playersAlive_ = std::make_shared<std::atomic<int>>(0);
    std::array<std::unique_ptr<RootThread>, 3> threads_;
};

} // namespace lumo

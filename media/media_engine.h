#pragma once

#include "media/media_player.h"
#include "media/qt_media_player.h"

#include <QDeadlineTimer>
#include <QObject>

#include <array>
#include <memory>
#include <mutex>

class QMediaDevices;

namespace lumo {
class PulseLoopKeeper;
}

namespace lumo {

// The sound engine: one thread per media root, each with its own event
// loop, and player k of every trio on thread k. The windows only hand work
// over; the file system, Qt Multimedia and the sound server are met on the
// media threads alone, so a root that hangs holds up only its own players.
class MediaEngine final : public QObject, public MediaPlayerFactory {
    Q_OBJECT
public:
    MediaEngine();
    // Ends the threads, waiting for them as long as they take.
    ~MediaEngine() override;

    std::unique_ptr<MediaPlayer> create(const PlayerSettings& settings, int root) override;

    // Starts the media threads and the sound stack. Work handed over before
    // waits until then.
    void start();
    // Ends the threads once their players are gone. False when a thread is
    // still held up (by a file system that does not answer) at the deadline;
    // then the process must end without waiting for it.
    bool finish(QDeadlineTimer deadline);

Q_SIGNALS:
    // No player can be made at all: Qt Multimedia found no backend.
    void backendMissing();

private:
    class RootThread;

    void bringUpSoundStack();
    void startOtherThreads();

    // Made on the first media thread before the other two start, and ended
    // only once every media thread has ended: every player may use it for
    // as long as it lives.
    std::unique_ptr<QMediaDevices> devices_;
    std::unique_ptr<PulseLoopKeeper> pulseLoop_; // the same: made there, ended after every thread
    std::array<std::unique_ptr<RootThread>, 3> threads_;
    std::mutex starting_; // the first media thread starts the others, unless the end came first
    bool started_ = false;
    bool ending_ = false;
};

} // namespace lumo

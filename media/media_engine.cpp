#include "media/media_engine.h"

#include "media/com_apartment.h"
#include "media/media_backend.h"
#include "media/prompt_start.h"
#include "media/pulse_loop_keeper.h"
#include "media/qt_media_player.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <atomic>
#include <functional>

namespace lumo {

class MediaEngine::RootThread final : public QThread {
public:
    explicit RootThread(int root) { setObjectName(QStringLiteral("lumo media %1").arg(root + 1)); }

    // Runs on the thread before its event loop; set before start().
    void setFirstWork(std::function<void()> work) { firstWork_ = std::move(work); }

protected:
    void run() override {
        const ComApartment com; // for the players' whole life, their end included
        if (firstWork_)
            firstWork_();
        exec();
        // The players handed back before the end go now, on their own thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    std::function<void()> firstWork_;
};

namespace {

// What a window holds: it only posts requests to the player on the media
// thread. Each request is numbered, so that a stop, a new assignment or the
// end of the window cancels an assignment that is still waiting for its turn
// or for the disk.
class ThreadedPlayer final : public MediaPlayer {
public:
    ThreadedPlayer(const PlayerSettings& settings, QThread& thread,
                   const std::unique_ptr<QMediaDevices>& devices)
        : latest_(std::make_shared<std::atomic<quint64>>(0)),
          player_(new QtMediaPlayer(settings, latest_, devices)) {
        player_->moveToThread(&thread);
    }
    ~ThreadedPlayer() override {
        ++*latest_;
        player_->deleteLater(); // on its thread, which ends its sound
    }

    void setLocation(const QString& location) override {
        const quint64 request = ++*latest_;
        QMetaObject::invokeMethod(
            player_, [player = player_, location, request] { player->play(location, request); },
            Qt::QueuedConnection);
    }
    void stop() override {
        ++*latest_;
        QMetaObject::invokeMethod(
            player_, [player = player_] { player->stop(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<std::atomic<quint64>> latest_;
    QtMediaPlayer* player_; // deleted on its own thread
};

} // namespace

MediaEngine::MediaEngine() {
    for (int k = 0; k < 3; ++k)
        threads_[k] = std::make_unique<RootThread>(k);
}

MediaEngine::~MediaEngine() {
    finish(QDeadlineTimer(QDeadlineTimer::Forever));
}

std::unique_ptr<MediaPlayer> MediaEngine::create(const PlayerSettings& settings, int root) {
    return std::make_unique<ThreadedPlayer>(settings, *threads_.at(root), devices_);
}

void MediaEngine::start() {
    const std::lock_guard lock(starting_);
    if (started_ || ending_)
        return;
    started_ = true;
    // The first thread brings up the sound stack before its event loop, so
    // that the first sound does not wait for it, and finds out whether there
    // is a media backend at all; then the other two start on what it made.
    threads_[0]->setFirstWork([this] {
        bringUpSoundStack();
        startOtherThreads();
    });
    threads_[0]->start();
}

void MediaEngine::bringUpSoundStack() {
    if (!mediaBackendPresent()) {
        Q_EMIT backendMissing();
        return;
    }
    startSoundsPromptly();
    pulseLoop_ = std::make_unique<PulseLoopKeeper>();
    devices_ = std::make_unique<QMediaDevices>();
    QMediaDevices::defaultAudioOutput();
}

void MediaEngine::startOtherThreads() {
    const std::lock_guard lock(starting_);
    if (ending_)
        return; // finish() has started them to end them
    threads_[1]->start();
    threads_[2]->start();
}

bool MediaEngine::finish(QDeadlineTimer deadline) {
    {
        const std::lock_guard lock(starting_);
        ending_ = true;
        for (auto& thread : threads_) {
            // Players handed back before the start still have to go, on their thread.
            if (!thread->isRunning() && !thread->isFinished())
                thread->start();
            thread->quit();
        }
    }
    bool allEnded = true;
    for (auto& thread : threads_)
        allEnded = thread->wait(deadline) && allEnded;
    if (allEnded) { // no player is left to use them
        devices_.reset();
        pulseLoop_.reset();
    }
    return allEnded;
}

} // namespace lumo

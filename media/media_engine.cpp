#include "media/media_engine.h"

#include "media/com_apartment.h"
#include "media/media_backend.h"
#include "media/pipeline_tuning.h"
#include "media/qt_media_player.h"
#include "media/sound_stack_footprint.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>

namespace lumo {

class MediaEngine::RootThread final : public QThread {
public:
    RootThread(int root, std::function<void()> beforeEventLoop)
        : beforeEventLoop_(std::move(beforeEventLoop)) {
        setObjectName(QStringLiteral("lumo media %1").arg(root + 1));
    }

protected:
    void run() override {
        const ComApartment com; // for the players' whole life, their end included
        beforeEventLoop_();
        exec();
        // The players handed back before the end go now, on their own thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    const std::function<void()> beforeEventLoop_;
};

namespace {

// What a window holds: it only posts requests to the player on the media
// thread. Each request is numbered, so that a stop, a new assignment or the
// end of the window cancels an assignment that is still waiting for its turn
// or for the disk.
class ThreadedPlayer final : public MediaPlayer {
public:
    ThreadedPlayer(const PlayerSettings& settings, QThread& thread, std::shared_ptr<std::atomic<int>> alive)
        : alive_(std::move(alive)), latest_(std::make_shared<std::atomic<quint64>>(0)),
          player_(new QtMediaPlayer(settings, latest_)) {
        player_->moveToThread(&thread);
        ++*alive_;
    }
    ~ThreadedPlayer() override {
        ++*latest_;
        player_->deleteLater(); // on its thread, which ends its sound
        --*alive_;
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
    const std::shared_ptr<std::atomic<int>> alive_;
    const std::shared_ptr<std::atomic<quint64>> latest_;
    QtMediaPlayer* const player_; // deleted on its own thread
};

} // namespace

MediaEngine::MediaEngine() {
    threads_[0] = std::make_unique<RootThread>(0, [this] {
        if (!ending_)
            bringUpSoundStack();
        soundStackUp_.count_down();
    });
    for (int k = 1; k < 3; ++k)
        threads_[k] = std::make_unique<RootThread>(k, [this] { soundStackUp_.wait(); });
}

MediaEngine::~MediaEngine() {
    finish(QDeadlineTimer(QDeadlineTimer::Forever));
}

std::unique_ptr<MediaPlayer> MediaEngine::create(const PlayerSettings& settings, int root) {
    return std::make_unique<ThreadedPlayer>(settings, *threads_.at(root), playersAlive_);
}

void MediaEngine::start() {
    std::call_once(started_, [this] {
        for (auto& thread : threads_)
            thread->start();
    });
}

void MediaEngine::bringUpSoundStack() {
    // Before anything touches Qt Multimedia: without a backend it would abort.
    if (!mediaBackendPresent()) {
        Q_EMIT backendMissing();
        return;
    }
    trimSoundStack(); // before anything makes a player or asks for devices
    tuneEveryPipeline();
    watchSoundOutputs(); // asks the sound server once, now rather than at the first sound
}

bool MediaEngine::finish(QDeadlineTimer deadline) {
    if (const int left = playersAlive_->load(); left > 0)
        qFatal("lumo: the sound engine was ended while %d of its players remained", left);
    ending_ = true;
    start(); // players handed back before the start still go, on their own threads
    for (auto& thread : threads_)
        thread->quit();
    bool allEnded = true;
    for (auto& thread : threads_)
        allEnded = thread->wait(deadline) && allEnded;
    return allEnded;
}

} // namespace lumo

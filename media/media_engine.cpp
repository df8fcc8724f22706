#include "media/media_engine.h"

#include "media/media_backend.h"
#include "media/qt_media_player.h"
#include "media/sink_latency.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>

#include <atomic>

namespace lumo {
namespace {

class RootThread final : public QThread {
public:
    RootThread(int root, SharedMediaDevices& devices) : devices_(devices) {
        setObjectName(QStringLiteral("lumo media %1").arg(root + 1));
    }

protected:
    void run() override {
        exec();
        // The players handed back before the end go now, on their own thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        devices_.endOnThisThread();
    }

private:
    SharedMediaDevices& devices_;
};

// What a window holds: it only posts requests to the player on the media
// thread. Each request is numbered, so that a stop, a new assignment or the
// end of the window cancels an assignment that is still waiting for its turn
// or for the disk.
class ThreadedPlayer final : public MediaPlayer {
public:
    ThreadedPlayer(const PlayerSettings& settings, QThread& thread, SharedMediaDevices& devices)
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
        threads_[k] = std::make_unique<RootThread>(k, devices_);
}

MediaEngine::~MediaEngine() {
    finish(QDeadlineTimer(QDeadlineTimer::Forever));
}

std::unique_ptr<MediaPlayer> MediaEngine::create(const PlayerSettings& settings, int root) {
    return std::make_unique<ThreadedPlayer>(settings, *threads_.at(root), devices_);
}

void MediaEngine::start() {
    if (started_)
        return;
    started_ = true;
    for (int k = 0; k < 3; ++k) {
        QThread& thread = *threads_[k];
        thread.start();
        // Each thread brings up the sound stack at once, so that the first
        // sound does not wait for it; the first one also finds out whether
        // there is a media backend at all.
        auto* warmUp = new QObject;
        warmUp->moveToThread(&thread);
        QMetaObject::invokeMethod(
            warmUp,
            [this, warmUp, checkBackend = k == 0] {
                if (!mediaBackendPresent()) {
                    if (checkBackend)
                        Q_EMIT backendMissing();
                } else {
                    shortenAudioSinkBuffers();
                    devices_.get();
                    QMediaDevices::defaultAudioOutput();
                }
                delete warmUp;
            },
            Qt::QueuedConnection);
    }
}

bool MediaEngine::finish(QDeadlineTimer deadline) {
    for (auto& thread : threads_) {
        // Players handed back before the start still have to go, on their thread.
        if (!thread->isRunning() && !thread->isFinished())
            thread->start();
        thread->quit();
    }
    bool allEnded = true;
    for (auto& thread : threads_)
        allEnded = thread->wait(deadline) && allEnded;
    return allEnded;
}

} // namespace lumo

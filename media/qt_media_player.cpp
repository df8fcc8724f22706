#include "media/qt_media_player.h"

#include "media/media_backend.h"
#include "media/media_log.h"
#include "media/sink_latency.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QThread>
#include <QUrl>

namespace lumo {

QMediaDevices* SharedMediaDevices::get() {
    const std::lock_guard lock(mutex_);
    if (!devices_) {
        devices_ = new QMediaDevices;
        madeOn_ = QThread::currentThreadId();
    }
    return devices_;
}

void SharedMediaDevices::endOnThisThread() {
    const std::lock_guard lock(mutex_);
    if (devices_ && madeOn_ == QThread::currentThreadId()) {
        delete devices_;
        devices_ = nullptr;
    }
}

QtMediaPlayer::QtMediaPlayer(const PlayerSettings& settings,
                             std::shared_ptr<const std::atomic<quint64>> latest, SharedMediaDevices& devices)
    : settings_(settings), latest_(std::move(latest)), devices_(devices) {}

QtMediaPlayer::~QtMediaPlayer() {
    release();
}

void QtMediaPlayer::play(const QString& location, quint64 request) {
    if (!stillWanted(request))
        return;
    release();                      // one player never sounds two files at once
    const QFileInfo file(location); // may take long on a sleeping disk
    if (!file.isFile()) {
        qCDebug(lcMedia) << "silent:" << location
                         << (file.exists() ? "is not a regular file" : "does not exist");
        return;
    }
    if (!stillWanted(request)) // stopped or replaced while the disk answered
        return;

    if (!mediaBackendPresent())
        return; // the engine reports it
    shortenAudioSinkBuffers();
    location_ = location;
    request_ = request;
    passesLeft_ = settings_.playCount;
    startPass();
}

void QtMediaPlayer::startPass() {
    // Each pass gets a player of its own: Qt's own looping seeks back at the
    // end of the media, which now and then leaves the player at the end and
    // silent for good.
    player_ = std::make_unique<QMediaPlayer>();
    output_ = new QAudioOutput(QMediaDevices::defaultAudioOutput(), player_.get());
    output_->setVolume(QAudio::convertVolume(float(settings_.volume) / 100.0f, QAudio::LogarithmicVolumeScale,
                                             QAudio::LinearVolumeScale));
    player_->setAudioOutput(output_);
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatusChanged);
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& why) {
                qCWarning(lcMedia) << "silent:" << location_ << why;
                passesLeft_ = 0;
                releaseLater();
            });
    if (!followingDevices_) {
        followingDevices_ = true;
        connect(devices_.get(), &QMediaDevices::audioOutputsChanged, this,
                &QtMediaPlayer::followDefaultOutput);
    }
    player_->setSource(QUrl::fromLocalFile(location_));
    player_->play(); // starts as soon as the file has opened
}

void QtMediaPlayer::stop() {
    release();
}

void QtMediaPlayer::onStatusChanged(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::EndOfMedia && status != QMediaPlayer::InvalidMedia)
        return;
    releaseLater(); // nothing is held while silent
    if (status == QMediaPlayer::EndOfMedia && --passesLeft_ > 0) {
        // The next pass, unless a stop or another sound has come first.
        QMetaObject::invokeMethod(
            this,
            [this, request = request_] {
                if (stillWanted(request) && !player_)
                    startPass();
            },
            Qt::QueuedConnection);
    }
}

void QtMediaPlayer::release() {
    if (!player_)
        return;
    player_->disconnect(this);
    player_.reset(); // ends its sound and its pipeline
    output_ = nullptr;
}

void QtMediaPlayer::releaseLater() {
    // Called from the player's own signals, which it must outlive.
    if (!player_)
        return;
    player_->disconnect(this);
    output_ = nullptr;
    player_.release()->deleteLater();
}

void QtMediaPlayer::followDefaultOutput() {
    // Qt reports a change also when the list is first read; moving a playing
    // stream to the device it already uses would cut it off.
    if (!output_)
        return;
    const QAudioDevice wanted = QMediaDevices::defaultAudioOutput();
    if (output_->device() != wanted)
        output_->setDevice(wanted);
}

} // namespace lumo

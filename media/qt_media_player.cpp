#include "media/qt_media_player.h"

#include "media/media_backend.h"
#include "media/media_log.h"
#include "media/pipeline_tuning.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>

namespace lumo {
namespace {

QMediaDevices& soundOutputs() {
    static QMediaDevices* const devices = new QMediaDevices; // never deleted: see watchSoundOutputs
    return *devices;
}

} // namespace

void watchSoundOutputs() {
    soundOutputs();
}

QtMediaPlayer::QtMediaPlayer(const PlayerSettings& settings,
                             std::shared_ptr<const std::atomic<quint64>> latest)
    : settings_(settings), latest_(std::move(latest)) {}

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
    qCDebug(lcMedia) << "opening:" << location;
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
    // A backend may report an error from within the calls below, and the
    // handler gives the player back: go on through this pointer, which
    // stays valid until the next turn of the event loop.
    QMediaPlayer* const player = player_.get();
    {
        const NewAudioOutputGuard guard; // the output's sink is told its device here
        output_ = new QAudioOutput(QMediaDevices::defaultAudioOutput(), player);
    }
    output_->setVolume(QAudio::convertVolume(float(settings_.volume) / 100.0f, QAudio::LogarithmicVolumeScale,
                                             QAudio::LinearVolumeScale));
    player->setAudioOutput(output_);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatusChanged);
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
        qCWarning(lcMedia) << "silent:" << location_ << why;
        passesLeft_ = 0;
        releaseLater();
    });
    if (!followingDevices_) {
        followingDevices_ = true;
        connect(&soundOutputs(), &QMediaDevices::audioOutputsChanged, this,
                &QtMediaPlayer::followDefaultOutput);
    }
    player->setSource(QUrl::fromLocalFile(location_));
    player->play(); // starts as soon as the file has opened
}

void QtMediaPlayer::stop() {
    release();
}

void QtMediaPlayer::onStatusChanged(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::EndOfMedia && status != QMediaPlayer::InvalidMedia)
        return;
    if (status == QMediaPlayer::InvalidMedia) // its error, if any, comes after the player is given back
        qCDebug(lcMedia) << "silent:" << location_ << "cannot be played";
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
    if (output_->device() != wanted) {
        const NewAudioOutputGuard guard; // a new sink, told the new device
        output_->setDevice(wanted);
    }
}

} // namespace lumo

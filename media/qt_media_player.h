#pragma once

#include "media/media_player.h"

#include <QMediaPlayer>
#include <QObject>

#include <atomic>
#include <memory>

class QAudioOutput;

namespace lumo {

// Makes the process's one QMediaDevices, which the players follow to the
// sound server's default output, if it is not there yet. Qt keeps every
// QMediaDevices of the process in a list without a lock, so they must not
// come and go on several threads: this one stays to the end of the process.
void watchSoundOutputs();

// The work of one hidden player on Qt Multimedia. It lives on the media
// thread of its root, so that a slow disk or the sound stack holds up only
// that thread, never the windows.
//
// It holds a QMediaPlayer only while it sounds: one is made for each pass
// and given back at its end, after stop, or when the file fails. Only regular files (or links to them) are
// handed to the player: a pipe, a device or a folder under a media name would hang or upset the decoder, and
// means silence like a missing file.
class QtMediaPlayer final : public QObject {
    Q_OBJECT
public:
    // `latest` counts the requests made of this player; a request that is
    // no longer the latest when its turn comes is dropped unseen.
    QtMediaPlayer(const PlayerSettings& settings, std::shared_ptr<const std::atomic<quint64>> latest);
    ~QtMediaPlayer() override;

    void play(const QString& location, quint64 request);
    void stop();

private:
    bool stillWanted(quint64 request) const { return request == latest_->load(); }
    void startPass();
    void release();
    void releaseLater();
    void onStatusChanged(QMediaPlayer::MediaStatus status);
    void followDefaultOutput();

    const PlayerSettings settings_;
    const std::shared_ptr<const std::atomic<quint64>> latest_;
    bool followingDevices_ = false;
    QString location_;    // of the latest assignment
    quint64 request_ = 0; // its number
    int passesLeft_ = 0;  // including the one that sounds
    std::unique_ptr<QMediaPlayer> player_;
    QAudioOutput* output_ = nullptr; // owned by player_
};

} // namespace lumo

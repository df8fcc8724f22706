#pragma once

#include "media/media_player.h"

#include <QMediaPlayer>
#include <QObject>

class QAudioOutput;

namespace lumo {

// A hidden player on Qt Multimedia. The QMediaPlayer behind it is made at the
// first assignment of a location where something exists, so windows with
// players stay cheap to create, and a root without the sounds costs nothing.
//
// Qt's GStreamer backend blocks the caller for about a second when stop() or
// setSource() reaches a player that was told to play a file that never
// opened. So the source is set without play(); play() follows only once the
// media has loaded, and stop() is called only on a player that really plays.
class QtMediaPlayer final : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    explicit QtMediaPlayer(const PlayerSettings& settings);
    ~QtMediaPlayer() override;

    void setLocation(const QString& location) override;
    void stop() override;

    // For tests and benchmarks: the player behind, once made.
    QMediaPlayer* mediaPlayer() const { return player_.get(); }
    int passesLeft() const { return passesLeft_; }

private:
    void makePlayer();
    void openAfresh(const QUrl& url);
    void onStatusChanged(QMediaPlayer::MediaStatus status);
    void followDefaultOutput();

    PlayerSettings settings_;
    std::unique_ptr<QMediaPlayer> player_;
    QAudioOutput* output_ = nullptr; // owned by player_
    bool startWhenLoaded_ = false;
    int passesLeft_ = 0;
    quint64 assignment_ = 0; // counts assignments and stops
};

class QtMediaPlayerFactory final : public MediaPlayerFactory {
public:
    std::unique_ptr<MediaPlayer> create(const PlayerSettings& settings) override;
};

// Call before the application object exists: pins Qt Multimedia to its
// GStreamer backend and keeps the media component's own messages quiet.
void prepareMediaBackend();
// Call once the application object exists.
void silenceMediaMessages();

} // namespace lumo

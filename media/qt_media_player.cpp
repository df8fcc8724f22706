#include "media/qt_media_player.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QUrl>

#include <stdexcept>

namespace lumo {

QtMediaPlayer::QtMediaPlayer(const PlayerSettings& settings) : settings_(settings) {}

QtMediaPlayer::~QtMediaPlayer() {
    if (player_)
        player_->disconnect(this);
}

void QtMediaPlayer::makePlayer() {
    player_ = std::make_unique<QMediaPlayer>();
    if (!player_->isAvailable())
        throw std::runtime_error("The sound player cannot be created: no media backend is available.");
    output_ = new QAudioOutput(QMediaDevices::defaultAudioOutput(), player_.get());
    output_->setVolume(QAudio::convertVolume(float(settings_.volume) / 100.0f, QAudio::LogarithmicVolumeScale,
                                             QAudio::LinearVolumeScale));
    player_->setAudioOutput(output_);
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onStatusChanged);
    // A file that fails to open is silence, never a message.
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this] { startWhenLoaded_ = false; });
    auto* devices = new QMediaDevices(player_.get());
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &QtMediaPlayer::followDefaultOutput);
}

void QtMediaPlayer::followDefaultOutput() {
    // Qt reports a change also when the list is first read; moving a playing
    // stream to the device it already uses would cut it off.
    const QAudioDevice wanted = QMediaDevices::defaultAudioOutput();
    if (output_->device() != wanted)
        output_->setDevice(wanted);
}

namespace {
// Whether a player has been made in this process yet: the first one is made
// whatever it is given, so that a missing media backend shows at once.
bool backendChecked = false;
} // namespace

void QtMediaPlayer::setLocation(const QString& location) {
    // Usually only one of the three roots holds the sounds. Where nothing
    // lies under the name, the result is silence in any case: no player, no
    // pipeline and no threads are started for it, which keeps the UI thread
    // and the processor free for the root that does hold the file.
    if (backendChecked && !QFileInfo::exists(location)) {
        stop();
        return;
    }
    if (!player_) {
        makePlayer();
        backendChecked = true;
    }
    const QUrl url = QUrl::fromLocalFile(location);
    ++assignment_;
    passesLeft_ = settings_.playCount;
    if (player_->mediaStatus() == QMediaPlayer::LoadingMedia && player_->source() == url) {
        startWhenLoaded_ = true; // still opening: it starts when loaded
        return;
    }
    openAfresh(url);
}

void QtMediaPlayer::openAfresh(const QUrl& url) {
    // Qt ignores a source that it already holds, and seeking back is not
    // reliable on this Qt (after the end of the media, or while it plays):
    // the file is opened again, and play() follows once it has loaded. The
    // old media reports "loaded" while it is dropped: that must not start it.
    startWhenLoaded_ = false;
    if (player_->source() == url)
        player_->setSource(QUrl());
    startWhenLoaded_ = true;
    player_->setSource(url);
}

void QtMediaPlayer::onStatusChanged(QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::LoadedMedia && startWhenLoaded_) {
        startWhenLoaded_ = false;
        player_->play();
    } else if (status == QMediaPlayer::EndOfMedia && --passesLeft_ > 0) {
        // The next pass opens the file again, once this signal is over;
        // seeking back from the end is not reliable on this Qt. A new
        // assignment or a stop in between cancels it.
        const quint64 assignment = assignment_;
        QMetaObject::invokeMethod(
            this,
            [this, assignment] {
                if (assignment != assignment_)
                    return;
                openAfresh(player_->source());
            },
            Qt::QueuedConnection);
    }
}

void QtMediaPlayer::stop() {
    ++assignment_;
    startWhenLoaded_ = false;
    passesLeft_ = 0;
    if (player_ && player_->playbackState() != QMediaPlayer::StoppedState)
        player_->stop();
}

std::unique_ptr<MediaPlayer> QtMediaPlayerFactory::create(const PlayerSettings& settings) {
    return std::make_unique<QtMediaPlayer>(settings);
}

void prepareMediaBackend() {
    // Debian's FFmpeg backend of this Qt ignores pass counts and crashes
    // without an audio device; only GStreamer will do.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

namespace {

QtMessageHandler otherMessages = nullptr;

// The player component never speaks for itself: neither Qt Multimedia's own
// categories nor the lines its audio stack prints when there is no sound
// server or device reach the console.
void dropMediaMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool fromMedia = (context.category && qstrncmp(context.category, "qt.multimedia", 13) == 0) ||
                           message.startsWith(QLatin1String("PulseAudioService")) ||
                           message.startsWith(QLatin1String("GStreamer"));
    if (!fromMedia && otherMessages)
        otherMessages(type, context, message);
}

} // namespace

void silenceMediaMessages() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.*=false"));
    static const bool installed = [] {
        otherMessages = qInstallMessageHandler(dropMediaMessages);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lumo

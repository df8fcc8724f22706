#include "support/sound_recorder.h"

#include <QThread>

#include <cmath>
#include <cstring>

namespace lumo::testing {

void SoundRecorder::start() {
    parec_.start(QStringLiteral("parec"), {"--device=lumo_sink.monitor", "--format=float32le", "--rate=48000",
                                           "--channels=1", "--raw", "--latency-msec=20"});
    parec_.waitForStarted();
    QThread::msleep(150); // let the recording stream settle
}

std::vector<float> SoundRecorder::stop() {
    parec_.terminate();
    parec_.waitForFinished(3000);
    const QByteArray raw = parec_.readAllStandardOutput();
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

SoundMeasure measure(const std::vector<float>& samples, double threshold) {
    const std::size_t window = SoundRecorder::kRate / 50;
    SoundMeasure result;
    long first = -1, last = -1;
    double energy = 0;
    std::size_t counted = 0;
    for (std::size_t start = 0, index = 0; start + window <= samples.size(); start += window, ++index) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            sum += double(samples[i]) * samples[i];
        }
        const double rms = std::sqrt(sum / window);
        if (rms > threshold) {
            if (first < 0)
                first = long(index);
            last = long(index);
            energy += sum;
            counted += window;
        }
    }
    if (first >= 0) {
        result.soundingSeconds = double(last - first + 1) * window / SoundRecorder::kRate;
        result.rms = std::sqrt(energy / double(counted));
        result.soundSeconds = double(counted) / SoundRecorder::kRate;
    }
    return result;
}

int playingStreams() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "sink-inputs"});
    pactl.waitForFinished(5000);
    const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
    return int(listing.count(QStringLiteral("Corked: no")));
}

bool makeTone(const QString& path, int frequency, double seconds, double amplitude) {
    QProcess ffmpeg;
    const QString source =
        QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t):s=48000:d=%3").arg(amplitude).arg(frequency).arg(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:a",
                                            "aac", "-b:a", "96k", path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

} // namespace lumo::testing

#include "support/sound_recorder.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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

std::vector<double> toneAmplitudes(const std::vector<float>& samples, const std::vector<int>& frequencies,
                                   double threshold) {
    const std::size_t window = SoundRecorder::kRate / 10;
    std::vector<std::vector<double>> perWindow(frequencies.size());
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        if (std::sqrt(sum / window) <= threshold)
            continue;
        for (std::size_t f = 0; f < frequencies.size(); ++f) {
            // Goertzel: the one DFT bin of this frequency
            const double coefficient = 2 * std::cos(2 * M_PI * frequencies[f] / SoundRecorder::kRate);
            double previous = 0, beforePrevious = 0;
            for (std::size_t i = start; i < start + window; ++i) {
                const double current = samples[i] + coefficient * previous - beforePrevious;
                beforePrevious = previous;
                previous = current;
            }
            const double power = previous * previous + beforePrevious * beforePrevious -
                                 coefficient * previous * beforePrevious;
            perWindow[f].push_back(2 * std::sqrt(std::max(power, 0.0)) / double(window));
        }
    }
    std::vector<double> amplitudes(frequencies.size(), 0.0);
    for (std::size_t f = 0; f < frequencies.size(); ++f) {
        // the plateau: windows at half the peak or more, so that the start
        // and end of a sound, cut by the windows, do not pull the level down
        const std::vector<double>& values = perWindow[f];
        if (values.empty())
            continue;
        const double peak = *std::max_element(values.begin(), values.end());
        std::vector<double> plateau;
        std::copy_if(values.begin(), values.end(), std::back_inserter(plateau),
                     [&](double value) { return value >= peak / 2; });
        std::nth_element(plateau.begin(), plateau.begin() + plateau.size() / 2, plateau.end());
        amplitudes[f] = plateau[plateau.size() / 2];
    }
    return amplitudes;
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

#include "support/sound_recorder.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace lumo::testing {

void SoundRecorder::start() {
    parec_.start(QStringLiteral("parec"), {"--device=lumo_sink.monitor", "--format=float32le", "--rate=48000",
                                           "--channels=1", "--raw", "--latency-msec=20"});
    // Recording has begun once the monitor's first bytes arrive (it sends
    // silence too); a sound asked for before then could be missed.
    if (!parec_.waitForStarted(10000) || !parec_.waitForReadyRead(10000))
        qFatal("parec recorded nothing within 10 s: %s", qPrintable(parec_.errorString()));
}

qint64 SoundRecorder::samplesSoFar() {
    parec_.waitForReadyRead(0);
    raw_ += parec_.readAllStandardOutput();
    return raw_.size() / qint64(sizeof(float));
}

namespace {

double rmsOf(const float* samples, std::size_t count) {
    double energy = 0;
    for (std::size_t i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    return std::sqrt(energy / double(count));
}

} // namespace

qint64 SoundRecorder::waitForSound(qint64 from, int timeoutMs, double threshold) {
    constexpr qint64 window = kRate / 50;
    qint64 found = -1;
    qint64 next = from;
    [[maybe_unused]] const bool heard = QTest::qWaitFor(
        [&] {
            const qint64 recorded = samplesSoFar();
            const auto* samples = reinterpret_cast<const float*>(raw_.constData());
            for (; next + window <= recorded; next += window) {
                if (rmsOf(samples + next, window) > threshold) {
                    found = next;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool SoundRecorder::waitForQuiet(double seconds, int timeoutMs, double threshold) {
    constexpr qint64 window = kRate / 50;
    const qint64 quietWindows = qint64(std::ceil(seconds * kRate / window));
    qint64 next = 0, lastLoud = -1;
    return QTest::qWaitFor(
        [&] {
            const qint64 recorded = samplesSoFar();
            const auto* samples = reinterpret_cast<const float*>(raw_.constData());
            for (; next + window <= recorded; next += window) {
                if (rmsOf(samples + next, window) > threshold)
                    lastLoud = next;
            }
            return lastLoud >= 0 && (next - lastLoud) / window > quietWindows;
        },
        timeoutMs);
}

std::vector<float> SoundRecorder::stop() {
    parec_.terminate();
    parec_.waitForFinished(3000);
    raw_ += parec_.readAllStandardOutput();
    std::vector<float> samples(std::size_t(raw_.size()) / sizeof(float));
    std::memcpy(samples.data(), raw_.constData(), samples.size() * sizeof(float));
    raw_.clear();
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

SoundFlow flowOf(const std::vector<float>& samples, double threshold, std::size_t from) {
    constexpr std::size_t window = SoundFlow::kWindow;
    std::vector<double> levels;
    for (std::size_t at = from; at + window <= samples.size(); at += window) {
        double energy = 0;
        for (std::size_t i = at; i < at + window; ++i)
            energy += double(samples[i]) * samples[i];
        levels.push_back(std::sqrt(energy / window));
    }
    const auto loud = [threshold](double level) { return level > threshold; };
    const auto first = std::find_if(levels.begin(), levels.end(), loud);
    const auto last = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    SoundFlow flow;
    if (first >= last)
        return flow;
    flow.heard = true;
    flow.firstSample = from + std::size_t(first - levels.begin()) * window;
    flow.seconds = double(last - first) * window / SoundRecorder::kRate;
    flow.gaps = std::count_if(first, last, [&](double level) { return !loud(level); });
    return flow;
}

namespace {

// Goertzel: the amplitude of one frequency in the 5 ms window at `at`.
double amplitudeIn(const std::vector<float>& samples, std::size_t at, int frequency) {
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / SoundRecorder::kRate);
    double previous = 0, beforePrevious = 0;
    for (std::size_t i = at; i < at + SoundFlow::kWindow; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(SoundFlow::kWindow);
}

} // namespace

double toneSeconds(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from,
                   double seconds) {
    constexpr std::size_t window = SoundFlow::kWindow;
    const std::size_t end = std::min(samples.size(), from + std::size_t(seconds * SoundRecorder::kRate));
    long windows = 0;
    for (std::size_t at = from; at + window <= end; at += window)
        windows += amplitudeIn(samples, at, frequency) >= amplitude / 2 ? 1 : 0;
    return double(windows) * window / SoundRecorder::kRate;
}

qint64 toneStart(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from) {
    for (std::size_t at = from; at + SoundFlow::kWindow <= samples.size(); at += SoundFlow::kWindow)
        if (amplitudeIn(samples, at, frequency) >= amplitude / 2)
            return qint64(at);
    return -1;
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

bool makeToneWithLead(const QString& path, int leadFrequency, double leadSeconds, int frequency,
                      double seconds, double amplitude) {
    QProcess ffmpeg;
    const QString source = QStringLiteral("aevalsrc=%1*sin(2*PI*if(lt(t\\,%2)\\,%3\\,%4)*t):s=48000:d=%5")
                               .arg(amplitude)
                               .arg(leadSeconds)
                               .arg(leadFrequency)
                               .arg(frequency)
                               .arg(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:a",
                                            "aac", "-b:a", "96k", path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

} // namespace lumo::testing

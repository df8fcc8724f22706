/*
 * Records the sink's monitor with parec as raw 32-bit float stereo and keeps the mean of each
 * frame's two channels as one growing sample list. The wait functions poll that list through
 * QTest::qWaitFor, so the event loop keeps running while they wait, and each pulls new bytes
 * through samplesSoFar(). start() must come before any wait. stop() ends parec and hands over the
 * samples, leaving the recorder empty. The free functions analyse a finished recording in fixed
 * windows, by RMS or by Goertzel amplitude, list the server's streams through pactl, and write
 * test tones with ffmpeg.
 */
#include "support/sound_recorder.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

namespace lumo::testing {

// A recorder that cannot start calls qFatal, which ends the whole test run rather than one test.
void SoundRecorder::start(int latencyMs) {
    // Both channels, mixed down here: PulseAudio's own mix to mono halves
    // their sum, PipeWire's takes it at -3 dB, so that the same sound would
    // measure 1.41 times louder there.
    parec_.start(QStringLiteral("parec"),
                 {"--device=lumo_sink.monitor", "--format=float32le", "--rate=48000", "--channels=2", "--raw",
                  QStringLiteral("--latency-msec=%1").arg(latencyMs)});
    // Recording has begun once the monitor's first bytes arrive (it sends
    // silence too); a sound asked for before then could be missed.
    if (!parec_.waitForStarted(10000) || !parec_.waitForReadyRead(10000))
        qFatal("parec recorded nothing within 10 s: %s", qPrintable(parec_.errorString()));
}

qint64 SoundRecorder::samplesSoFar() {
    // A zero timeout lets QProcess take in bytes already waiting in the pipe without blocking, so
    // the read below sees them even outside the event loop.
    parec_.waitForReadyRead(0);
    takeRecorded();
    return qint64(samples_.size());
}

// Frames are 8 bytes each, one float per channel. Only whole frames are consumed: 20 pending bytes
// yield 2 samples and leave 4 bytes for the next call.
void SoundRecorder::takeRecorded() {
    pending_ += parec_.readAllStandardOutput();
    constexpr qsizetype frame = 2 * sizeof(float);
    const qsizetype frames = pending_.size() / frame;
    const std::size_t at = samples_.size();
    samples_.resize(at + std::size_t(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        float pair[2];
        std::memcpy(pair, pending_.constData() + i * frame, frame);
        samples_[at + std::size_t(i)] = (pair[0] + pair[1]) / 2;
    }
    pending_.remove(0, frames * frame);
}

// count must be positive: with 0, the result is 0/0.
double rmsOf(const float* samples, std::size_t count) {
    double energy = 0;
    for (std::size_t i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    return std::sqrt(energy / double(count));
}

// Runs the recurrence s = x + c·s₁ − s₂, then takes the bin's squared magnitude from the last two
// states, and scales it by 2/N into an amplitude. A sine of amplitude 0.5 that fills whole periods
// gives |X| = 0.25·N, hence 0.5. The max() keeps rounding from producing a negative root.
double amplitudeOf(const float* samples, std::size_t count, int frequency) {
    // Goertzel: the one DFT bin of this frequency
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / SoundRecorder::kRate);
    double previous = 0, beforePrevious = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(count);
}

qint64 SoundRecorder::waitForSound(qint64 from, int timeoutMs, double threshold) {
    // 960 samples: 20 ms at 48 kHz.
    constexpr qint64 window = kRate / 50;
    qint64 found = -1;
    // next is kept across polls, so each window is scanned once. Windows are aligned to `from`,
    // and a partial window waits for more samples.
    qint64 next = from;
    [[maybe_unused]] const bool heard = QTest::qWaitFor(
        [&] {
            const qint64 recorded = samplesSoFar();
            const float* samples = samples_.data();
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

bool SoundRecorder::waitForRecorded(qint64 from, double seconds, int timeoutMs) {
    // For example, 0.5 s past `from` is 24000 samples past it.
    const qint64 until = from + qint64(std::llround(seconds * kRate));
    return QTest::qWaitFor([&] { return samplesSoFar() >= until; }, timeoutMs);
}

bool SoundRecorder::waitForQuiet(double seconds, int timeoutMs, double threshold) {
    constexpr qint64 window = kRate / 50;
    // For example, 0.5 s gives ceil(24000 / 960) = 25 windows. The scan starts at sample 0 of the
    // recording, not at any mark.
    const qint64 quietWindows = qint64(std::ceil(seconds * kRate / window));
    qint64 next = 0, lastLoud = -1;
    return QTest::qWaitFor(
        [&] {
            const qint64 recorded = samplesSoFar();
            const float* samples = samples_.data();
            for (; next + window <= recorded; next += window) {
                if (rmsOf(samples + next, window) > threshold)
                    lastLoud = next;
            }
            // The difference counts the loud window itself, so "greater than 25" means 25 quiet
            // windows after it. A recording that was never loud keeps waiting until the deadline.
            return lastLoud >= 0 && (next - lastLoud) / window > quietWindows;
        },
        timeoutMs);
}

std::vector<float> SoundRecorder::stop() {
    // SIGTERM lets parec flush before it ends; the bytes still in the pipe are collected next.
    parec_.terminate();
    parec_.waitForFinished(3000);
    takeRecorded();
    // Half a frame at the end is dropped, and the recorder is left empty.
    pending_.clear();
    return std::exchange(samples_, {});
}

SoundMeasure measure(const std::vector<float>& samples, double threshold) {
    const std::size_t window = SoundRecorder::kRate / 50;
    SoundMeasure result;
    long first = -1, last = -1;
    double energy = 0;
    std::size_t counted = 0;
    // Windows are aligned to sample 0, and a trailing partial window is ignored.
    for (std::size_t start = 0, index = 0; start + window <= samples.size(); start += window, ++index) {
        const double rms = rmsOf(samples.data() + start, window);
        if (rms > threshold) {
            if (first < 0)
                first = long(index);
            last = long(index);
            // rms² × window gives back the window's sum of squares, so the result is the RMS over
            // the loud windows alone.
            energy += rms * rms * double(window);
            counted += window;
        }
    }
    if (first >= 0) {
        // Loud windows 10 and 14 give 5 × 960 / 48000 = 0.1 s here. soundSeconds counts only the 2
        // loud windows, so it is 0.04 s.
        result.soundingSeconds = double(last - first + 1) * window / SoundRecorder::kRate;
        result.rms = std::sqrt(energy / double(counted));
        result.soundSeconds = double(counted) / SoundRecorder::kRate;
    }
    return result;
}

std::vector<double> toneAmplitudes(const std::vector<float>& samples, const std::vector<int>& frequencies,
                                   double threshold) {
    // 4800 samples. Its 10 Hz bins put every multiple of 10 Hz on a bin.
    const std::size_t window = SoundRecorder::kRate / 10;
    std::vector<std::vector<double>> perWindow(frequencies.size());
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        if (rmsOf(samples.data() + start, window) <= threshold)
            continue;
        for (std::size_t f = 0; f < frequencies.size(); ++f)
            perWindow[f].push_back(amplitudeOf(samples.data() + start, window, frequencies[f]));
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
        // nth_element picks the upper middle value of an even count. For example, values 0.1, 0.4,
        // 0.5 and 0.48 have a peak of 0.5, leave 0.4, 0.5 and 0.48 at 0.25 or more, and give 0.48.
        std::nth_element(plateau.begin(), plateau.begin() + plateau.size() / 2, plateau.end());
        amplitudes[f] = plateau[plateau.size() / 2];
    }
    return amplitudes;
}

SoundFlow flowOf(const std::vector<float>& samples, double threshold, std::size_t from) {
    constexpr std::size_t window = SoundFlow::kWindow;
    std::vector<double> levels;
    for (std::size_t at = from; at + window <= samples.size(); at += window)
        levels.push_back(rmsOf(samples.data() + at, window));
    const auto loud = [threshold](double level) { return level > threshold; };
    const auto first = std::find_if(levels.begin(), levels.end(), loud);
    // base() turns the reverse iterator into the position one past the last loud window, so
    // [first, last) covers the sound.
    const auto last = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    SoundFlow flow;
    // Only when no window is loud do the two iterators meet.
    if (first >= last)
        return flow;
    flow.heard = true;
    flow.firstSample = from + std::size_t(first - levels.begin()) * window;
    // Levels quiet, loud, quiet, loud, quiet give 3 windows, 0.015 s, with 1 gap.
    flow.seconds = double(last - first) * window / SoundRecorder::kRate;
    flow.gaps = std::count_if(first, last, [&](double level) { return !loud(level); });
    return flow;
}

double toneSeconds(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from,
                   double seconds) {
    constexpr std::size_t window = SoundFlow::kWindow;
    // The end is clamped to the recording. Qualifying windows are counted wherever they lie in the
    // range, not only in one run.
    const std::size_t end = std::min(samples.size(), from + std::size_t(seconds * SoundRecorder::kRate));
    long windows = 0;
    for (std::size_t at = from; at + window <= end; at += window)
        windows += amplitudeOf(samples.data() + at, window, frequency) >= amplitude / 2 ? 1 : 0;
    return double(windows) * window / SoundRecorder::kRate;
}

qint64 toneStart(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from) {
    constexpr std::size_t window = SoundFlow::kWindow;
    for (std::size_t at = from; at + window <= samples.size(); at += window)
        if (amplitudeOf(samples.data() + at, window, frequency) >= amplitude / 2)
            return qint64(at);
    return -1;
}

SinkInputs sinkInputs() {
    SinkInputs inputs;
    // Up to three tries. A try succeeds only if pactl finishes within 10 s, exits normally and
    // returns 0.
    for (int attempt = 0; attempt < 3 && !inputs.answered; ++attempt) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {"list", "sink-inputs"});
        inputs.answered = pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit &&
                          pactl.exitCode() == 0;
        if (!inputs.answered) {
            const QByteArray why = pactl.readAllStandardError().trimmed();
            // The process is killed before the next try, since a try that timed out may still be
            // running.
            pactl.kill();
            pactl.waitForFinished(1000);
            if (attempt == 2)
                qWarning("pactl list sink-inputs failed three times: %s", why.constData());
            else
                QTest::qWait(200); // a server busy for a moment
            continue;
        }
        int stream = -1;
        for (const QString& line :
             QString::fromUtf8(pactl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // "Sink Input #" is 12 characters, so mid(12) is the stream's number.
            if (line.startsWith(QLatin1String("Sink Input #"))) {
                stream = line.mid(12).toInt();
                inputs.all.insert(stream);
            } else if (line.trimmed() == QLatin1String("Corked: no") && stream >= 0) {
                inputs.playing.insert(stream);
            }
        }
    }
    return inputs;
}

int playingStreams() {
    const SinkInputs inputs = sinkInputs();
    // -1 keeps "the server did not answer" apart from 0 playing streams.
    return inputs.answered ? int(inputs.playing.size()) : -1;
}

bool makeTone(const QString& path, int frequency, double seconds, double amplitude) {
    QProcess ffmpeg;
    // A sine of the given amplitude and frequency at 48 kHz for `seconds`. -y overwrites an
    // existing file.
    const QString source =
        QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t):s=48000:d=%3").arg(amplitude).arg(frequency).arg(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:a",
                                            "aac", "-b:a", "96k", path});
    // Success needs both that ffmpeg finishes within 30 s and that its exit code is 0.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

bool makeToneWithLead(const QString& path, int leadFrequency, double leadSeconds, int frequency,
                      double seconds, double amplitude) {
    QProcess ffmpeg;
    // Commas inside the expression are escaped with a backslash, since unescaped ones would split
    // the filter's options. The if() picks the lead frequency while t is below leadSeconds, and
    // the main frequency after that.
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

#pragma once

#include <QProcess>
#include <QString>

#include <vector>

namespace lumo::testing {

// Records the private sound server's null sink (mono, 48 kHz) with parec.
class SoundRecorder {
public:
    static constexpr int kRate = 48000;

    void start();
    std::vector<float> stop(); // samples from -1 to 1

private:
    QProcess parec_;
};

struct SoundMeasure {
    double rms = 0;             // over the sounding part
    double soundingSeconds = 0; // from the first to the last 20 ms window above the threshold
    double soundSeconds = 0;    // the sounding windows alone, gaps left out
};

// Windows whose RMS exceeds threshold count as sounding.
SoundMeasure measure(const std::vector<float>& samples, double threshold = 0.002);

// The amplitude of each frequency's sine where it sounds in a recording: the
// median over the 100 ms windows (of those whose RMS exceeds threshold) where
// it reaches half its peak or more; 0 when no window exceeds threshold. Frequencies that are multiples of 10 Hz fall on the
// windows' bins and do not leak into one another.
std::vector<double> toneAmplitudes(const std::vector<float>& samples, const std::vector<int>& frequencies,
                                   double threshold = 0.01);

// How many streams play into the sink right now and are not paused.
int playingStreams();

// Writes a tone of the given frequency and length as AAC in MPEG-4 (ffmpeg).
bool makeTone(const QString& path, int frequency, double seconds, double amplitude = 0.5);

} // namespace lumo::testing

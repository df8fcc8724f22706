#pragma once

#include <QProcess>
#include <QString>

#include <cstddef>
#include <set>
#include <vector>

namespace lumo::testing {

// Records the private sound server's null sink with parec: the mean of its
// two channels, 48 kHz.
class SoundRecorder {
public:
    static constexpr int kRate = 48000;

    // `latencyMs` is what parec asks of the server. The sound server runs
    // its whole mix at the shortest latency any client asks for: 20 ms
    // keeps the recording close to real time, for tests that time a sound
    // against an event.
    void start(int latencyMs = 20);
    // How many samples have been recorded so far: where a sound asked for
    // now will start at the earliest.
    qint64 samplesSoFar();
    // Wait, with the event loop running, until the recording holds a 20 ms
    // window above `threshold` (RMS) from sample `from` on; then its first
    // sample, or -1 at the deadline.
    qint64 waitForSound(qint64 from = 0, int timeoutMs = 15000, double threshold = 0.002);
    // Wait until sound has been heard and the last `seconds` of the
    // recording are quiet; false at the deadline.
    bool waitForQuiet(double seconds, int timeoutMs = 15000, double threshold = 0.002);
    // Wait until the recording reaches `seconds` past sample `from`: where
    // a sound that went on would have been heard; false at the deadline.
    bool waitForRecorded(qint64 from, double seconds, int timeoutMs = 15000);
    std::vector<float> stop(); // samples from -1 to 1

private:
    void takeRecorded();

    QProcess parec_;
    QByteArray pending_;         // bytes of a frame not whole yet
    std::vector<float> samples_; // the two channels' mean
};

// The root mean square of `count` samples: one window's level.
double rmsOf(const float* samples, std::size_t count);
// The amplitude of a sine of `frequency` in `count` samples (Goertzel: the
// one DFT bin of that frequency). Frequencies whose periods fit the window a
// whole number of times do not leak into one another.
double amplitudeOf(const float* samples, std::size_t count, int frequency);

struct SoundMeasure {
    double rms = 0;             // over the sounding part
    double soundingSeconds = 0; // from the first to the last 20 ms window above the threshold
    double soundSeconds = 0;    // the sounding windows alone, gaps left out
};

// Windows whose RMS exceeds threshold count as sounding.
SoundMeasure measure(const std::vector<float>& samples, double threshold = 0.002);

// The amplitude of each frequency's sine where it sounds in a recording: the
// median over the 100 ms windows (of those whose RMS exceeds threshold) where
// it reaches half its peak or more; 0 when no window exceeds threshold. Frequencies that are multiples of 10
// Hz fall on the windows' bins and do not leak into one another.
std::vector<double> toneAmplitudes(const std::vector<float>& samples, const std::vector<int>& frequencies,
                                   double threshold = 0.01);

// One sound's flow in a recording, in 5 ms windows: where it starts, how
// long it lasts from its first to its last window above `threshold` (RMS),
// and how many windows in between fall below it (gaps).
struct SoundFlow {
    static constexpr std::size_t kWindow = 240; // 5 ms at 48 kHz
    bool heard = false;
    std::size_t firstSample = 0; // of the first window above the threshold
    double seconds = 0;
    long gaps = 0;
};
SoundFlow flowOf(const std::vector<float>& samples, double threshold = 0.05, std::size_t from = 0);

// Of a 50 ms lead tone, this much at least is heard when the start of a
// sound is whole: the 5 ms windows may cut one of its edges.
constexpr double kWholeLeadSeconds = 0.045;

// How long a tone of `frequency` (a multiple of 200 Hz, so that it falls on
// the 5 ms windows' bins) sounds at `amplitude` / 2 or more, in the windows
// from sample `from` to `from + seconds`.
double toneSeconds(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from,
                   double seconds);

// Where a tone of `frequency` (as above) first sounds at `amplitude` / 2 or
// more, in the 5 ms windows from sample `from` on; -1 where it never does.
qint64 toneStart(const std::vector<float>& samples, int frequency, double amplitude, std::size_t from);

// The streams into the sink right now, by the sound server's number for
// each (a new stream gets a new number; PipeWire may give a number again
// much later): all of them, and those that are not paused. A server that
// did not answer (pactl failed three times) is not one without streams:
// `answered` says which.
struct SinkInputs {
    std::set<int> all;
    std::set<int> playing;
    bool answered = false;
};
SinkInputs sinkInputs();
// How many of them are not paused; -1 when the server did not answer, so
// that a wait for silence, or for a count, goes on.
int playingStreams();

// Writes a tone of the given frequency and length as AAC in MPEG-4 (ffmpeg).
bool makeTone(const QString& path, int frequency, double seconds, double amplitude = 0.5);

// A narration whose first `leadSeconds` are a tone of `leadFrequency`, then
// `frequency` for the rest, so that a recording tells whether the start of
// a word was heard whole.
bool makeToneWithLead(const QString& path, int leadFrequency, double leadSeconds, int frequency,
                      double seconds, double amplitude = 0.5);

} // namespace lumo::testing

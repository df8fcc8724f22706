#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace lumo::testing {

// The longest time the event loop kept a person waiting: a thread beside it
// asks every millisecond for a call to be run on the event loop, and each
// call's delay from asking to running is taken. (A timer on the event loop
// itself would not do: Qt holds timers back behind other events, so a late
// timer need not mean a busy loop.)
class StallWatch {
public:
    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    double longestMs() const { return double(longest_) / 1e6; }
    // The test's own blocking calls (starting a recorder, asking the sound
    // server) are not the program's: calls asked for before now do not count.
    void skipOwnWork() { countFrom_ = clock_.nsecsElapsed(); }
    // From now on the test waits in its own ways: nothing more counts.
    void pause() { paused_ = true; }

private:
    void answered(qint64 asked);

    QObject receiver_;
    QElapsedTimer clock_;
    std::atomic<bool> stopping_ = false;
    qint64 countFrom_ = 0;
    bool paused_ = false;
    qint64 longest_ = 0;
    std::thread pinger_;
};

// Runs the event loop for ms without a pause. (QTest::qWait sleeps 10 ms
// between its rounds of events, which a stall watch would take for stalls.)
void runEventLoop(int ms);

// A busy loop for each core the machine has, for as long as it lives.
class BusyLoops {
public:
    explicit BusyLoops(bool wanted);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

} // namespace lumo::testing

/*
 * Load and responsiveness helpers for sound tests. StallWatch times calls that a side thread
 * queues onto the event loop. runEventLoop spins that loop without sleeping, and BusyLoops keeps
 * every core busy while it lives.
 */
#include "support/sound_test_tools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace lumo::testing {

StallWatch::StallWatch() {
    clock_.start();
    pinger_ = std::thread([this] {
        // Each round stamps the time on the shared clock and queues answered onto receiver_'s
        // thread, so the recorded delay is how long the event loop took to reach the call.
        while (!stopping_) {
            const qint64 asked = clock_.nsecsElapsed();
            QMetaObject::invokeMethod(
                &receiver_, [this, asked] { answered(asked); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

StallWatch::~StallWatch() {
    // Join before dropping the queued calls, so none is posted afterwards; each queued call
    // captures this.
    stopping_ = true;
    pinger_.join();
    QCoreApplication::removePostedEvents(&receiver_);
}

void StallWatch::answered(qint64 asked) {
    if (!paused_ && asked >= countFrom_)
        longest_ = std::max(longest_, clock_.nsecsElapsed() - asked);
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

BusyLoops::BusyLoops(bool wanted) {
    // One loop for each core the machine has, however many that is.
    const int cores = std::max(1, QThread::idealThreadCount());
    for (int i = 0; wanted && i < cores; ++i) {
        auto& loop = loops_.emplace_back(std::make_unique<QProcess>());
        loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        loop->waitForStarted();
    }
}

BusyLoops::~BusyLoops() {
    for (auto& loop : loops_) {
        loop->kill();
        loop->waitForFinished();
    }
}

} // namespace lumo::testing

#include "reach/PollThread.h"

namespace {

PollTimings& DefaultTimings() {
    static PollTimings timings;
    return timings;
}

}  // namespace

PollTimings DefaultPollTimings() { return DefaultTimings(); }

void SetDefaultPollTimingsForTesting(PollTimings timings) { DefaultTimings() = timings; }

PollThread::PollThread(Walk walk, StopWalk stopWalk, PollTimings timings)
    : walk_(std::move(walk)), stopWalk_(std::move(stopWalk)), timings_(timings) {
    thread_ = std::thread([this] { Execute(); });
}

PollThread::~PollThread() {
    if (stopWalk_) stopWalk_();
    {
        // Under the lock, so that the first sleep cannot miss the change.
        std::lock_guard guard(wakeLock_);
        Running.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PollThread::Execute() {
    {
        // A window closed right after start must not wait out the two
        // seconds: closing never waits longer than a probe and a pause step.
        std::unique_lock guard(wakeLock_);
        wake_.wait_for(guard, timings_.firstSleep, [this] { return !Running.load(); });
    }
    if (!Running.load()) return;
    for (;;) {
        try {
            walk_();
        } catch (...) {
            // Nothing escapes a thread's body; the next walk tries again.
        }
        for (int step = 0; step < timings_.pauseSteps; ++step) {
            std::this_thread::sleep_for(timings_.pauseStep);
            if (!Running.load()) return;
        }
    }
}

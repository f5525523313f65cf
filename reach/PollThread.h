#pragma once

// The thread that keeps the cards' online pictures current: two seconds
// after it starts it walks the card list, then again after every pause of
// fifteen seconds, until it is destroyed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

inline constexpr std::chrono::milliseconds kPollFirstSleep{2000};  // ends early when the thread is stopped
inline constexpr int kPollPauseSteps = 100;
inline constexpr std::chrono::milliseconds kPollPauseStep{150};    // Running is checked after each

struct PollTimings {
    std::chrono::milliseconds firstSleep = kPollFirstSleep;
    int pauseSteps = kPollPauseSteps;
    std::chrono::milliseconds pauseStep = kPollPauseStep;
};

// The timings a poll thread takes when it is given none. Tests shorten them
// to run many walks (and program starts) in little time; the program never
// changes them.
PollTimings DefaultPollTimings();
void SetDefaultPollTimingsForTesting(PollTimings timings);

class PollThread {
public:
    // One walk over the cards, probing each; and how to end a walk that is
    // under way after its outstanding probe.
    using Walk = std::function<void()>;
    using StopWalk = std::function<void()>;

    // Starts the thread at once; Running is already true.
    PollThread(Walk walk, StopWalk stopWalk, PollTimings timings = DefaultPollTimings());
    // Stops the walk (the probe outstanding is the last), clears Running and
    // waits for the thread: for at most one probe and one pause step.
    ~PollThread();
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;

    std::atomic<bool> Running{true};

private:
    void Execute();

    Walk walk_;
    StopWalk stopWalk_;
    PollTimings timings_;
    std::mutex wakeLock_;
    std::condition_variable wake_;  // ends the first sleep when Running is cleared
    std::thread thread_;            // started in the constructor's body, once the members above exist
};

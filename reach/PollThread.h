#pragma once

// The thread that keeps the cards' online pictures current: two seconds
// after it starts it walks the card list, then again after every pause of
// fifteen seconds, until it is destroyed.

#include <atomic>
#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds kPollFirstSleep{2000};  // one sleep, not interrupted
inline constexpr int kPollPauseSteps = 100;
inline constexpr std::chrono::milliseconds kPollPauseStep{150};    // Running is checked after each

class PollThread {
public:
    // Starts the thread at once; Running is already true.
    PollThread();
    // Stops the card list's walk (the probe outstanding is the last), clears
    // Running and waits for the thread: at most one probe and one pause
    // step, or the rest of the first sleep.
    ~PollThread();
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;

    std::atomic<bool> Running{true};

private:
    void Execute();

    std::thread thread_;  // last: starts once Running exists
};

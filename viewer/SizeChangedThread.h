#pragma once

// Keeps embedded viewers fitted when their windows change size by
// themselves: every 500 ms a pass runs TabSheetList::FitAll.
//
// The thread only keeps time: it hands each pass to the UI thread
// (PostToUiThread), which runs it between two messages. So the TabSheets are
// touched by the UI thread alone, which also creates and destroys them, and
// a pass can never meet one that is half destroyed; FitAll still walks a
// snapshot of the registry and makes its window calls outside the lock. A
// pass is not handed over again while the previous one waits to run, so a
// busy UI thread never finds a backlog of passes.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class SizeChangedThread {
public:
    static constexpr std::chrono::milliseconds kInterval{500};

    // `pass` runs on the UI thread; the default fits every registered viewer.
    explicit SizeChangedThread(std::chrono::milliseconds interval = kInterval, std::function<void()> pass = {});
    // Stops the timing at once (it does not wait out the interval) and waits
    // for the thread; a pass already handed over does not run any more.
    ~SizeChangedThread();
    SizeChangedThread(const SizeChangedThread&) = delete;
    SizeChangedThread& operator=(const SizeChangedThread&) = delete;

    bool Running() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

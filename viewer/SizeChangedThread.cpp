/*
 * Runs a timer thread that wakes once per interval and posts the pass to the UI thread, until the
 * destructor clears the running flag. Thread and posted work share one state through a shared
 * pointer. The flag is tested again when the posted work runs, so a pass still queued at the end
 * does nothing.
 */
#include "viewer/SizeChangedThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ui/Application.h"
#include "viewer/Tabsheetlist.h"

// Shared with the work posted to the UI thread, which may run after the
// thread object is gone.
struct SizeChangedThread::State {
    std::atomic<bool> running{true};
    std::atomic<bool> passWaiting{false};
    std::mutex lock;
    std::condition_variable wake;
    std::function<void()> pass;
};

SizeChangedThread::SizeChangedThread(std::chrono::milliseconds interval, std::function<void()> pass)
    : state_(std::make_shared<State>()) {
    state_->pass = pass ? std::move(pass) : [] { TabSheetList::Instance().FitAll(); };
    thread_ = std::thread([state = state_, interval] {
        for (;;) {
            {
                std::unique_lock guard(state->lock);
                state->wake.wait_for(guard, interval, [&] { return !state->running.load(); });
            }
            if (!state->running) return;
            // exchange returns the old value: true means the last posted pass has not started, so
            // this turn posts nothing.
            if (state->passWaiting.exchange(true)) continue;
            PostToUiThread([state] {
                state->passWaiting = false;
                if (state->running) state->pass();
            });
        }
    });
}

SizeChangedThread::~SizeChangedThread() {
    {
        // Changed under the lock, or the thread could test the flag, miss the notify and sleep a
        // whole interval.
        std::lock_guard guard(state_->lock);
        state_->running = false;
    }
    state_->wake.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool SizeChangedThread::Running() const { return state_->running; }

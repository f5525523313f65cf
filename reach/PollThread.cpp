#include "reach/PollThread.h"

#include "dashboard/Cardlist.h"

PollThread::PollThread() {
    CardList::Instance().ClearStopRequest();
    thread_ = std::thread([this] { Execute(); });
}

PollThread::~PollThread() {
    CardList::Instance().RequestStop();
    Running.store(false);
    if (thread_.joinable()) thread_.join();
}

void PollThread::Execute() {
    std::this_thread::sleep_for(kPollFirstSleep);
    if (!Running.load()) return;
    for (;;) {
        try {
            CardList::Instance().PollAll();
        } catch (...) {
            // Nothing escapes a thread's body; the next walk tries again.
        }
        for (int step = 0; step < kPollPauseSteps; ++step) {
            std::this_thread::sleep_for(kPollPauseStep);
            if (!Running.load()) return;
        }
    }
}

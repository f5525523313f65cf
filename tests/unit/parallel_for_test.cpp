/*
 * Checks that ParallelFor calls the body once for each index, shares long work among threads, and
 * passes an exception to the caller after the other calls have ended. The bodies count through
 * atomics or under a mutex, since they may run at the same time; the last test does without, as it
 * expects no helpers.
 */
#include "common/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelForTest, EveryPieceRunsExactlyOnce) {
    struct Case {
        std::size_t count;
        std::size_t minPerThread;
    };
    // Covers no pieces at all, fewer than one thread's minimum (63 of 64), uneven splits and a
    // minimum of 0.
    for (const Case& c : {Case{0, 64}, Case{1, 64}, Case{63, 64}, Case{200, 64}, Case{10007, 64}, Case{5, 1},
                          Case{100, 0}}) {
        std::vector<std::atomic<int>> runs(c.count);
        ParallelFor(c.count, [&](std::size_t i) { runs[i].fetch_add(1); }, c.minPerThread);
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "piece " << i << " of " << c.count;
        }
    }
}

TEST(ParallelForTest, SpreadsLargeWorkOverThreadsWhenTheMachineHasThem) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    std::mutex lock;
    std::vector<std::thread::id> seen;
    ParallelFor(4000, [&](std::size_t) {
        // Long enough pieces that a helper started at once gets some.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        const std::lock_guard<std::mutex> hold(lock);
        if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end()) {
            seen.push_back(std::this_thread::get_id());
        }
    });
    EXPECT_GE(seen.size(), 2u);
}

TEST(ParallelForTest, TheFirstFailureReachesTheCallerAfterEveryThreadStopped) {
    std::atomic<int> running{0};
    std::atomic<int> after{0};
    try {
        ParallelFor(100000, [&](std::size_t i) {
            running.fetch_add(1);
            if (i == 500) {
                // Taken back before the throw, which skips the line below; otherwise running would
                // stay at 1 and the final check would fail.
                running.fetch_sub(1);
                throw std::runtime_error("piece 500");
            }
            running.fetch_sub(1);
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "piece 500");
        after = running.load();
    }
    EXPECT_EQ(after.load(), 0);  // no call still running when the caller goes on
}

TEST(ParallelForTest, AFailureWithoutHelpersStopsAtOnce) {
    // A plain variable, which is enough while the calls run one after another on the calling
    // thread; ending at 3 means pieces 4 to 9 were not started.
    std::size_t last = 0;
    EXPECT_THROW(ParallelFor(10,
                             [&](std::size_t i) {
                                 last = i;
                                 if (i == 3) throw std::logic_error("three");
                             }),
                 std::logic_error);
    EXPECT_EQ(last, 3u);
}

}  // namespace

#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(i) for every i in [0, count) on the calling thread and a few
// short-lived helpers, and returns when every call has returned. For work
// made of many independent pieces that take a while each: encrypting or
// protecting thousands of stored values. The calls must not touch shared
// state unless it is read-only for the duration.
//
// The first exception a call throws is thrown here once all threads have
// stopped; calls not yet begun are skipped then. Below minPerThread pieces
// per thread no helper is started.
template <typename Work>
void ParallelFor(std::size_t count, Work&& work, std::size_t minPerThread = 64) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({cores, 8, minPerThread ? count / minPerThread : count});
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }

    // Pieces are handed out one at a time, so a slow piece holds up no
    // thread's share.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorLock;
    auto run = [&] {
        for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(errorLock);
                if (!firstError) firstError = std::current_exception();
                failed = true;
            }
        }
    };

    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread does the rest alone.
    }
    run();
    for (std::thread& helper : helpers) helper.join();
    if (firstError) std::rethrow_exception(firstError);
}

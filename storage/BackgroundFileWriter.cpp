/*
 * Passes chunks from a producing thread to one writing thread through a queue guarded by a mutex.
 * Put adds at the back, Run takes from the front and writes with the lock released, and Finish
 * waits until nothing is queued or in progress. One condition variable announces every change, so
 * each wait tests its own condition again.
 */
#include "storage/BackgroundFileWriter.h"

#include <windows.h>

#include "common/AtomicFile.h"

namespace {

constexpr std::size_t kMostWaiting = 2;
constexpr unsigned long long kFlushEvery = 64ull << 20;  // bytes

}  // namespace

BackgroundFileWriter::BackgroundFileWriter(void* file) : file_(file), thread_([this] { Run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        failed_ = true;  // whatever waits is not written any more
    }
    changed_.notify_all();
    // A write in progress ends first; only then may the members it uses go.
    thread_.join();
}

void BackgroundFileWriter::Put(std::u16string&& chunk) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return waiting_.size() < kMostWaiting || failed_; });
    if (failed_) return;
    waiting_.push_back(std::move(chunk));
    changed_.notify_all();
}

bool BackgroundFileWriter::Finish() {
    std::unique_lock<std::mutex> hold(lock_);
    // The chunk being written has already left the queue, so an empty queue alone does not mean
    // done.
    changed_.wait(hold, [&] { return (waiting_.empty() && !writing_) || failed_; });
    if (failed_) ::SetLastError(error_);
    return !failed_;
}

void BackgroundFileWriter::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !waiting_.empty() || closing_; });
        if (closing_) return;
        std::u16string chunk = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        changed_.notify_all();  // room for the next chunk
        hold.unlock();
        const std::size_t bytes = chunk.size() * sizeof(char16_t);
        bool written = WriteAll(file_, chunk.data(), bytes);
        unflushed_ += bytes;
        if (written && unflushed_ >= kFlushEvery) {
            written = ::FlushFileBuffers(file_) != FALSE;
            unflushed_ = 0;
        }
        // Taken at once: freeing the chunk or locking could replace the thread's last error.
        const unsigned long error = written ? 0 : ::GetLastError();
        chunk = std::u16string();  // freed outside the lock
        hold.lock();
        writing_ = false;
        if (!written && !failed_) {
            failed_ = true;
            error_ = error != 0 ? error : ERROR_WRITE_FAULT;
            waiting_.clear();
        }
        changed_.notify_all();
    }
}

#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Writes the chunks of a large file on a thread of its own, so that the
// next chunk is made while the last one goes to the file. At most two
// chunks wait; Put blocks beyond that, so memory stays bounded. After a
// failed write the rest is dropped and Finish says so.
//
// What is written goes to the disk as the writing goes on (the thread
// flushes the file after every 64 MB): the flush a caller makes at the end
// then waits for the last part only, not for the whole file.
class BackgroundFileWriter {
public:
    explicit BackgroundFileWriter(void* file);  // a HANDLE open for writing
    ~BackgroundFileWriter();                    // stops the thread; what was not written is lost
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    void Put(std::u16string&& chunk);
    // Waits for every chunk to be written: true when all were, else false
    // with the failed write's error as the thread's last error.
    bool Finish();

private:
    void Run();

    void* const file_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::u16string> waiting_;
    bool writing_ = false;  // a chunk taken from waiting_ is being written
    bool closing_ = false;
    bool failed_ = false;
    unsigned long error_ = 0;
    unsigned long long unflushed_ = 0;  // bytes written since the last flush; the thread's own
    std::thread thread_;  // started last, once the members above exist
};

#pragma once

// A UDP server for the alive check's tests and benchmark, on a thread of the
// test process, bound to 127.0.0.1. It logs every datagram it receives and
// answers each one as told.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reach/WinSock.h"

enum class UdpReply {
    Exact,           // the datagram back, unchanged
    OtherCase,       // the datagram back in lower case
    ExtraBytes,      // the datagram back with a byte added
    FromOtherPort,   // the datagram back, but from another socket (another port)
    OtherThenExact,  // first from another socket, 100 ms later the right reply
    None,            // no answer
};

class UdpResponder {
public:
    // Binds 127.0.0.1:port (0: a free port the system picks). Bound() tells
    // whether that worked (a fixed port may be taken).
    explicit UdpResponder(UdpReply reply, std::uint16_t port = 0);
    ~UdpResponder();  // stops within about 20 ms
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    bool Bound() const { return static_cast<bool>(socket_); }
    std::uint16_t Port() const { return port_; }
    std::u16string HostText() const;  // "127.0.0.1:<port>"

    std::vector<std::string> Received() const;  // every datagram so far, in order
    // Waits until `count` datagrams have come, at most `limit`.
    bool WaitForDatagrams(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void Serve();

    UdpReply reply_;
    UniqueSocket socket_;
    UniqueSocket otherSocket_;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> received_;
    bool stop_ = false;
    std::thread thread_;
};

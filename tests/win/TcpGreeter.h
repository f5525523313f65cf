#pragma once

// A TCP server for the alive check's tests and benchmark, on a thread of the
// test process, bound to 127.0.0.1: it accepts every connection, sends each
// the same greeting (nothing when the greeting is empty) and then only
// listens, counting what clients send and how many left.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reach/WinSock.h"

class TcpGreeter {
public:
    // port 0: a free port the system picks.
    explicit TcpGreeter(std::string greeting, std::uint16_t port = 0);
    ~TcpGreeter();  // stops within about 20 ms
    TcpGreeter(const TcpGreeter&) = delete;
    TcpGreeter& operator=(const TcpGreeter&) = delete;

    bool Bound() const { return static_cast<bool>(listener_); }
    std::uint16_t Port() const { return port_; }

    struct Counts {
        std::size_t accepted = 0;
        std::size_t closedByClient = 0;
        std::size_t bytesFromClients = 0;
    };
    Counts Seen() const;

private:
    void Serve();

    std::string greeting_;
    UniqueSocket listener_;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    Counts counts_;
    bool stop_ = false;
    std::thread thread_;
};

/*
 * Runs a small loopback server on a thread of its own. The constructor binds, listens and reads
 * back the port before it starts the thread, so Port() no longer changes once construction is
 * done. The thread's poll loop accepts, greets and reads, and keeps its client list to itself;
 * `lock_` covers the counts and the stop flag, which other threads also use.
 */
#include "TcpGreeter.h"

#include <chrono>
#include <memory>

TcpGreeter::TcpGreeter(std::string greeting, std::uint16_t port) : greeting_(std::move(greeting)) {
    if (!EnsureWinsock()) return;
    listener_.Reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!listener_) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    int length = sizeof address;
    if (::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.Get(), SOMAXCONN) != 0 ||
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Makes Bound() report false; no thread is started and Port() stays 0.
        listener_.Reset();
        return;
    }
    // getsockname has replaced the requested port with the bound one, which matters when 0 was
    // asked for.
    port_ = ::ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

TcpGreeter::~TcpGreeter() {
    {
        // Released before the join: Serve takes the same lock to see the flag, so joining while
        // holding it would deadlock.
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
}

TcpGreeter::Counts TcpGreeter::Seen() const {
    std::lock_guard guard(lock_);
    return counts_;
}

void TcpGreeter::Serve() {
    std::vector<UniqueSocket> clients;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (stop_) return;
        }
        std::vector<WSAPOLLFD> polled{WSAPOLLFD{listener_.Get(), POLLRDNORM, 0}};
        for (const UniqueSocket& client : clients) polled.push_back(WSAPOLLFD{client.Get(), POLLRDNORM, 0});
        // The 20 ms time-out bounds how long an idle loop takes to notice `stop_`.
        if (::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), 20) <= 0) continue;
        if (polled[0].revents) {
            UniqueSocket client(::accept(listener_.Get(), nullptr, nullptr));
            if (client) {
                // Sent before the count goes up, so a client seen in `accepted` has already had
                // its greeting handed to send.
                if (!greeting_.empty()) ::send(client.Get(), greeting_.data(), static_cast<int>(greeting_.size()), 0);
                std::lock_guard guard(lock_);
                ++counts_.accepted;
                clients.push_back(std::move(client));
            }
        }
        std::vector<UniqueSocket> still;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!polled[i + 1].revents) {
                still.push_back(std::move(clients[i]));
                continue;
            }
            char bytes[256];
            const int received = ::recv(clients[i].Get(), bytes, sizeof bytes, 0);
            std::lock_guard guard(lock_);
            if (received > 0) {
                counts_.bytesFromClients += static_cast<std::size_t>(received);
                still.push_back(std::move(clients[i]));
            } else {
                ++counts_.closedByClient;  // closed (or reset): the client went
            }
        }
        clients = std::move(still);
    }
}

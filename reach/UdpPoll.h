#pragma once

// The UDP alive check: a server counts as online when it sends the 16 bytes
// "ZVNC_alive_check" back, unchanged, within a second.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kAliveCheckText = "ZVNC_alive_check";
inline constexpr std::chrono::milliseconds kAliveReplyTimeout{1000};

// A UDP echo client: host and port are set before each exchange. Each
// exchange uses a socket of its own, so a late reply to an earlier probe
// can never be taken for this one's.
class EchoUdpClient {
public:
    std::u16string Host;
    std::uint16_t Port = 0;
    std::chrono::milliseconds ReceiveTimeout = kAliveReplyTimeout;  // for the whole wait

    // Resolves Host (IPv4 or IPv6; the first address found), sends `message`
    // as one datagram to it and Port, and returns the first datagram that
    // comes back to that socket from that same address and port within
    // ReceiveTimeout; datagrams from anywhere else are ignored while the time
    // runs. Nothing when no such datagram came, and on any failure (empty
    // host, port 0, a name that does not resolve, a socket error). Never
    // throws.
    std::optional<std::string> Echo(std::string_view message) noexcept;

private:
    std::vector<char> buffer_;  // room for the largest datagram, kept between exchanges
};

// The alive check's module. Used by the poll thread alone; probes never
// overlap.
class TDMUdpPoll {
public:
    // Probes a card's host text (an address, see ReadServerAddress):
    // true exactly when the reply is the 16 bytes sent, same case, nothing
    // more. No reply, another reply and every error give false.
    bool IsAlive(const std::u16string& hostText) noexcept;

    EchoUdpClient IdEchoUDP1;
};

// The one module, created on first use (the first walk, on the poll thread)
// and kept until the process ends.
TDMUdpPoll& DMUdpPoll();

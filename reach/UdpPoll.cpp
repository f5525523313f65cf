/*
 * Sends one datagram and waits for its echo under a single deadline. IsAlive reads the host text,
 * hands host and port to its client and compares the reply; Echo resolves, sends, then loops over
 * select and recvfrom until the right peer answers, an error occurs or time runs out. The client's
 * fields and buffer are reused without a lock, so calls on one module must not overlap.
 */
#include "reach/UdpPoll.h"

#include "common/ServerAddress.h"
#include "reach/WinSock.h"

namespace {

constexpr std::size_t kLargestDatagram = 65536;

}  // namespace

std::optional<std::string> EchoUdpClient::Echo(std::string_view message) noexcept {
    try {
        // An empty name would resolve to this machine's own addresses, and
        // port 0 reaches no server: neither names a server to ask.
        if (Host.empty() || Port == 0 || !EnsureWinsock()) return std::nullopt;
        const std::optional<Endpoint> server = ResolveEndpoint(Host, Port);
        if (!server) return std::nullopt;
        const sockaddr_storage* target = &server->address;
        const int addressLength = server->length;

        UniqueSocket socket(::socket(target->ss_family, SOCK_DGRAM, IPPROTO_UDP));
        if (!socket) return std::nullopt;
        // Sending also binds the socket to a local port, which is where the reply will arrive.
        const int sent = ::sendto(socket.Get(), message.data(), static_cast<int>(message.size()), 0,
                                  reinterpret_cast<const sockaddr*>(target), addressLength);
        if (sent != static_cast<int>(message.size())) return std::nullopt;

        // Larger than any UDP payload, so a reply is not refused for its size.
        buffer_.resize(kLargestDatagram);
        const auto deadline = std::chrono::steady_clock::now() + ReceiveTimeout;
        for (;;) {
            using std::chrono::microseconds;
            // The time left is worked out anew on each pass, so stray datagrams cannot stretch the
            // wait. With 1.5 seconds left, select gets 1 s and 500000 microseconds.
            const auto left = std::chrono::duration_cast<microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            // select overwrites the set, so it is filled again before each call.
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket.Get(), &readable);
            timeval wait{static_cast<long>(left.count() / 1000000), static_cast<long>(left.count() % 1000000)};
            const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
            if (ready == SOCKET_ERROR) return std::nullopt;
            if (ready == 0) continue;  // the loop's time check ends the wait

            sockaddr_storage from{};
            int fromLength = sizeof from;
            const int received = ::recvfrom(socket.Get(), buffer_.data(), static_cast<int>(buffer_.size()), 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
            // An error here includes the port-unreachable report for the
            // datagram just sent: there will be no reply.
            if (received == SOCKET_ERROR) return std::nullopt;
            if (!SameEndpoint(from, *target)) continue;  // not the probed server: keep waiting
            // An empty datagram gives an empty string, which is a reply here but fails the
            // comparison in IsAlive.
            return std::string(buffer_.data(), static_cast<std::size_t>(received));
        }
    } catch (...) {
        return std::nullopt;
    }
}

bool TDMUdpPoll::IsAlive(const std::u16string& hostText) noexcept {
    try {
        const std::optional<ServerAddress> target = ReadServerAddress(hostText);
        if (!target) return false;
        IdEchoUDP1.Host = target->host;
        IdEchoUDP1.Port = target->port;
        const auto reply = IdEchoUDP1.Echo(kAliveCheckText);
        return reply && *reply == kAliveCheckText;
    } catch (...) {
        return false;
    }
}

TDMUdpPoll& DMUdpPoll() {
    static TDMUdpPoll module;
    return module;
}

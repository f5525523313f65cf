#include "reach/UdpPoll.h"

#include <cstring>
#include <memory>

#include "common/WinString.h"
#include "reach/HostPort.h"
#include "reach/WinSock.h"

namespace {

constexpr std::size_t kLargestDatagram = 65536;

void SetPort(sockaddr_storage& address, std::uint16_t port) {
    if (address.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(address).sin_port = ::htons(port);
    if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(address).sin6_port = ::htons(port);
}

// Same address and port: only the probed server's datagram is its reply.
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

struct AddressListDeleter {
    void operator()(ADDRINFOW* list) const { ::FreeAddrInfoW(list); }
};

// The first address the name resolves to, with the port set; nothing when
// it does not resolve.
std::optional<sockaddr_storage> Resolve(const std::u16string& host, std::uint16_t port, int& addressLength) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    ADDRINFOW* found = nullptr;
    if (::GetAddrInfoW(WidePtr(host), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    const std::unique_ptr<ADDRINFOW, AddressListDeleter> list(found);
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) || entry->ai_addr == nullptr ||
            entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
        SetPort(address, port);
        addressLength = static_cast<int>(entry->ai_addrlen);
        return address;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EchoUdpClient::Echo(std::string_view message) noexcept {
    try {
        // An empty name would resolve to this machine's own addresses, and
        // port 0 reaches no server: neither names a server to ask.
        if (Host.empty() || Port == 0 || !EnsureWinsock()) return std::nullopt;
        int addressLength = 0;
        const auto target = Resolve(Host, Port, addressLength);
        if (!target) return std::nullopt;

        UniqueSocket socket(::socket(target->ss_family, SOCK_DGRAM, IPPROTO_UDP));
        if (!socket) return std::nullopt;
        const int sent = ::sendto(socket.Get(), message.data(), static_cast<int>(message.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&*target), addressLength);
        if (sent != static_cast<int>(message.size())) return std::nullopt;

        buffer_.resize(kLargestDatagram);
        const auto deadline = std::chrono::steady_clock::now() + ReceiveTimeout;
        for (;;) {
            using std::chrono::microseconds;
            const auto left = std::chrono::duration_cast<microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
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
            return std::string(buffer_.data(), static_cast<std::size_t>(received));
        }
    } catch (...) {
        return std::nullopt;
    }
}

bool TDMUdpPoll::IsAlive(const std::u16string& hostText) noexcept {
    try {
        const HostPort target = SplitHostPort(hostText);
        IdEchoUDP1.Host = target.host;
        IdEchoUDP1.Port = target.port;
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

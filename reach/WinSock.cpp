/*
 * Starts the socket library, turns a host name into an address ready for sending, and tells
 * whether two addresses are the same peer. EnsureWinsock has to succeed before ResolveEndpoint is
 * called, since the lookup itself needs the library.
 */
#include "reach/WinSock.h"

#include <cstring>
#include <memory>

#include "common/WinString.h"

namespace {

struct WinsockSession {
    WinsockSession() {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        // Each successful WSAStartup needs one WSACleanup; a failed one must have none.
        if (started) ::WSACleanup();
    }
    bool started = false;
};

struct AddressListDeleter {
    // Frees the whole chain, so it must get the list's head, not a later entry.
    void operator()(ADDRINFOW* list) const { ::FreeAddrInfoW(list); }
};

void SetPort(sockaddr_storage& address, std::uint16_t port) {
    if (address.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(address).sin_port = ::htons(port);
    if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(address).sin6_port = ::htons(port);
}

}  // namespace

std::optional<Endpoint> ResolveEndpoint(const std::u16string& host, std::uint16_t port) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address
    hints.ai_protocol = IPPROTO_UDP;
    ADDRINFOW* found = nullptr;
    // No service name is passed, so the port is still unset in the entries and SetPort fills it
    // in.
    if (::GetAddrInfoW(WidePtr(host), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    const std::unique_ptr<ADDRINFOW, AddressListDeleter> list(found);
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        // The size test keeps the copy below inside sockaddr_storage.
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) || entry->ai_addr == nullptr ||
            entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        Endpoint endpoint;
        std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
        SetPort(endpoint.address, port);
        endpoint.length = static_cast<int>(entry->ai_addrlen);
        return endpoint;
    }
    return std::nullopt;
}

// Fields are compared one by one because padding may differ between two addresses of one peer.
// Both ports are in network order, so they need no conversion.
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

bool EnsureWinsock() noexcept {
    // A failed start is remembered and not tried again.
    static const WinsockSession session;  // thread-safe start on first use
    return session.started;
}

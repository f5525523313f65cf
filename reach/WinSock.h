#pragma once

// Winsock for the alive check (and the tests' responders): the library
// started once per process, sockets closed by their owner, and a server's
// address.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/UniqueResource.h"

// A server's address: the first IPv4 or IPv6 address its name resolves to,
// with the port set.
struct Endpoint {
    sockaddr_storage address{};
    int length = 0;
};
// Nothing when the name does not resolve.
std::optional<Endpoint> ResolveEndpoint(const std::u16string& host, std::uint16_t port);

// Same address and port: only the probed server's datagram is its reply.
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b);

// Starts Winsock on first use and keeps it for the life of the process;
// false when it could not be started.
bool EnsureWinsock() noexcept;

// A socket; INVALID_SOCKET means none.
struct SocketTraits : NullIsEmpty<SOCKET, INVALID_SOCKET> {
    static void Close(SOCKET socket) noexcept { ::closesocket(socket); }
};
// Owns a socket and closes it once.
using UniqueSocket = UniqueResource<SocketTraits>;

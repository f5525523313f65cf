#pragma once

// Winsock for the alive check (and the tests' responders): the library
// started once per process, and sockets closed by their owner.

#include <winsock2.h>
#include <ws2tcpip.h>

#include "common/UniqueResource.h"

// Starts Winsock on first use and keeps it for the life of the process;
// false when it could not be started.
bool EnsureWinsock() noexcept;

// A socket; INVALID_SOCKET means none.
struct SocketTraits : NullIsEmpty<SOCKET, INVALID_SOCKET> {
    static void Close(SOCKET socket) noexcept { ::closesocket(socket); }
};
// Owns a socket and closes it once.
using UniqueSocket = UniqueResource<SocketTraits>;

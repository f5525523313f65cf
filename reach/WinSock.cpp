#include "reach/WinSock.h"

namespace {

struct WinsockSession {
    WinsockSession() {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (started) ::WSACleanup();
    }
    bool started = false;
};

}  // namespace

bool EnsureWinsock() noexcept {
    static const WinsockSession session;  // thread-safe start on first use
    return session.started;
}

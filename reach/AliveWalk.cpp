#include "reach/AliveWalk.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/ServerAddress.h"
#include "reach/Greeting.h"
#include "reach/WinSock.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest a wait for the sockets lasts before a stop request is looked at.
constexpr std::chrono::milliseconds kStopCheck{150};

UniqueSocket NonBlockingSocket(int family, int type, int protocol) {
    UniqueSocket socket(::socket(family, type, protocol));
    u_long nonBlocking = 1;
    if (socket && ::ioctlsocket(socket.Get(), FIONBIO, &nonBlocking) != 0) socket.Reset();
    return socket;
}

// One server's probe: its UDP echo, then, only when that stays silent, its
// TCP greeting; each socket closed once it has answered, failed or run out
// of time. No connection is ever begun to a server that echoed.
struct Probe {
    AliveTarget target;
    Endpoint server;
    UniqueSocket udp;
    Clock::time_point udpDeadline;
    bool udpDone = false;
    UniqueSocket tcp;
    bool tcpConnected = false;
    std::string greeting;
    Clock::time_point tcpDeadline;
    AliveAnswer answer = AliveAnswer::None;
    bool resolved = false;

    // What the walk hands over. An answer this probe did not ask for holds
    // while the server's name still leads to an address.
    AliveAnswer Result() const {
        if (answer != AliveAnswer::None || !resolved) return answer;
        switch (target.whenUdpSilent) {
            case WhenUdpSilent::GreetedBefore: return AliveAnswer::GreetedBefore;
            case WhenUdpSilent::NotChecked: return AliveAnswer::NotChecked;
            case WhenUdpSilent::AskGreeting:
            case WhenUdpSilent::NoAnswer: break;
        }
        return AliveAnswer::None;
    }

    bool Finished() const { return answer != AliveAnswer::None || (udpDone && !udp && !tcp); }
};

void StartGreeting(Probe& probe, const AliveWalkLimits& limits) {
    if (probe.target.whenUdpSilent != WhenUdpSilent::AskGreeting) return;
    const Endpoint& server = probe.server;
    probe.tcp = NonBlockingSocket(server.address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (!probe.tcp) return;
    if (::connect(probe.tcp.Get(), reinterpret_cast<const sockaddr*>(&server.address), server.length) == 0) {
        probe.tcpConnected = true;
    } else if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        probe.tcp.Reset();
    }
    probe.tcpDeadline = Clock::now() + limits.greeting;
}

// The echo has ended: its answer ends the probe, its silence asks the
// greeting (when the target allows).
void EndUdp(Probe& probe, const AliveWalkLimits& limits) {
    probe.udp.Reset();
    if (probe.udpDone) return;
    probe.udpDone = true;
    if (probe.answer == AliveAnswer::None) StartGreeting(probe, limits);
}

void StartProbe(Probe& probe, const AliveWalkLimits& limits) {
    probe.udpDone = true;  // until a datagram is out
    // A text that is no address names no server to ask (an empty name would
    // resolve to this machine).
    const std::optional<ServerAddress> target = ReadServerAddress(probe.target.hostText);
    if (!target) return;
    const std::optional<Endpoint> server = ResolveEndpoint(target->host, target->port);
    if (!server) return;
    probe.server = *server;
    probe.resolved = true;
    const auto* address = reinterpret_cast<const sockaddr*>(&server->address);

    // Connected, so that the system takes only the server's own datagrams
    // and reports a port nobody listens on at once (no need to wait out
    // the reply's time to ask the greeting).
    probe.udp = NonBlockingSocket(server->address.ss_family, SOCK_DGRAM, IPPROTO_UDP);
    if (probe.udp && (::connect(probe.udp.Get(), address, server->length) != 0 ||
                      ::send(probe.udp.Get(), kAliveCheckText.data(), static_cast<int>(kAliveCheckText.size()), 0) !=
                          static_cast<int>(kAliveCheckText.size()))) {
        probe.udp.Reset();
    }
    if (probe.udp) {
        probe.udpDone = false;
        probe.udpDeadline = Clock::now() + limits.udpReply;
    } else {
        StartGreeting(probe, limits);
    }
}

void ReadUdp(Probe& probe, const AliveWalkLimits& limits) {
    char reply[64];
    for (;;) {
        sockaddr_storage from{};
        int fromLength = sizeof from;
        const int received =
            ::recvfrom(probe.udp.Get(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received == SOCKET_ERROR) {
            // Nothing more for now; any other error (the port-unreachable
            // report for the datagram sent, a reply larger than the check)
            // means no reply will do.
            if (::WSAGetLastError() != WSAEWOULDBLOCK) EndUdp(probe, limits);
            return;
        }
        if (!SameEndpoint(from, probe.server.address)) continue;  // not the probed server: keep waiting
        // The server's first datagram is its reply: exactly the text sent, or no answer.
        if (std::string_view(reply, static_cast<std::size_t>(received)) == kAliveCheckText) {
            probe.answer = AliveAnswer::UdpEcho;
        }
        EndUdp(probe, limits);
        return;
    }
}

void ReadTcp(Probe& probe) {
    char bytes[kRfbGreetingLength];
    const int wanted = static_cast<int>(kRfbGreetingLength - probe.greeting.size());
    const int received = ::recv(probe.tcp.Get(), bytes, wanted, 0);
    if (received == SOCKET_ERROR) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) probe.tcp.Reset();
        return;
    }
    if (received == 0) {  // closed before greeting
        probe.tcp.Reset();
        return;
    }
    probe.greeting.append(bytes, static_cast<std::size_t>(received));
    if (probe.greeting.size() < kRfbGreetingLength) return;
    if (IsRfbGreeting(probe.greeting)) probe.answer = AliveAnswer::VncGreeting;
    // Closed without a word back: no protocol version, no security type.
    probe.tcp.Reset();
}

void ConnectDone(Probe& probe) {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(probe.tcp.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error) {
        probe.tcp.Reset();
        return;
    }
    probe.tcpConnected = true;
}

void CloseExpired(Probe& probe, Clock::time_point now, const AliveWalkLimits& limits) {
    if (probe.udp && now >= probe.udpDeadline) EndUdp(probe, limits);
    if (probe.tcp && now >= probe.tcpDeadline) probe.tcp.Reset();
}

void Walk(const AliveWalk& walk, const AliveWalkLimits& limits) {
    std::vector<std::unique_ptr<Probe>> running;
    bool targetsLeft = true;
    std::vector<WSAPOLLFD> polled;
    std::vector<std::pair<Probe*, bool>> owners;  // per polled socket: its probe, and whether it is the UDP one
    const std::size_t atOnce = std::max<std::size_t>(1, limits.probesAtOnce);

    for (;;) {
        if (walk.stopRequested && walk.stopRequested()) return;
        while (targetsLeft && running.size() < atOnce) {
            std::optional<AliveTarget> target = walk.next();
            if (!target) {
                targetsLeft = false;
                break;
            }
            auto probe = std::make_unique<Probe>();
            probe->target = std::move(*target);
            StartProbe(*probe, limits);
            running.push_back(std::move(probe));
        }
        // Hand over what has ended.
        const auto now = Clock::now();
        for (auto& probe : running) CloseExpired(*probe, now, limits);
        auto ended = std::stable_partition(running.begin(), running.end(),
                                           [](const std::unique_ptr<Probe>& p) { return !p->Finished(); });
        for (auto it = ended; it != running.end(); ++it) walk.answered((*it)->target, (*it)->Result());
        running.erase(ended, running.end());
        if (running.empty()) {
            if (!targetsLeft) return;
            continue;
        }

        polled.clear();
        owners.clear();
        auto nearest = now + kStopCheck;
        for (auto& probe : running) {
            if (probe->udp) {
                polled.push_back(WSAPOLLFD{probe->udp.Get(), POLLRDNORM, 0});
                owners.emplace_back(probe.get(), true);
                nearest = std::min(nearest, probe->udpDeadline);
            }
            if (probe->tcp) {
                polled.push_back(
                    WSAPOLLFD{probe->tcp.Get(), static_cast<SHORT>(probe->tcpConnected ? POLLRDNORM : POLLWRNORM), 0});
                owners.emplace_back(probe.get(), false);
                nearest = std::min(nearest, probe->tcpDeadline);
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - now).count();
        const int ready =
            ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), static_cast<INT>(std::max<long long>(wait, 1)));
        if (ready == SOCKET_ERROR) return;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const SHORT events = polled[i].revents;
            if (!events) continue;
            auto [probe, isUdp] = owners[i];
            if (isUdp) {
                if (probe->udp) ReadUdp(*probe, limits);
            } else if (probe->tcp) {
                if (!probe->tcpConnected) {
                    if (events & (POLLERR | POLLHUP | POLLNVAL)) {
                        probe->tcp.Reset();
                    } else if (events & POLLWRNORM) {
                        ConnectDone(*probe);
                    }
                } else {
                    ReadTcp(*probe);
                }
            }
        }
    }
}

}  // namespace

void WalkAliveChecks(const AliveWalk& walk, const AliveWalkLimits& limits) noexcept {
    try {
        if (!EnsureWinsock()) return;
        Walk(walk, limits);
    } catch (...) {
        // A walk that cannot go on ends; the next one starts afresh.
    }
}

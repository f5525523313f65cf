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

// One server's probe: its UDP echo and its TCP greeting, each closed once it
// has answered, failed or run out of time.
struct Probe {
    AliveTarget target;
    Endpoint server;
    UniqueSocket udp;
    Clock::time_point udpDeadline;
    UniqueSocket tcp;
    bool tcpConnected = false;
    std::string greeting;
    Clock::time_point tcpDeadline;
    AliveAnswer answer = AliveAnswer::None;
    bool resolved = false;

    // What the walk hands over: a greeting not asked again is kept while
    // the server's name still leads to an address.
    AliveAnswer Result() const {
        if (answer == AliveAnswer::None && resolved && !target.askGreeting) return AliveAnswer::GreetedBefore;
        return answer;
    }

    bool Finished() const { return answer != AliveAnswer::None || (!udp && !tcp); }
};

void StartProbe(Probe& probe, const AliveWalkLimits& limits) {
    // A text that is no address names no server to ask (an empty name would
    // resolve to this machine).
    const std::optional<ServerAddress> target = ReadServerAddress(probe.target.hostText);
    if (!target) return;
    const std::optional<Endpoint> server = ResolveEndpoint(target->host, target->port);
    if (!server) return;
    probe.server = *server;
    const auto now = Clock::now();
    const auto* address = reinterpret_cast<const sockaddr*>(&server->address);

    probe.udp = NonBlockingSocket(server->address.ss_family, SOCK_DGRAM, IPPROTO_UDP);
    if (probe.udp) {
        const int sent = ::sendto(probe.udp.Get(), kAliveCheckText.data(), static_cast<int>(kAliveCheckText.size()), 0,
                                  address, server->length);
        if (sent != static_cast<int>(kAliveCheckText.size())) probe.udp.Reset();
        probe.udpDeadline = now + limits.udpReply;
    }

    probe.resolved = true;
    if (!probe.target.askGreeting) return;
    probe.tcp = NonBlockingSocket(server->address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (probe.tcp) {
        if (::connect(probe.tcp.Get(), address, server->length) == 0) {
            probe.tcpConnected = true;
        } else if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            probe.tcp.Reset();
        }
        probe.tcpDeadline = now + limits.greeting;
    }
}

void ReadUdp(Probe& probe) {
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
            if (::WSAGetLastError() != WSAEWOULDBLOCK) probe.udp.Reset();
            return;
        }
        if (!SameEndpoint(from, probe.server.address)) continue;  // not the probed server: keep waiting
        // The server's first datagram is its reply: exactly the text sent, or no answer.
        if (std::string_view(reply, static_cast<std::size_t>(received)) == kAliveCheckText) {
            probe.answer = AliveAnswer::UdpEcho;
        }
        probe.udp.Reset();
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

void CloseExpired(Probe& probe, Clock::time_point now) {
    if (probe.udp && now >= probe.udpDeadline) probe.udp.Reset();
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
        for (auto& probe : running) CloseExpired(*probe, now);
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
                if (probe->udp) ReadUdp(*probe);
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

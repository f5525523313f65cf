/*
 * Runs the answering side on a background thread while the test's thread inspects what arrived.
 * The constructor binds both sockets and starts the thread last; Serve then waits for a datagram,
 * logs it, wakes waiters and replies as the mode asks. The log and the stop flag are shared under
 * one mutex, while mode, sockets and port are set before the thread starts. The destructor raises
 * the flag and joins, so the sockets outlive the thread's use of them.
 */
#include "UdpResponder.h"

#include <algorithm>
#include <cctype>

namespace {

// Comes back empty whether creating or binding failed, so callers have one thing to test.
UniqueSocket BoundLoopbackSocket(std::uint16_t port) {
    UniqueSocket socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!socket) return socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) socket.Reset();
    return socket;
}

// After binding port 0 only the system knows the number, so it is asked for here; 0 means the
// query failed.
std::uint16_t PortOf(const UniqueSocket& socket) {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ::ntohs(address.sin_port);
}

void SendTo(const UniqueSocket& socket, const std::string& bytes, const sockaddr_in& to) {
    ::sendto(socket.Get(), bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

}  // namespace

UdpResponder::UdpResponder(UdpReply reply, std::uint16_t port) : reply_(reply) {
    if (!EnsureWinsock()) return;
    socket_ = BoundLoopbackSocket(port);
    if (!socket_) return;
    otherSocket_ = BoundLoopbackSocket(0);
    port_ = PortOf(socket_);
    thread_ = std::thread([this] { Serve(); });
}

UdpResponder::~UdpResponder() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    // The lock is released by now: Serve takes it to read the flag, so joining while holding it
    // would deadlock. No thread exists if the constructor returned early.
    if (thread_.joinable()) thread_.join();
}

std::u16string UdpResponder::HostText() const {
    std::u16string text = u"127.0.0.1:";
    for (char c : std::to_string(port_)) text += static_cast<char16_t>(c);
    return text;
}

std::vector<std::string> UdpResponder::Received() const {
    std::lock_guard guard(lock_);
    return received_;
}

bool UdpResponder::WaitForDatagrams(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock guard(lock_);
    // The condition is tested before sleeping too, so datagrams logged earlier count; false means
    // the limit passed first.
    return arrived_.wait_for(guard, limit, [&] { return received_.size() >= count; });
}

void UdpResponder::Serve() {
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<char> buffer(65536);
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (stop_) return;
        }
        // select overwrites the set, so it is rebuilt on each pass.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_.Get(), &readable);
        timeval wait{0, 20000};  // the stop flag is looked at every 20 ms
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got = ::recvfrom(socket_.Get(), buffer.data(), static_cast<int>(buffer.size()), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) continue;  // e.g. a port-unreachable report for an earlier reply
        std::string datagram(buffer.data(), static_cast<std::size_t>(got));
        {
            // Logged before the reply goes out, so a client holding its answer already finds its
            // datagram in Received().
            std::lock_guard guard(lock_);
            received_.push_back(datagram);
        }
        arrived_.notify_all();

        switch (reply_) {
            case UdpReply::Exact:
                SendTo(socket_, datagram, from);
                break;
            case UdpReply::OtherCase: {
                std::string lower = datagram;
                // tolower is undefined for negative values, hence the unsigned char.
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                SendTo(socket_, lower, from);
                break;
            }
            case UdpReply::ExtraBytes:
                SendTo(socket_, datagram + "\n", from);
                break;
            case UdpReply::FromOtherPort:
                SendTo(otherSocket_, datagram, from);
                break;
            case UdpReply::OtherThenExact:
                SendTo(otherSocket_, datagram, from);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                SendTo(socket_, datagram, from);
                break;
            case UdpReply::None:
                break;
        }
    }
}

/*
 * Runs one viewer session on its own thread: it connects, feeds received bytes to the RFB session,
 * and brings in TLS, the certificate check and the password question when the handshake needs
 * them. The session calls back into this object while engineMutex_ is held, so the callbacks only
 * store results and post a message; the window then fetches the results through the Take methods
 * and Status. Input from the window enters the session under the same lock, and Flush carries the
 * resulting bytes to the socket under sendMutex_. Stop ends it all by setting a flag, closing the
 * socket and joining the thread.
 */
#include "vncviewer/Connection.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/Utf.h"
#include "common/WinString.h"
#include "rfb/RfbError.h"
#include "vncviewer/CertificateCheck.h"
#include "vncviewer/CertificateDialog.h"
#include "vncviewer/TrustFile.h"
#include "vncviewer/ClipboardText.h"
#include "vncviewer/ComRef.h"
#include "vncviewer/EncodingChoice.h"
#include "vncviewer/PasswordPrompt.h"
#include "vncviewer/ViewGeometry.h"
#include "vncviewer/ViewerMessages.h"
#include "vncviewer/WicImaging.h"

namespace viewer {
namespace {

constexpr DWORD kConnectTimeoutMs = 10000;
constexpr DWORD kHandshakeTimeoutMs = 30000;
constexpr long kPollMs = 200;  // how often a waiting thread looks at the stop flag
constexpr DWORD kSendTimeoutMs = 10000;
// A running session's reads block without a limit; keep-alive probes find a
// peer that vanished with the network (no answer for about 10 s + 5 x 2 s).
constexpr ULONG kKeepAliveIdleMs = 10000;
constexpr ULONG kKeepAliveIntervalMs = 2000;

std::wstring WideHost(const std::string& utf8) { return ToWide(Utf8ToUtf16(utf8)); }

std::string Endpoint(const ServerAddress& address) {
    return address.host + ":" + std::to_string(address.port);
}

// A server that takes the connection and never greets, or closes it
// without a word: most often one that wraps VNC in TLS from the first byte
// and waits for the viewer to begin, then gives up.
std::string NoGreetingText(const std::string& endpoint, bool closed) {
    return "The server " + endpoint +
           (closed ? " closed the connection without a VNC greeting."
                   : " sent no VNC greeting within " + std::to_string(kHandshakeTimeoutMs / 1000) + " s.") +
           " A server that wraps VNC in SSL/TLS from the first byte (a TLS tunnel in front of the server, or SSL "
           "without VeNCrypt) waits for the viewer to start TLS; this viewer starts TLS only through VeNCrypt.";
}

// The texts are fragments that callers place after a colon and close with a full stop, as in
// "Cannot connect to host:5900: there was no answer."
std::string SocketErrorText(int error) {
    switch (error) {
        case WSAECONNREFUSED: return "the connection was refused (no server listens there)";
        case WSAETIMEDOUT: return "there was no answer";
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH: return "the network or host cannot be reached";
        case WSAECONNRESET: return "the connection was reset";
        default: return "network error " + std::to_string(error);
    }
}

// Waits until `socket` is readable (or writable), in short steps so that
// `stop` is seen; false on time-out or stop.
bool WaitForSocket(SOCKET socket, bool write, DWORD milliseconds, const std::atomic<bool>& stop) {
    // A steady clock, so that setting the computer's time neither shortens nor stretches the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop) {
        // select overwrites its sets, so they are filled anew in each round.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        fd_set failed;
        FD_ZERO(&failed);
        // Winsock reports a failed non-blocking connect in this set and not as writable; without
        // it a refused connection would look like a time-out. True therefore means only that
        // something happened, and the caller asks SO_ERROR what it was.
        FD_SET(socket, &failed);
        timeval step{0, kPollMs * 1000};
        const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &step);
        if (ready > 0) return true;
        if (ready < 0) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
    }
    return false;
}

// Kinds that leave the switch by `break` share the last return, so they count as protocol
// failures.
FailureKind FailureKindOf(rfb::ErrorKind kind) {
    switch (kind) {
        case rfb::ErrorKind::Closed: return FailureKind::Network;
        case rfb::ErrorKind::ConnectionRefused:
        case rfb::ErrorKind::AuthenticationFailed: return FailureKind::Refused;
        case rfb::ErrorKind::Protocol:
        case rfb::ErrorKind::Unsupported: break;
    }
    return FailureKind::Protocol;
}

}  // namespace

// Both events are manual-reset and start unset: once settled_ is set it stays set for any later
// wait, while askingUser_ is reset by the code that set it.
Connection::Connection(HWND window, ConnectionSettings settings)
    : window_(window),
      settings_(std::move(settings)),
      settled_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      askingUser_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Connection::~Connection() {
    // The thread sets both events, so it must have ended before their handles are closed.
    Stop();
    if (settled_) ::CloseHandle(settled_);
    if (askingUser_) ::CloseHandle(askingUser_);
}

void Connection::Start() { thread_ = std::thread([this] { Run(); }); }

void Connection::Stop() {
    // The flag goes up before the socket is closed, so the thread, woken by the failing read,
    // finds it set and ends without reporting a network failure. The join makes Stop return only
    // once the thread is done; joinable lets a second call, such as the destructor's, pass.
    stop_ = true;
    // Not under sendMutex_: a send to a server that reads nothing may hold
    // it until the send's time-out, and closing is what ends that send.
    CloseSocket();
    if (thread_.joinable()) thread_.join();
}

void Connection::CloseSocket() {
    // The exchange gives the handle to one caller only. Stop and the connection's thread may both
    // come here, and a second closesocket could hit a new socket that got the same number.
    const SOCKET open = openSocket_.exchange(INVALID_SOCKET);
    if (open == INVALID_SOCKET) return;
    // A shutdown alone wakes no read blocked in another thread under Wine
    // (it waited for the server to close, which a hung server never does);
    // closing the socket does, there as on Windows.
    ::shutdown(open, SD_BOTH);
    ::closesocket(open);
}

void Connection::Post(UINT message) { ::PostMessageW(window_, message, 0, 0); }

void Connection::PostStatus() {
    // One message until the window has read the status: a burst of changes
    // (sixty desktop resizes, say) costs the window one look at the newest.
    if (statusPosted_) return;
    // Called with engineMutex_ held, which guards this flag; Status clears it.
    statusPosted_ = true;
    Post(kMsgStatus);
}

// The loop makes one connection, or two when the first ended in a VeNCrypt refusal that allows a
// retry; withoutVeNCrypt_ stops a third. COM is initialised on this thread first, for the WIC
// decoder made in the loop.
void Connection::Run() {
    ComApartment com(COINIT_MULTITHREADED);
    for (;;) {
        {
            // The window's thread may already be calling the Send methods, so the session and the
            // decoder it points to are exchanged under the lock.
            std::lock_guard<std::mutex> lock(engineMutex_);
            jpeg_ = std::make_unique<WicJpegDecoder>();
            rfb::SessionOptions options;
            options.encodings =
                EncodingsFor(settings_.encoderName, settings_.jpegQuality, settings_.cursorShape, settings_.clipboard);
            options.jpeg = jpeg_.get();
            options.security.requireEncryption = settings_.requireEncryption;
            options.security.allowVeNCrypt = !withoutVeNCrypt_;
            options.waitForPassword = true;  // AnswerPasswordRequest asks the user
            session_ = std::make_unique<rfb::ClientSession>(std::move(options), static_cast<rfb::SessionListener&>(*this));
        }
        if (ConnectSocket()) Receive();
        {
            // A Flush on the window's thread uses tls_ and socket_ under this lock, so neither
            // disappears in the middle of a send.
            std::lock_guard<std::mutex> lock(sendMutex_);
            tls_.reset();
            CloseSocket();
            socket_ = INVALID_SOCKET;
        }
        // VeNCrypt offered only what Windows' TLS cannot do (anonymous TLS)
        // and the server also takes the VNC password or no security: a
        // second connection without VeNCrypt, which the status then names.
        if (stop_ || withoutVeNCrypt_ || veNCryptRefusal_.empty()) break;
        withoutVeNCrypt_ = true;
    }
    // After Stop nothing more is recorded or posted, and settled_ is left as it is.
    if (stop_) return;
    std::lock_guard<std::mutex> lock(engineMutex_);
    // Catches an end for which nobody called Fail, so that the window always hears of it unless it
    // stopped the connection itself. wasRunning is taken before the state is overwritten.
    if (status_.state != LinkState::Failed) {
        status_.wasRunning = status_.state == LinkState::Connected;
        status_.state = LinkState::Failed;
        status_.failure = FailureKind::Network;
        if (status_.message.empty()) status_.message = "The connection ended.";
        PostStatus();
    }
    ::SetEvent(settled_);
}

bool Connection::ConnectSocket() {
    const std::string where = Endpoint(settings_.address);
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are asked for; the loop below tries them in the order given
    // until one connects, each with its own time limit.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings_.address.port);
    if (::getaddrinfo(settings_.address.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        Fail("Cannot find the server " + settings_.address.host + ".", FailureKind::Network);
        return false;
    }
    int lastError = WSAETIMEDOUT;
    bool connected = false;
    for (addrinfo* candidate = found; candidate && !connected && !stop_; candidate = candidate->ai_next) {
        SOCKET s = ::socket(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol);
        if (s == INVALID_SOCKET) {
            lastError = ::WSAGetLastError();
            continue;
        }
        {
            // openSocket_ is the copy Stop can close without a lock, and socket_ the one used for
            // reading and sending. Stop may run just before this block, so the flag is looked at
            // again right after it: either Stop sees the socket or this thread sees the flag.
            std::lock_guard<std::mutex> lock(sendMutex_);
            socket_ = s;
            openSocket_ = s;
        }
        if (stop_) break;  // Stop() came before the socket was there to close
        // Connect without blocking, so that the wait has a limit.
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        if (::connect(s, candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)) == 0) {
            connected = true;
        } else if (::WSAGetLastError() == WSAEWOULDBLOCK && WaitForSocket(s, true, kConnectTimeoutMs, stop_)) {
            // The wait ends for success and failure alike; an SO_ERROR of 0 is what tells that the
            // connection stands.
            int error = 0;
            int length = sizeof error;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            connected = error == 0;
            if (!connected) lastError = error;
        } else {
            const int error = ::WSAGetLastError();
            // WSAEWOULDBLOCK still being the last error means that the wait ran out, which the
            // user is told as "there was no answer".
            lastError = error == WSAEWOULDBLOCK ? WSAETIMEDOUT : error;
        }
        if (!connected) {
            std::lock_guard<std::mutex> lock(sendMutex_);
            CloseSocket();
            socket_ = INVALID_SOCKET;
            continue;
        }
        // Back to blocking, since the running session's recv and the loop in Flush count on calls
        // that wait.
        nonBlocking = 0;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        // Key and pointer messages are a few bytes each; without this, TCP could hold them back to
        // gather more.
        BOOL noDelay = TRUE;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        // Limits how long one send can keep sendMutex_ when the server reads nothing.
        DWORD sendTimeout = kSendTimeoutMs;
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout), sizeof sendTimeout);
        tcp_keepalive keepAlive{1, kKeepAliveIdleMs, kKeepAliveIntervalMs};
        DWORD returned = 0;
        ::WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
    }
    ::freeaddrinfo(found);
    if (stop_) return false;
    if (!connected) {
        Fail("Cannot connect to " + where + ": " + SocketErrorText(lastError) + ".", FailureKind::Network);
        return false;
    }
    // The repeater needs the ID before any RFB byte, so it is sent here, before Receive feeds the
    // session. A partial send counts as a failure.
    if (settings_.repeaterId) {
        std::lock_guard<std::mutex> lock(sendMutex_);
        const auto& id = *settings_.repeaterId;
        if (::send(socket_, reinterpret_cast<const char*>(id.data()), static_cast<int>(id.size()), 0) !=
            static_cast<int>(id.size())) {
            Fail("Cannot send the ID to the repeater " + where + ".", FailureKind::Network);
            return false;
        }
    }
    return true;
}

void Connection::Receive() {
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::string greeting;  // a repeater's own first bytes, looked at before the server's
    // Without a repeater there is nothing to look for, and the first bytes go straight to the
    // session.
    bool greetingChecked = !settings_.repeaterId;
    auto handshakeEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs);
    bool running = false;  // the handshake is over
    bool heardAnything = false;
    while (!stop_) {
        // During the handshake reads wait in short steps, for its time-out.
        // Once the session runs they simply block: Stop() closes the socket
        // to end them, and a wait before every read would cost far more
        // than the read (under Wine a round trip to its server each, and a
        // frame arrives in many reads).
        if (!running) {
            // OnConnected sets the state while a read is being fed, so the change is noticed at
            // the next round. Once true, `running` stays true and this lock is no longer taken
            // here.
            std::lock_guard<std::mutex> lock(engineMutex_);
            running = status_.state == LinkState::Connected;
        }
        // select knows only the socket. Bytes that TLS has already taken from it would not wake
        // the wait, so they are read at once.
        if (!running && !(tls_ && tls_->HasBuffered())) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket_, &readable);
            timeval step{0, kPollMs * 1000};
            const int ready = ::select(0, &readable, nullptr, nullptr, &step);
            if (ready < 0) {
                Fail("The connection failed: " + SocketErrorText(::WSAGetLastError()) + ".", FailureKind::Network);
                return;
            }
            if (ready == 0) {
                std::lock_guard<std::mutex> lock(engineMutex_);
                // The limit is looked at only after a step in which nothing arrived.
                if (status_.state == LinkState::Connecting && std::chrono::steady_clock::now() > handshakeEnd) {
                    // Written out here because Fail would lock engineMutex_, which this block
                    // already holds.
                    status_.state = LinkState::Failed;
                    status_.failure = FailureKind::Network;
                    status_.message = heardAnything ? "The server " + Endpoint(settings_.address) + " did not answer."
                                                    : NoGreetingText(Endpoint(settings_.address), false);
                    PostStatus();
                    ::SetEvent(settled_);
                    return;
                }
                continue;
            }
        }
        int received = 0;
        std::string tlsFailure;
        // The read runs without engineMutex_; a blocked read would otherwise hold up every key and
        // pointer event from the window.
        if (tls_) {
            try {
                received = static_cast<int>(tls_->Read(buffer.data(), buffer.size()));
            } catch (const TlsError& error) {
                received = -1;
                tlsFailure = error.what();
            }
        } else {
            received = ::recv(socket_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
        }
        // Stop closes the socket under the read, so an error now is no failure of the connection.
        if (stop_) return;
        std::unique_lock<std::mutex> lock(engineMutex_);
        bool startTls = false;
        try {
            if (!tlsFailure.empty()) throw rfb::RfbError(rfb::ErrorKind::Closed, tlsFailure);
            // Zero means that the server closed. Before its first byte that gets a text of its
            // own; later the session judges whether the end came in mid-message.
            if (received == 0 && !heardAnything) {
                throw rfb::RfbError(rfb::ErrorKind::Closed, NoGreetingText(Endpoint(settings_.address), true));
            }
            if (received == 0) session_->FeedEnd();
            if (received < 0) {
                const int error = ::WSAGetLastError();
                throw rfb::RfbError(rfb::ErrorKind::Closed, "The connection failed: " + SocketErrorText(error) + ".");
            }
            heardAnything = true;
            const std::uint8_t* data = buffer.data();
            std::size_t size = static_cast<std::size_t>(received);
            if (!greetingChecked) {
                // The greeting may arrive in pieces. If it were 12 bytes long with 5 already in, a
                // read of 20 bytes would add 7 to it and leave 13 for the session.
                const std::size_t take = std::min(size, kRepeaterGreeting.size() - greeting.size());
                greeting.append(reinterpret_cast<const char*>(data), take);
                data += take;
                size -= take;
                if (greeting.size() < kRepeaterGreeting.size()) continue;
                greetingChecked = true;
                // Bytes that are not the repeater's greeting belong to the server, so the session
                // gets them first and in order; a matching greeting is dropped.
                if (greeting != kRepeaterGreeting) session_->Feed(reinterpret_cast<const std::uint8_t*>(greeting.data()), greeting.size());
            }
            if (size > 0) session_->Feed(data, size);
            startTls = session_->WantsTls();
        } catch (const rfb::RfbError& error) {
            // Returning without Fail leaves the state unfailed, and the stored reason makes Run
            // connect once more. OnConnected later shows that reason as a warning.
            if (session_->CanRetryWithoutVeNCrypt() && !withoutVeNCrypt_) {
                veNCryptRefusal_ = error.what();
                return;
            }
            // Fail locks the same mutex, so it has to be free before the call.
            lock.unlock();
            std::string message = error.what();
            // The sentence is added only when the server's reason does not mention a password:
            // "Too many attempts" becomes "Too many attempts. The server did not accept the
            // password."
            if (error.Kind() == rfb::ErrorKind::AuthenticationFailed && message.find("password") == std::string::npos) {
                if (!message.empty() && message.back() != '.') message += '.';
                message += " The server did not accept the password.";
            }
            Fail(message, FailureKindOf(error.Kind()));
            return;
        } catch (const std::exception& error) {
            lock.unlock();
            Fail(std::string("The viewer failed: ") + error.what(), FailureKind::Protocol);
            return;
        }
        // What the session has produced so far goes out before TLS starts, since these bytes still
        // belong to the unencrypted part of the handshake.
        Flush(lock);
        if (!SendHeldOutput(lock)) return;
        if (startTls) {
            if (lock.owns_lock()) lock.unlock();  // Flush keeps it when there was nothing to send
            if (!StartTls()) return;
            // The user may have read the certificate dialog for a while.
            handshakeEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs);
        }
        if (lock.owns_lock()) lock.unlock();
        // The password question belongs to the handshake, so a session that was already running at
        // the top of this round skips it.
        if (!running && !AnswerPasswordRequest()) return;
    }
}

bool Connection::SendHeldOutput(std::unique_lock<std::mutex>& engineLock) {
    // A fence with BlockAfter: its answer has gone out before the session
    // goes on with the bytes after it.
    for (;;) {
        // Flush releases the lock when it sends, so each round takes it again. The method returns
        // true with the lock held and false with it released.
        if (!engineLock.owns_lock()) engineLock.lock();
        if (!session_->AwaitsSend()) return true;
        try {
            // Going on may produce new output or reach another fence, hence the Flush below and
            // the next look at AwaitsSend.
            session_->OutputSent();
        } catch (const rfb::RfbError& error) {
            engineLock.unlock();
            Fail(error.what(), FailureKindOf(error.Kind()));
            return false;
        } catch (const std::exception& error) {
            engineLock.unlock();
            Fail(std::string("The viewer failed: ") + error.what(), FailureKind::Protocol);
            return false;
        }
        Flush(engineLock);
    }
}

bool Connection::StartTls() {
    try {
        // The name the server is asked for (SNI) is the server's, never the repeater's.
        auto tls = std::make_unique<TlsStream>(socket_, WideHost(settings_.certificateOwner.serverName));
        // The handshake and the certificate question run without either lock, so the window can go
        // on. The stream stays local until the certificate is accepted; only then does Flush send
        // through it.
        tls->Handshake(kHandshakeTimeoutMs, stop_);
        if (!AcceptCertificate(*tls)) return false;
        {
            std::lock_guard<std::mutex> lock(sendMutex_);
            tls_ = std::move(tls);
        }
        // tls_ is in place before the session hears of it, so whatever the session now writes
        // leaves encrypted.
        std::unique_lock<std::mutex> lock(engineMutex_);
        session_->TlsStarted();
        Flush(lock);
        return true;
    } catch (const TlsError& error) {
        // A handshake broken off by Stop is not reported as a failure.
        if (!stop_) Fail(std::string("The encrypted connection could not be set up. ") + error.what(), FailureKind::Protocol);
    } catch (const rfb::RfbError& error) {
        Fail(error.what(), FailureKindOf(error.Kind()));
    }
    return false;
}

bool Connection::AnswerPasswordRequest() {
    {
        std::lock_guard<std::mutex> lock(engineMutex_);
        // True also stands for "no question is open", so Receive just reads on.
        if (!session_->AwaitsPassword()) return true;
    }
    // Without the engine's lock, so that the window stays responsive; this
    // thread alone feeds the session, so it stays where it waits.
    ::SetEvent(askingUser_);
    const std::optional<std::u16string> typed = AskForPassword(window_, WideHost(Endpoint(settings_.address)), stop_);
    ::ResetEvent(askingUser_);
    if (stop_) return false;
    if (!typed) {
        Fail("Not connected: no password was entered, and none was sent to the server.", FailureKind::Refused);
        return false;
    }
    std::unique_lock<std::mutex> lock(engineMutex_);
    // Stored before PasswordReady, because the session fetches it through GetPassword. The flag
    // beside it lets EnteredPassword give out a typed password but not one that came with the
    // settings.
    settings_.password = PasswordBytes(*typed);
    passwordEntered_ = true;
    try {
        session_->PasswordReady();
    } catch (const rfb::RfbError& error) {
        lock.unlock();
        Fail(error.what(), FailureKindOf(error.Kind()));
        return false;
    }
    Flush(lock);
    return SendHeldOutput(lock);
}

bool Connection::AcceptCertificate(const TlsStream& tls) {
    const CertificateRef certificate = tls.PeerCertificate();
    // Without a certificate there is nothing to check or to ask about, so the connection is
    // refused outright.
    if (!certificate) {
        Fail("The server sent no certificate.", FailureKind::Refused);
        return false;
    }
    const CertificateOwner& owner = settings_.certificateOwner;
    const CertificateVerdict verdict = CheckServerCertificate(certificate.Get(), WideHost(owner.serverName));
    std::vector<TrustedCertificate> trusted = LoadTrustedCertificates();
    switch (DecideTrust(trusted, owner.trustKey, verdict.fingerprint, verdict.trusted)) {
        case TrustDecision::Accept:
            // Accepted without a question: what could not be checked is said in the title.
            if (!verdict.notes.empty()) certificateNote_ = verdict.notes.front();
            return true;
        case TrustDecision::RefuseChanged:
            Fail("WARNING: the certificate of " + owner.shown +
                     " has changed since you chose to trust it. Someone may be listening in between, or the server "
                     "was given a new certificate. Not connected. New SHA-256 fingerprint: " +
                     FingerprintDisplay(verdict.fingerprint) + ". If the change is expected, remove the line of " +
                     owner.trustKey + " from trusted-certificates.txt in the viewer's application data folder.",
                 FailureKind::Refused);
            return false;
        case TrustDecision::Ask: break;
    }
    // The dialog holds up only this thread, and neither lock is held while it is open.
    switch (AskAboutCertificate(WideHost(owner.shown), verdict, stop_)) {
        case CertificateAnswer::ConnectOnce: return true;
        case CertificateAnswer::AlwaysTrust:
            // The loaded list is changed and written back whole. If that fails the connection is
            // refused too, so the user does not believe the choice was kept.
            TrustCertificate(trusted, owner.trustKey, verdict.fingerprint);
            if (!SaveTrustedCertificates(trusted)) {
                Fail("The certificate could not be saved as trusted.", FailureKind::Protocol);
                return false;
            }
            return true;
        case CertificateAnswer::Cancel: break;
    }
    // The dialog also answers Cancel when the connection is stopped, which is not the user's
    // refusal.
    if (!stop_) Fail("Not connected: the server's certificate was not accepted.", FailureKind::Refused);
    return false;
}

// To be called without engineMutex_, which it locks itself.
void Connection::Fail(const std::string& message, FailureKind failure) {
    std::lock_guard<std::mutex> lock(engineMutex_);
    // The first failure is kept; later ones are mostly its consequences and would hide the cause.
    if (status_.state == LinkState::Failed) return;
    status_.wasRunning = status_.state == LinkState::Connected;
    status_.state = LinkState::Failed;
    status_.failure = failure;
    status_.message = message;
    PostStatus();
    ::SetEvent(settled_);
}

void Connection::Flush(std::unique_lock<std::mutex>& engineLock) {
    // With nothing to send the lock stays held, while after a send it is released. Callers must
    // therefore ask owns_lock before they unlock or lock again.
    if (!session_ || !session_->HasOutput()) return;
    const std::vector<std::uint8_t> output = session_->TakeOutput();
    // sendMutex_ is taken before engineMutex_ is let go. Otherwise another thread could take later
    // output and send it first, and the server would get the messages out of order. The sending
    // itself no longer blocks the session.
    std::lock_guard<std::mutex> sendLock(sendMutex_);
    engineLock.unlock();
    if (tls_) {
        // After a failed write the shutdown ends the read on the connection's thread, which then
        // reports the failure.
        if (!tls_->Write(output.data(), output.size())) ::shutdown(socket_, SD_BOTH);
        return;
    }
    std::size_t sent = 0;
    // send may take only part of the output, so the loop goes on from what was accepted. At most 1
    // MiB is passed per call, which also keeps the length within an int.
    while (sent < output.size() && socket_ != INVALID_SOCKET) {
        const int n = ::send(socket_, reinterpret_cast<const char*>(output.data() + sent),
                             static_cast<int>(std::min<std::size_t>(output.size() - sent, 1 << 20)), 0);
        if (n <= 0) {
            // The reading side hears of the broken connection and reports it.
            ::shutdown(socket_, SD_BOTH);
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void Connection::SendKey(std::uint32_t keysym, bool down) {
    std::unique_lock<std::mutex> lock(engineMutex_);
    // Before Run has made the first session, input is dropped and not queued.
    if (!session_) return;
    session_->SendKey(keysym, down);
    Flush(lock);
}

void Connection::SendPointer(int x, int y, std::uint8_t buttons) {
    std::unique_lock<std::mutex> lock(engineMutex_);
    if (!session_) return;
    session_->SendPointer(x, y, buttons);
    Flush(lock);
}

void Connection::SendClipboard(std::u16string_view text) {
    std::unique_lock<std::mutex> lock(engineMutex_);
    if (!session_) return;
    // With the extended clipboard the text goes as UTF-8 and keeps all characters; otherwise it
    // goes as Latin-1, where others become '?'.
    if (session_->HasExtendedClipboard()) {
        session_->SendClipboardText(ToClipboardUtf8(text));
    } else {
        session_->SendCutText(ToRfbCutText(text));
    }
    Flush(lock);
}

void Connection::ChangeEncodings(const std::string& encoderName, int jpegQuality, bool cursorShape) {
    std::unique_lock<std::mutex> lock(engineMutex_);
    if (!session_) return;
    session_->SetEncodings(EncodingsFor(encoderName, jpegQuality, cursorShape, settings_.clipboard));
    session_->RequestUpdate(false);
    Flush(lock);
}

bool Connection::CanResizeDesktop() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return session_ && session_->CanResizeDesktop();
}

void Connection::RequestDesktopSize(int width, int height) {
    std::unique_lock<std::mutex> lock(engineMutex_);
    if (!session_) return;
    session_->RequestDesktopSize(width, height);
    Flush(lock);
}

std::vector<int> Connection::TakeDesktopSizeAnswers() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    // Like the other Take methods, this hands over what has gathered and leaves the member empty,
    // so each answer is seen once.
    return std::exchange(desktopSizeAnswers_, {});
}

LinkStatus Connection::Status() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    // Cleared under the same lock as the copy: a change after this one posts a new message and
    // cannot be missed.
    statusPosted_ = false;
    return status_;
}

std::optional<std::string> Connection::EnteredPassword() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return passwordEntered_ ? settings_.password : std::nullopt;
}

std::shared_ptr<DibFramebuffer> Connection::TakeFramebuffer() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    // Null means that no new framebuffer was made since the last call.
    return std::exchange(framebuffer_, nullptr);
}

rfb::Rect Connection::TakeDamage() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    damagePosted_ = false;
    return std::exchange(damage_, rfb::Rect{});
}

std::vector<std::u16string> Connection::TakeCutTexts() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return std::exchange(cutTexts_, {});
}

std::optional<std::size_t> Connection::TakeTooLongCutText() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return std::exchange(tooLongCutText_, std::nullopt);
}

std::optional<rfb::CursorShape> Connection::TakeCursor() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return std::exchange(cursor_, std::nullopt);
}

bool Connection::WaitUntilSettled(DWORD milliseconds) {
    // When both events are set the lower index is reported, so settled_ wins. A time-out or an
    // open password question gives false.
    const HANDLE events[] = {settled_, askingUser_};
    return ::WaitForMultipleObjects(2, events, FALSE, milliseconds) == WAIT_OBJECT_0;
}

std::optional<std::string> Connection::GetPassword() { return settings_.password; }

std::optional<std::string> Connection::GetUser() { return settings_.user; }

rfb::PixelBuffer Connection::ResizeFramebuffer(int width, int height) {
    framebuffer_ = DibFramebuffer::Create(width, height);
    // The old rectangle refers to the previous picture and may lie outside the new one.
    damage_ = rfb::Rect{};
    status_.width = width;
    status_.height = height;
    // Before the session is connected the size is only noted; OnConnected posts it with the rest.
    if (status_.state == LinkState::Connected) PostStatus();
    return framebuffer_ ? framebuffer_->View() : rfb::PixelBuffer();
}

void Connection::OnConnected(const rfb::ServerInfo& info) {
    status_.state = LinkState::Connected;
    if (withoutVeNCrypt_) {
        // Reached on the second connection: the warning joins the reason VeNCrypt was given up
        // with what protected this connection instead.
        status_.securityWarning = "Not encrypted: " + veNCryptRefusal_ +
                                  (info.securityType == rfb::kSecurityVncAuth
                                       ? " This connection used the unencrypted VNC password."
                                       : " This connection used no security at all.");
    }
    // The note on the certificate gives way to the warning about missing encryption.
    if (status_.securityWarning.empty()) status_.securityWarning = certificateNote_;
    status_.desktopName = info.name;
    status_.width = info.width;
    status_.height = info.height;
    PostStatus();
}

void Connection::OnScreensChanged(const std::vector<rfb::Screen>& screens) {
    if (status_.screens == screens) return;
    status_.screens = screens;
    PostStatus();
}

// Rectangles merge into one until TakeDamage fetches it; the message waits for OnUpdateEnd, so the
// window is called once per update and not per rectangle.
void Connection::OnDamage(const rfb::Rect& rect) { damage_ = Union(damage_, rect); }

void Connection::OnUpdateEnd() {
    // The first complete update, not the finished handshake, is what settles a successful
    // connection: from here on there is a picture to show.
    if (!firstUpdateSeen_) {
        firstUpdateSeen_ = true;
        status_.pictureArrived = true;
        PostStatus();
        ::SetEvent(settled_);
    }
    // While a message is under way further damage only enlarges the rectangle; TakeDamage clears
    // the flag, and the next update posts again.
    if (!damage_.Empty() && !damagePosted_) {
        damagePosted_ = true;
        Post(kMsgDamage);
    }
}

void Connection::OnCutText(std::string_view latin1) { QueueCutText(FromRfbCutText(latin1)); }

void Connection::OnClipboardText(std::string_view utf8) { QueueCutText(FromClipboardUtf8(utf8)); }

void Connection::OnCutTextTooLong(std::size_t length) {
    // A newer length replaces one that was not yet fetched.
    tooLongCutText_ = length;
    Post(kMsgCutText);
}

void Connection::QueueCutText(std::u16string text) {
    if (cutTexts_.size() >= 8) cutTexts_.erase(cutTexts_.begin());  // only the latest matter
    cutTexts_.push_back(std::move(text));
    Post(kMsgCutText);
}

void Connection::OnBell() {
    // One message until the window has taken it: a flood of bells costs the
    // window one message, not one each.
    if (bellPosted_) return;
    bellPosted_ = true;
    Post(kMsgBell);
}

void Connection::TakeBell() {
    std::lock_guard<std::mutex> lock(engineMutex_);
    bellPosted_ = false;
}

void Connection::OnDesktopSizeAnswer(int status) {
    // Holds 16 answers at most, so a server cannot make the list grow without end; further ones
    // are dropped until the window has fetched these.
    if (desktopSizeAnswers_.size() < 16) desktopSizeAnswers_.push_back(status);
    Post(kMsgDesktopSizeAnswer);
}

void Connection::OnCursor(const rfb::CursorShape& shape) {
    // Only the newest shape is kept; a window that comes late skips those in between.
    cursor_ = shape;
    Post(kMsgCursor);
}

}  // namespace viewer

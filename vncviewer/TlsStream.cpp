/*
 * Drives SChannel by hand over a connected socket: the constructor acquires credentials, Handshake
 * exchanges tokens until the keys are agreed, then Read decrypts records and Write seals them.
 * Received bytes collect in encrypted_, which the handshake and Read both consume from the front;
 * what one step leaves over stays there for the next, and plaintext waits in plain_ until a caller
 * takes it. Handshake must succeed before Read or Write, because it creates the context and fills
 * sizes_. Write holds contextMutex_, and Read takes it when a later handshake message changes the
 * keys.
 */
#include "vncviewer/TlsStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace viewer {
namespace {

// ISC_REQ_ALLOCATE_MEMORY makes SSPI allocate the tokens that OutputToken frees. ISC_REQ_STREAM
// asks for the stream form, whose header and trailer Write makes room for.
constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
constexpr std::size_t kReadStep = 16 * 1024 + 512;  // one TLS record and its framing
// A handshake after the handshake is one round trip; writers wait for it.
constexpr DWORD kRenegotiationTimeoutMs = 10000;

// Frees what SSPI allocated for an output token.
struct OutputToken {
    // Starts without memory, for SSPI to fill in. The handshake loop makes a new one on each pass,
    // so the token is freed even when that pass throws.
    SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc desc{SECBUFFER_VERSION, 1, &buffer};
    ~OutputToken() {
        if (buffer.pvBuffer) ::FreeContextBuffer(buffer.pvBuffer);
    }
};

}  // namespace

std::string SecurityStatusText(SECURITY_STATUS status) {
    const char* name = nullptr;
    switch (status) {
        case SEC_E_OK: name = "SEC_E_OK"; break;
        case SEC_I_CONTINUE_NEEDED: name = "SEC_I_CONTINUE_NEEDED"; break;
        case SEC_E_INCOMPLETE_MESSAGE: name = "SEC_E_INCOMPLETE_MESSAGE"; break;
        case SEC_E_ILLEGAL_MESSAGE: name = "SEC_E_ILLEGAL_MESSAGE"; break;
        case SEC_E_ALGORITHM_MISMATCH: name = "SEC_E_ALGORITHM_MISMATCH"; break;
        case SEC_E_INTERNAL_ERROR: name = "SEC_E_INTERNAL_ERROR"; break;
        case SEC_E_UNSUPPORTED_FUNCTION: name = "SEC_E_UNSUPPORTED_FUNCTION"; break;
        case SEC_E_INVALID_TOKEN: name = "SEC_E_INVALID_TOKEN"; break;
        case SEC_E_DECRYPT_FAILURE: name = "SEC_E_DECRYPT_FAILURE"; break;
        case SEC_E_NO_CREDENTIALS: name = "SEC_E_NO_CREDENTIALS"; break;
        case SEC_E_CERT_UNKNOWN: name = "SEC_E_CERT_UNKNOWN"; break;
        case SEC_E_UNTRUSTED_ROOT: name = "SEC_E_UNTRUSTED_ROOT"; break;
        case SEC_I_CONTEXT_EXPIRED: name = "SEC_I_CONTEXT_EXPIRED"; break;
        case SEC_I_RENEGOTIATE: name = "SEC_I_RENEGOTIATE"; break;
        default: break;
    }
    // Ten characters and the terminator fit, as a status has 32 bits. An unlisted 0x80090399 comes
    // out as "status 0x80090399".
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return name ? std::string(name) + " (" + code + ")" : std::string("status ") + code;
}

CertificateRef::~CertificateRef() {
    if (context_) ::CertFreeCertificateContext(context_);
}

CertificateRef& CertificateRef::operator=(CertificateRef&& other) noexcept {
    if (this != &other) {
        if (context_) ::CertFreeCertificateContext(context_);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

// Only acquires credentials; nothing is sent until Handshake. The destructor does not close the
// socket, so it stays the caller's and must remain open while this object is in use.
TlsStream::TlsStream(SOCKET socket, const std::wstring& serverName) : socket_(socket), serverName_(serverName) {
    // TLS 1.2 and 1.3; a TLS stack that does not know 1.3 gets 1.2 alone.
    SECURITY_STATUS status = SEC_E_OK;
    for (DWORD protocols : {DWORD{SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT}, DWORD{SP_PROT_TLS1_2_CLIENT}}) {
        // Each round fills a fresh structure, and the first protocol set accepted ends the
        // constructor. If both are refused, the exception carries the status of the second.
        SCHANNEL_CRED credentials{};
        credentials.dwVersion = SCHANNEL_CRED_VERSION;
        credentials.grbitEnabledProtocols = protocols;
        // SCH_CRED_NO_DEFAULT_CREDS keeps SChannel from picking a client certificate of the user's
        // by itself.
        credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        TimeStamp expiry{};
        status = ::AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                             nullptr, &credentials, nullptr, nullptr, &credentials_, &expiry);
        if (status == SEC_E_OK) {
            haveCredentials_ = true;
            return;
        }
    }
    throw TlsError("Windows' TLS cannot be used: AcquireCredentialsHandle gave " + SecurityStatusText(status) + ".",
                   status);
}

TlsStream::~TlsStream() {
    // The context was built on the credentials, so it goes first. It exists only if the first
    // handshake call succeeded.
    if (haveContext_) ::DeleteSecurityContext(&context_);
    if (haveCredentials_) ::FreeCredentialsHandle(&credentials_);
}

bool TlsStream::SendAll(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // send may take only part of the data, so the loop advances by what it took. The cap of 1
        // MiB per call keeps the cast to int in range.
        const int n = ::send(socket_, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Appends received bytes to encrypted_: their count, 0 when the peer
// closed, -1 on failure or time-out. Without `stop` it blocks.
int TlsStream::ReceiveMore(DWORD timeoutMs, const std::atomic<bool>* stop) {
    if (stop) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The wait is cut into steps of 200 ms, so a stop is noticed within about that time.
            // The deadline is checked before waiting: a time-out of 0 gives -1 at once.
            if (*stop || std::chrono::steady_clock::now() >= end) return -1;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket_, &readable);
            timeval step{0, 200 * 1000};
            const int ready = ::select(0, &readable, nullptr, nullptr, &step);
            if (ready < 0) return -1;
            if (ready > 0) break;
        }
    }
    const std::size_t old = encrypted_.size();
    // Room is added behind the bytes already held and then cut back to what arrived, so a result
    // of 0 or -1 leaves the old bytes as they were. The resize may move the storage, which is why
    // callers build their SecBuffers anew after each call.
    encrypted_.resize(old + kReadStep);
    const int n = ::recv(socket_, reinterpret_cast<char*>(encrypted_.data() + old), static_cast<int>(kReadStep), 0);
    encrypted_.resize(old + static_cast<std::size_t>(std::max(n, 0)));
    return n;
}

void TlsStream::Handshake(DWORD timeoutMs, const std::atomic<bool>& stop) {
    RunHandshake(true, timeoutMs, stop);
    SecPkgContext_ConnectionInfo info{};
    // Read needs this when SEC_I_RENEGOTIATE arrives, since that status calls for different
    // handling in TLS 1.3 and 1.2. A failed query counts as not 1.3.
    tls13_ = ::QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK &&
             (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0;
}

// The handshake loop: each flight of the server's goes to
// InitializeSecurityContext, whose answer goes out, until it is done. Also
// run again for a TLS 1.3 message after the handshake (see Read).
void TlsStream::RunHandshake(bool first, DWORD timeoutMs, const std::atomic<bool>& stop) {
    const auto start = std::chrono::steady_clock::now();
    // Computed anew before each receive, so all flights share one budget: of 10000 ms, 6000 are
    // left after 4000. The comparison comes first because the unsigned subtraction would wrap once
    // the time is over.
    auto left = [&]() -> DWORD {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return spent.count() >= timeoutMs ? 0 : timeoutMs - static_cast<DWORD>(spent.count());
    };
    const wchar_t* target = serverName_.empty() ? nullptr : serverName_.c_str();
    for (;;) {
        // The second buffer is where SChannel reports input it did not use. The very first call
        // gets neither buffer: it creates context_ and yields the client's opening message.
        SecBuffer input[2] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_TOKEN, encrypted_.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
        OutputToken output;
        ULONG attributes = 0;
        TimeStamp expiry{};
        const SECURITY_STATUS status = ::InitializeSecurityContextW(
            &credentials_, first ? nullptr : &context_, const_cast<wchar_t*>(target), kContextFlags, 0, 0,
            first ? nullptr : &inputDesc, 0, first ? &context_ : nullptr, &output.desc, &attributes, &expiry);
        // Only a first call that succeeded has made a context for the destructor to delete. Later
        // passes hand in that context together with the received bytes.
        if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
        first = false;
        if (output.buffer.cbBuffer > 0 && output.buffer.pvBuffer) {
            // Also an alert that tells the server why the handshake failed.
            const bool sent = SendAll(output.buffer.pvBuffer, output.buffer.cbBuffer);
            // A failed send is reported only while the handshake itself goes well; otherwise the
            // handshake's own error, thrown below, says more.
            if (!sent && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) {
                throw TlsError("The connection failed during the TLS handshake.", 0);
            }
        }
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            // encrypted_ holds part of a record: read on.
        } else {
            // The unused bytes are the tail of encrypted_, so their count is enough: of 300 bytes
            // with 40 extra, the first 260 are erased. This happens before the test for success,
            // because bytes behind the last handshake message already belong to Read.
            if (input[1].BufferType == SECBUFFER_EXTRA && input[1].cbBuffer > 0) {
                encrypted_.erase(encrypted_.begin(), encrypted_.end() - input[1].cbBuffer);
            } else {
                encrypted_.clear();
            }
            if (status == SEC_E_OK) break;
            if (status != SEC_I_CONTINUE_NEEDED) {
                throw TlsError("The TLS handshake failed: " + SecurityStatusText(status) + ".", status);
            }
            if (!encrypted_.empty()) continue;  // the rest of the server's flight
        }
        const int received = ReceiveMore(left(), &stop);
        if (received == 0) {
            throw TlsError("The server closed the connection during the TLS handshake.", 0);
        }
        if (received < 0) {
            throw TlsError(stop ? "Stopped." : "The server did not finish the TLS handshake in time.", 0);
        }
    }
    // Write needs these sizes to lay out a record and to limit its plaintext. They are asked for
    // again after a later handshake.
    const SECURITY_STATUS status = ::QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (status != SEC_E_OK) {
        throw TlsError("The TLS connection has no record sizes: " + SecurityStatusText(status) + ".", status);
    }
}

std::size_t TlsStream::Read(std::uint8_t* out, std::size_t capacity) {
    // Goes round again when a record brought no plaintext, as a session ticket does. Data
    // decrypted along with the server's close is still handed out, because only an empty plain_
    // leads to the result 0.
    while (plain_.empty() && !closed_) {
        if (encrypted_.empty()) {
            const int received = ReceiveMore(INFINITE, nullptr);
            if (received == 0) return 0;
            if (received < 0) throw TlsError("The connection failed: network error " + std::to_string(::WSAGetLastError()) + ".", 0);
        }
        // Decryption works in place: SChannel rewrites the four entries as header, data, trailer
        // and any extra bytes, with the plaintext lying inside encrypted_.
        SecBuffer buffers[4] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = ::DecryptMessage(&context_, &desc, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            // The partial record stays in encrypted_, and the next round tries again with the
            // longer buffer.
            const int received = ReceiveMore(INFINITE, nullptr);
            if (received == 0) return 0;
            if (received < 0) throw TlsError("The connection failed: network error " + std::to_string(::WSAGetLastError()) + ".", 0);
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
            throw TlsError("A TLS record could not be decrypted: " + SecurityStatusText(status) + ".", status);
        }
        // Plaintext and following records both lie in encrypted_, so they are copied out before
        // the swap replaces it. With 500 bytes held and a first record of 300, the last 200 become
        // the new encrypted_.
        std::vector<std::uint8_t> extra;
        for (const SecBuffer& buffer : buffers) {
            const auto* bytes = static_cast<const std::uint8_t*>(buffer.pvBuffer);
            if (buffer.BufferType == SECBUFFER_DATA && bytes) plain_.insert(plain_.end(), bytes, bytes + buffer.cbBuffer);
            if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer > 0) {
                extra.assign(encrypted_.end() - buffer.cbBuffer, encrypted_.end());
            }
        }
        encrypted_.swap(extra);
        if (status == SEC_I_CONTEXT_EXPIRED) closed_ = true;  // the server's close_notify
        if (status == SEC_I_RENEGOTIATE && tls13_) {
            // A key update or a session ticket: as the platform documents,
            // the bytes from the message on go back to the handshake, which
            // takes the new keys (and answers a key update). No record may
            // be sealed meanwhile: a writer waits.
            std::lock_guard<std::mutex> lock(contextMutex_);
            // Nothing sets this flag, so the handshake ends by success, an error or its time
            // limit. Its input is what the swap above left in encrypted_, so the swap has to come
            // first.
            const std::atomic<bool> never{false};
            RunHandshake(false, kRenegotiationTimeoutMs, never);
        }
        // In TLS 1.2 it is the server's hello request, which a client may
        // decline: the records go on under the same keys and are read on.
        // (Under Wine the handshake cannot take the renegotiation up: it
        // does not start without a record to read and fails on the
        // application data a server sends before it sees the new hello.)
    }
    // The caller's buffer may be smaller than what was decrypted: with 1000 bytes waiting and a
    // capacity of 400, 600 stay for the next call, which then returns without touching the socket.
    const std::size_t n = std::min(capacity, plain_.size());
    std::copy_n(plain_.begin(), n, out);
    plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// One receive can bring several records while Read stops at the first plaintext, so encrypted_
// counts too. Both vectors are read without a lock, so this belongs on the reading thread.
bool TlsStream::HasBuffered() const {
    if (!plain_.empty()) return true;
    // A TLS record: type, version (2 bytes), length (2 bytes), the body.
    if (encrypted_.size() < 5) return false;
    // The length is big-endian: the bytes 0x01 0x2C mean 300, so that record is whole once 305
    // bytes are held.
    const std::size_t length = (std::size_t{encrypted_[3]} << 8) | encrypted_[4];
    return encrypted_.size() >= 5 + length;
}

bool TlsStream::Write(const std::uint8_t* data, std::size_t size) {
    // Held for the whole message, sending included. TLS numbers its records, so they must go out
    // in the order they were sealed, and handshake bytes must not land in the middle of one.
    std::lock_guard<std::mutex> lock(contextMutex_);
    std::vector<std::uint8_t> record;
    while (size > 0) {
        // With a maximum of 16384, a message of 40000 bytes goes out as records of 16384, 16384
        // and 7232.
        const std::size_t chunk = std::min<std::size_t>(size, sizes_.cbMaximumMessage);
        record.resize(sizes_.cbHeader + chunk + sizes_.cbTrailer);
        std::memcpy(record.data() + sizes_.cbHeader, data, chunk);
        SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + chunk},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        if (::EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return false;
        // EncryptMessage sets the real lengths, and the trailer can come out shorter than
        // cbTrailer. The sum is therefore sent, not record.size(); the parts lie back to back, so
        // one pointer serves.
        if (!SendAll(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer)) return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

CertificateRef TlsStream::PeerCertificate() const {
    PCCERT_CONTEXT certificate = nullptr;
    auto* context = const_cast<CtxtHandle*>(&context_);
    // A successful query hands over a certificate context that must be freed, which the returned
    // CertificateRef does. On failure the result is empty and tests false.
    if (::QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK) return {};
    return CertificateRef(certificate);
}

std::string TlsStream::ProtocolName() const {
    SecPkgContext_ConnectionInfo info{};
    auto* context = const_cast<CtxtHandle*>(&context_);
    // When the context cannot say what was negotiated, the name is the bare "TLS".
    if (::QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK) return "TLS";
    if (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) return "TLS 1.3";
    if (info.dwProtocol & SP_PROT_TLS1_2_CLIENT) return "TLS 1.2";
    return "TLS (protocol 0x" + std::to_string(info.dwProtocol) + ")";
}

}  // namespace viewer

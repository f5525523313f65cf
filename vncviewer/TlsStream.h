#pragma once

// TLS over a connected socket through Windows' own TLS (SChannel, reached
// through SSPI), TLS 1.2 or newer. The certificate is not judged here:
// the handshake accepts any, and the caller checks PeerCertificate() before
// it sends anything that matters. One thread may read while another writes;
// a TLS 1.3 handshake message after the handshake (a key update) is taken
// up by the reading thread while writes wait.

#include <winsock2.h>
#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// A TLS failure; `status` is the SSPI status (0 when a socket failed).
class TlsError : public std::runtime_error {
public:
    TlsError(const std::string& message, SECURITY_STATUS status) : std::runtime_error(message), status_(status) {}
    SECURITY_STATUS Status() const { return status_; }

private:
    SECURITY_STATUS status_;
};

// "SEC_E_ILLEGAL_MESSAGE (0x80090326)" and the like.
std::string SecurityStatusText(SECURITY_STATUS status);

// Owns a certificate context (CertFreeCertificateContext).
class CertificateRef {
public:
    CertificateRef() = default;
    explicit CertificateRef(PCCERT_CONTEXT context) : context_(context) {}
    ~CertificateRef();
    CertificateRef(CertificateRef&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    CertificateRef& operator=(CertificateRef&& other) noexcept;
    CertificateRef(const CertificateRef&) = delete;
    CertificateRef& operator=(const CertificateRef&) = delete;
    PCCERT_CONTEXT Get() const { return context_; }
    explicit operator bool() const { return context_ != nullptr; }

private:
    PCCERT_CONTEXT context_ = nullptr;
};

class TlsStream {
public:
    // `serverName` goes into the handshake (SNI) as the host was named.
    TlsStream(SOCKET socket, const std::wstring& serverName);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Runs the handshake; every read waits at most until `timeoutMs` after
    // the start and gives up when `stop` is set. Throws TlsError.
    void Handshake(DWORD timeoutMs, const std::atomic<bool>& stop);

    // Blocks until plaintext arrives: its size, 0 when the peer closed the
    // connection. Throws TlsError.
    std::size_t Read(std::uint8_t* out, std::size_t capacity);
    // False when the socket failed.
    bool Write(const std::uint8_t* data, std::size_t size);

    // A read would not wait for the network: decrypted bytes, or a whole
    // record received, wait here.
    bool HasBuffered() const;

    CertificateRef PeerCertificate() const;
    // "TLS 1.3", "TLS 1.2"...
    std::string ProtocolName() const;

private:
    void RunHandshake(bool first, DWORD timeoutMs, const std::atomic<bool>& stop);
    int ReceiveMore(DWORD timeoutMs, const std::atomic<bool>* stop);
    bool SendAll(const void* data, std::size_t size);

    SOCKET socket_;
    std::wstring serverName_;
    CredHandle credentials_{};
    bool haveCredentials_ = false;
    CtxtHandle context_{};
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::vector<std::uint8_t> encrypted_;  // received, not yet decrypted
    std::vector<std::uint8_t> plain_;      // decrypted, not yet read
    bool closed_ = false;
    std::mutex contextMutex_;  // Write against a handshake run by Read
    bool tls13_ = false;
};

}  // namespace viewer

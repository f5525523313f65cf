// Checks that Windows' TLS (SChannel) completes a VeNCrypt handshake with a
// real server: speaks RFB 3.8 up to the VeNCrypt sub-type given on the
// command line, runs the TLS handshake through TlsStream and reads the
// server's first message inside TLS. Prints each step and the SSPI status
// of a failure. Usage: tls_probe PORT SUBTYPE [PASSWORD [PAUSE_MS]], the
// pause between the TLS handshake and the first read inside it
#include <winsock2.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rfb/Des.h"
#include "vncviewer/TlsStream.h"

namespace {

// Loops because recv on a stream socket may deliver fewer bytes than asked for. It takes no byte
// beyond size, which leaves whatever follows in the socket for the next reader. On false, part of
// the buffer may already be filled.
bool ReadExact(SOCKET s, void* out, int size) {
    char* bytes = static_cast<char*>(out);
    while (size > 0) {
        const int n = ::recv(s, bytes, size, 0);
        // 0 means the server closed the connection, a negative value an error or the receive
        // timeout.
        if (n <= 0) return false;
        bytes += n;
        size -= n;
    }
    return true;
}

// The same loop for data inside TLS, where a read of 0 bytes counts as the end. A TlsError passes
// through to the catch in main.
bool ReadExactTls(viewer::TlsStream& tls, void* out, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        const std::size_t n = tls.Read(bytes, size);
        if (n == 0) return false;
        bytes += n;
        size -= n;
    }
    return true;
}

// Each of the upper bytes is widened before the shift, since a byte of 128 or more shifted by 24
// would not fit a signed int. The bytes 0, 0, 1, 5 give 256 + 5 = 261.
std::uint32_t BigEndian(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Returns the exit code 1, so that main can print the reason and leave in one statement.
int Fail(const char* what) {
    std::printf("FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program's name too, so 3 means that port and sub-type are both there.
    if (argc < 3) return Fail("usage: tls_probe PORT SUBTYPE [PASSWORD]");
    const int port = std::atoi(argv[1]);
    const std::uint32_t subtype = static_cast<std::uint32_t>(std::atoi(argv[2]));
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Milliseconds: a server that stays silent for ten seconds makes recv fail, and the probe ends
    // instead of hanging.
    DWORD timeout = 10000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    // The probe connects to this machine only; the command line chooses just the port.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Fail("connect");
    // Twelve bytes of version message and a NUL, so that it can be printed as a string.
    char version[13] = {};
    if (!ReadExact(s, version, 12)) return Fail("version");
    // Prints eleven of the twelve characters, leaving out the newline that ends the message.
    std::printf("server version %.11s\n", version);
    ::send(s, "RFB 003.008\n", 12, 0);
    std::uint8_t count = 0;
    // In RFB 3.8 a count of 0 means the server turns the connection down, so there is no type to
    // choose.
    if (!ReadExact(s, &count, 1) || count == 0) return Fail("security types");
    std::vector<std::uint8_t> types(count);
    ReadExact(s, types.data(), count);
    std::printf("security types:");
    for (auto t : types) std::printf(" %u", t);
    std::printf("\n");
    // The number of the VeNCrypt security type in RFB.
    const std::uint8_t veNCrypt = 19;
    ::send(s, reinterpret_cast<const char*>(&veNCrypt), 1, 0);
    std::uint8_t serverVersion[2] = {};
    if (!ReadExact(s, serverVersion, 2)) return Fail("VeNCrypt version");
    std::printf("VeNCrypt version %u.%u\n", serverVersion[0], serverVersion[1]);
    // Major and minor number: the probe speaks VeNCrypt 0.2, whose sub-types are four bytes each.
    const std::uint8_t ours[2] = {0, 2};
    ::send(s, reinterpret_cast<const char*>(ours), 2, 0);
    // Here 0 means accepted, the reverse of the sub-type's answer further down, where 1 does.
    std::uint8_t ack = 1;
    if (!ReadExact(s, &ack, 1) || ack != 0) return Fail("VeNCrypt version refused");
    std::uint8_t subtypeCount = 0;
    ReadExact(s, &subtypeCount, 1);
    std::printf("sub-types:");
    for (int i = 0; i < subtypeCount; ++i) {
        std::uint8_t b[4];
        ReadExact(s, b, 4);
        std::printf(" %u", BigEndian(b));
    }
    std::printf("\n");
    // The sub-type goes out as four bytes, highest first. The upper two are fixed at zero, so
    // values up to 65535 can be expressed; 261 becomes 0, 0, 1, 5.
    const std::uint8_t choice[4] = {0, 0, static_cast<std::uint8_t>(subtype >> 8), static_cast<std::uint8_t>(subtype)};
    ::send(s, reinterpret_cast<const char*>(choice), 4, 0);
    std::uint8_t accepted = 0;
    if (!ReadExact(s, &accepted, 1) || accepted != 1) return Fail("sub-type refused");
    try {
        // TLS takes over the same socket right after the accepting byte; from here on data must go
        // through tls, not through recv and send.
        viewer::TlsStream tls(s, L"localhost");
        std::atomic<bool> stop{false};
        tls.Handshake(10000, stop);
        std::printf("TLS handshake done: %s\n", tls.ProtocolName().c_str());
        // The arguments are positional, so a pause can be given only together with a password.
        if (argc > 4) ::Sleep(static_cast<DWORD>(std::atoi(argv[4])));  // as a user reading a dialog would
        viewer::CertificateRef certificate = tls.PeerCertificate();
        std::printf("server certificate: %s (%lu bytes)\n", certificate ? "received" : "missing",
                    certificate ? certificate.Get()->cbCertEncoded : 0ul);
        // These two sub-types carry VNC authentication inside TLS: a challenge of 16 bytes,
        // answered with a response made from the password. For others the probe goes straight on
        // to the security result.
        if (subtype == 261 || subtype == 258) {
            std::array<std::uint8_t, 16> challenge{};
            if (!ReadExactTls(tls, challenge.data(), 16)) return Fail("challenge inside TLS");
            const auto response = rfb::VncAuthResponse(challenge, argc > 3 ? argv[3] : "");
            tls.Write(response.data(), response.size());
        }
        std::uint8_t result[4];
        if (!ReadExactTls(tls, result, 4)) return Fail("security result inside TLS");
        std::printf("security result %u\n", BigEndian(result));
        // 0 is success in RFB; another value means the server refused the client.
        if (BigEndian(result) != 0) return Fail("refused");
        // The ClientInit message: 1 asks the server to leave other connected viewers in place.
        const std::uint8_t shared = 1;
        tls.Write(&shared, 1);
        // The fixed part of ServerInit: width and height with 2 bytes each, 16 of pixel format and
        // 4 for the length of the name, 24 together. The name itself is not read.
        std::uint8_t init[24];
        if (!ReadExactTls(tls, init, 24)) return Fail("ServerInit inside TLS");
        std::printf("desktop %ux%u over TLS\n", (init[0] << 8) | init[1], (init[2] << 8) | init[3]);
        std::printf("OK\n");
    } catch (const viewer::TlsError& error) {
        std::printf("FAIL: %s (status 0x%08lX)\n", error.what(), static_cast<unsigned long>(error.Status()));
        return 1;
    }
    ::closesocket(s);
    return 0;
}

#pragma once

// The viewer's own list of server certificates the user chose to trust,
// and what to do with a server's certificate. Portable, table-tested
// natively; TrustFile reads and writes the list, CertificateCheck asks
// Windows about the certificate.
//
// The file is UTF-8 text, one certificate a line: whom it is trusted for
// (TrustKey), a blank, the certificate's SHA-256 fingerprint as 64 hex
// digits. Blank lines and lines starting with '#' are kept out of the
// model; malformed lines are skipped. Lines that name a host without a
// port, as earlier versions wrote them, are kept in the file but vouch for
// nothing: they cannot say which of the host's servers they meant.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct TrustedCertificate {
    std::string key;          // TrustKey's text, lower case
    std::string fingerprint;  // 64 lower-case hex digits
    bool operator==(const TrustedCertificate&) const = default;
};

// Whom a certificate is trusted for: one server, "host:port" ("[v6]:port").
// Through a repeater the server's own address is not known, only the
// repeater's and the ID it connects by: "repeater:port/id:1234".
std::string TrustKey(std::string_view host, std::uint16_t port, std::string_view repeaterId = {});

// Whom a server's certificate must belong to, and where the user's trust
// in it is kept.
struct CertificateOwner {
    std::string serverName;  // the name the certificate must bear; empty when not known
    std::string trustKey;    // TrustKey
    std::string shown;       // for the user: "host:port", "ID 1234 at the repeater host:port"
    bool operator==(const CertificateOwner&) const = default;
};
CertificateOwner DirectCertificateOwner(std::string_view host, std::uint16_t port);
// A repeater session names the repeater and an ID; `serverHost` is the
// server's own host when the command line also names it, else empty: the
// repeater's name is never taken for the server's.
CertificateOwner RepeaterCertificateOwner(std::string_view repeaterHost, std::uint16_t repeaterPort,
                                          std::string_view repeaterId, std::string_view serverHost);

std::vector<TrustedCertificate> ParseTrustedCertificates(std::string_view text);
std::string SerializeTrustedCertificates(const std::vector<TrustedCertificate>& entries);

// A key holds one certificate: trusting another replaces it.
void TrustCertificate(std::vector<TrustedCertificate>& entries, std::string_view key, std::string_view fingerprint);

enum class TrustDecision {
    Accept,         // Windows trusts it for this server, or the user trusted this very certificate
    Ask,            // unknown and not trusted by Windows: the user decides
    RefuseChanged,  // the user trusted another certificate for this server
};

// `fingerprint` as FingerprintHex gives it.
TrustDecision DecideTrust(const std::vector<TrustedCertificate>& entries, std::string_view key,
                          std::string_view fingerprint, bool windowsTrustsIt);

// The names a certificate is made out to.
struct CertificateNames {
    std::vector<std::string> dnsNames;               // subjectAltName DNS entries
    std::vector<std::vector<std::uint8_t>> addresses;  // subjectAltName IP entries, 4 or 16 bytes
    std::string commonName;                          // the subject's CN
};

// Whether the certificate is made out to `host` as the user named it: an
// address (`hostAddress`, its 4 or 16 bytes; empty for a name) matches an
// IP entry; a name matches a DNS entry, exactly or through a wildcard
// standing for the whole first label ("*.example.com", never "*.com").
// The common name counts only when the certificate has no alternative
// names at all, as older certificates do. An empty host matches nothing.
bool CertificateNameMatches(const CertificateNames& names, std::string_view host,
                            const std::vector<std::uint8_t>& hostAddress);

// 64 lower-case hex digits of a SHA-256 digest.
std::string FingerprintHex(const std::vector<std::uint8_t>& sha256);
// "AB:CD:..." upper case, as certificate tools show it.
std::string FingerprintDisplay(std::string_view hex);

}  // namespace viewer

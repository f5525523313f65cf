#pragma once

// The viewer's own list of server certificates the user chose to trust,
// and what to do with a server's certificate. Portable, table-tested
// natively; TrustFile reads and writes the list, CertificateCheck asks
// Windows about the certificate.
//
// The file is UTF-8 text, one certificate a line: the host as the user
// named it, a blank, the certificate's SHA-256 fingerprint as 64 hex
// digits. Blank lines and lines starting with '#' are kept out of the
// model; malformed lines are skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct TrustedCertificate {
    std::string host;         // lower case
    std::string fingerprint;  // 64 lower-case hex digits
    bool operator==(const TrustedCertificate&) const = default;
};

std::vector<TrustedCertificate> ParseTrustedCertificates(std::string_view text);
std::string SerializeTrustedCertificates(const std::vector<TrustedCertificate>& entries);

// A host holds one certificate: trusting another replaces it.
void TrustCertificate(std::vector<TrustedCertificate>& entries, std::string_view host, std::string_view fingerprint);

enum class TrustDecision {
    Accept,         // Windows trusts it for this host, or the user trusted this very certificate
    Ask,            // unknown and not trusted by Windows: the user decides
    RefuseChanged,  // the user trusted another certificate for this host
};

// `fingerprint` as FingerprintHex gives it.
TrustDecision DecideTrust(const std::vector<TrustedCertificate>& entries, std::string_view host,
                          std::string_view fingerprint, bool windowsTrustsIt);

// 64 lower-case hex digits of a SHA-256 digest.
std::string FingerprintHex(const std::vector<std::uint8_t>& sha256);
// "AB:CD:..." upper case, as certificate tools show it.
std::string FingerprintDisplay(std::string_view hex);

}  // namespace viewer

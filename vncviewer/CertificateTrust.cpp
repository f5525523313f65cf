#include "vncviewer/CertificateTrust.h"

#include <algorithm>
#include <cctype>

namespace viewer {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool IsFingerprint(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::vector<TrustedCertificate> ParseTrustedCertificates(std::string_view text) {
    std::vector<TrustedCertificate> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t blank = line.find_last_of(" \t");
        if (blank == std::string_view::npos) continue;
        const std::string_view host = Trim(line.substr(0, blank));
        const std::string_view fingerprint = line.substr(blank + 1);
        if (host.empty() || !IsFingerprint(fingerprint)) continue;
        TrustCertificate(entries, host, fingerprint);
    }
    return entries;
}

std::string SerializeTrustedCertificates(const std::vector<TrustedCertificate>& entries) {
    std::string text = "# Server certificates trusted in vncviewer: host, SHA-256 fingerprint.\n";
    for (const TrustedCertificate& entry : entries) text += entry.host + " " + entry.fingerprint + "\n";
    return text;
}

void TrustCertificate(std::vector<TrustedCertificate>& entries, std::string_view host, std::string_view fingerprint) {
    const std::string key = Lower(host);
    const std::string value = Lower(fingerprint);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TrustedCertificate& e) { return e.host == key; });
    if (found != entries.end()) {
        found->fingerprint = value;
    } else {
        entries.push_back({key, value});
    }
}

TrustDecision DecideTrust(const std::vector<TrustedCertificate>& entries, std::string_view host,
                          std::string_view fingerprint, bool windowsTrustsIt) {
    const std::string key = Lower(host);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TrustedCertificate& e) { return e.host == key; });
    if (found != entries.end()) {
        // As SSH does: a host the user vouched for keeps its certificate.
        return found->fingerprint == Lower(fingerprint) ? TrustDecision::Accept : TrustDecision::RefuseChanged;
    }
    return windowsTrustsIt ? TrustDecision::Accept : TrustDecision::Ask;
}

std::string FingerprintHex(const std::vector<std::uint8_t>& sha256) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : sha256) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string FingerprintDisplay(std::string_view hex) {
    std::string shown;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (i > 0 && i % 2 == 0) shown += ':';
        shown += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
    }
    return shown;
}

}  // namespace viewer

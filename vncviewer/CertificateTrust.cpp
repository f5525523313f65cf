/*
 * Decides whether a server's certificate is accepted, from three inputs: the list of certificates
 * the user vouched for, Windows' own verdict, and the names the certificate bears. The list is
 * parsed from text into entries, searched or changed in memory, and turned back into text; nothing
 * here touches a file or the network. Keys and fingerprints are lower-cased both when stored and
 * when looked up, so the comparisons are plain string equality. The functions share no state, and
 * the entry list belongs to the caller.
 */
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

// A DNS name as compared: lower case, without the root's trailing dot.
std::string DnsName(std::string_view name) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return Lower(name);
}

// One certificate name against the host: equal, or "*.rest" where the host
// is one label more than a "rest" of at least two labels.
bool DnsNameMatches(std::string_view pattern, std::string_view host) {
    const std::string name = DnsName(pattern);
    if (name.empty() || host.empty()) return false;
    if (name.find('*') == std::string::npos) return name == host;
    // A star is allowed only as the whole first label, so "w*.example.com" and "a.*.com" match
    // nothing.
    if (name.size() < 2 || name[0] != '*' || name[1] != '.') return false;
    const std::string_view rest = std::string_view(name).substr(2);
    if (rest.find('*') != std::string_view::npos || rest.find('.') == std::string_view::npos) return false;
    const std::size_t dot = host.find('.');
    return dot != std::string_view::npos && dot > 0 && host.substr(dot + 1) == rest;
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
        // The text is advanced before any `continue`, so a skipped line cannot stall the loop; a
        // last line without a line end leaves an empty rest.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        // Split at the last blank, because the fingerprint cannot contain one but the key, which
        // may hold a repeater ID, could.
        const std::size_t blank = line.find_last_of(" \t");
        if (blank == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, blank));
        const std::string_view fingerprint = line.substr(blank + 1);
        if (key.empty() || !IsFingerprint(fingerprint)) continue;
        // Going through TrustCertificate lower-cases the line and lets a later line for the same
        // key replace an earlier one.
        TrustCertificate(entries, key, fingerprint);
    }
    return entries;
}

std::string SerializeTrustedCertificates(const std::vector<TrustedCertificate>& entries) {
    std::string text = "# Server certificates trusted in vncviewer: host:port (or repeater:port/id:ID), SHA-256 fingerprint.\n";
    for (const TrustedCertificate& entry : entries) text += entry.key + " " + entry.fingerprint + "\n";
    return text;
}

std::string TrustKey(std::string_view host, std::uint16_t port, std::string_view repeaterId) {
    // An IPv6 address in brackets, so that the port stands apart from it.
    const std::string name = Lower(host);
    const bool bracket = name.find(':') != std::string::npos;
    std::string key;
    if (bracket) key += '[';
    key += name;
    if (bracket) key += ']';
    key += ':';
    key += std::to_string(port);
    // For example, host "Relay", port 5901 and ID "1234" give "relay:5901/id:1234"; without an ID
    // the key ends at the port.
    if (!repeaterId.empty()) {
        key += "/id:";
        key += repeaterId;
    }
    return key;
}

CertificateOwner DirectCertificateOwner(std::string_view host, std::uint16_t port) {
    const std::string key = TrustKey(host, port);
    return {std::string(host), key, key};
}

CertificateOwner RepeaterCertificateOwner(std::string_view repeaterHost, std::uint16_t repeaterPort,
                                          std::string_view repeaterId, std::string_view serverHost) {
    // The server's name may be empty here; the key still tells servers behind one repeater apart
    // by their ID.
    return {std::string(serverHost), TrustKey(repeaterHost, repeaterPort, repeaterId),
            "ID " + std::string(repeaterId) + " at the repeater " + TrustKey(repeaterHost, repeaterPort)};
}

void TrustCertificate(std::vector<TrustedCertificate>& entries, std::string_view key, std::string_view fingerprint) {
    const std::string value = Lower(fingerprint);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TrustedCertificate& e) { return e.key == Lower(key); });
    if (found != entries.end()) {
        found->fingerprint = value;
    } else {
        entries.push_back({Lower(key), value});
    }
}

TrustDecision DecideTrust(const std::vector<TrustedCertificate>& entries, std::string_view key,
                          std::string_view fingerprint, bool windowsTrustsIt) {
    // A line of an earlier version names a host alone and so never equals
    // a key, which always ends in a port: the user is asked again rather
    // than a certificate of one port being taken on every other.
    const std::string wanted = Lower(key);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TrustedCertificate& e) { return e.key == wanted; });
    // The user's entry is looked at before Windows' verdict, so a changed certificate is refused
    // even when Windows trusts the new one.
    if (found != entries.end()) {
        // As SSH does: a server the user vouched for keeps its certificate.
        return found->fingerprint == Lower(fingerprint) ? TrustDecision::Accept : TrustDecision::RefuseChanged;
    }
    return windowsTrustsIt ? TrustDecision::Accept : TrustDecision::Ask;
}

bool CertificateNameMatches(const CertificateNames& names, std::string_view host,
                            const std::vector<std::uint8_t>& hostAddress) {
    const std::string wanted = DnsName(host);
    if (wanted.empty()) return false;
    const bool hasAltNames = !names.dnsNames.empty() || !names.addresses.empty();
    if (!hostAddress.empty()) {
        // Addresses are compared as bytes, so different spellings of one IPv6 address match the
        // same entry. A certificate with only DNS names therefore fails for an address.
        if (hasAltNames) return std::find(names.addresses.begin(), names.addresses.end(), hostAddress) != names.addresses.end();
        return Lower(names.commonName) == wanted;
    }
    if (!hasAltNames) return DnsNameMatches(names.commonName, wanted);
    return std::any_of(names.dnsNames.begin(), names.dnsNames.end(),
                       [&](const std::string& name) { return DnsNameMatches(name, wanted); });
}

std::string FingerprintHex(const std::vector<std::uint8_t>& sha256) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : sha256) {
        // High half first, so that 0x0A becomes "0a" and each byte keeps two digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string FingerprintDisplay(std::string_view hex) {
    std::string shown;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // A colon goes before every second digit except the first: "abcd" becomes "AB:CD".
        if (i > 0 && i % 2 == 0) shown += ':';
        shown += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
    }
    return shown;
}

}  // namespace viewer

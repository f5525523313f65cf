#include "import/SessionAddress.h"

#include <algorithm>

#include "common/Utf.h"
#include "dashboard/SessionEditorFields.h"
#include "import/ImportText.h"

namespace {

constexpr int kBasePort = 5900;

bool IsIpv6(std::u16string_view host) { return host.find(u':') != std::u16string_view::npos; }

bool HasBlank(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; });
}

// Letters (any script), digits, "-", ".", "_"; an IPv6 address adds ":"
// and "%" (its zone).
bool IsHostCharacter(char16_t c, bool ipv6) {
    if (c >= 0x80) return true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    if (c == u'-' || c == u'.' || c == u'_') return true;
    return ipv6 && (c == u':' || c == u'%');
}

}  // namespace

std::optional<int> ParsePort(std::u16string_view text) {
    text = TrimBlanks(text);
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        port = port * 10 + (c - u'0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::u16string StoredAddress(std::u16string_view host, int port) {
    std::u16string text;
    if (IsIpv6(host)) {
        text.append(1, u'[').append(host).append(1, u']');
    } else {
        text.assign(host);
    }
    if (port == kBasePort) return text;
    text += port < 100 ? u"::" : u":";
    text += AsciiToUtf16(std::to_string(port));
    return text;
}

std::optional<std::u16string> AddressFromText(std::u16string_view text, std::u16string* problem) {
    const auto fail = [&](std::u16string why) -> std::optional<std::u16string> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    text = TrimBlanks(text);
    std::u16string_view host;
    std::u16string_view rest;  // after the host: "", ":N" or "::N"
    if (!text.empty() && text.front() == u'[') {
        const std::size_t close = text.find(u']');
        if (close == std::u16string_view::npos) return fail(u"the IPv6 address has no closing bracket");
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else if (std::count(text.begin(), text.end(), u':') >= 2 && text.find(u':') > 0 &&
               text.find(u"::") == text.rfind(u':') - 1 &&
               text.find(u':') == text.rfind(u':') - 1) {
        // "host::port": the only colons are the pair before the port.
        host = text.substr(0, text.find(u':'));
        rest = text.substr(host.size());
    } else if (std::count(text.begin(), text.end(), u':') >= 2) {
        host = text;  // a bare IPv6 address
    } else {
        const std::size_t colon = text.find(u':');
        host = text.substr(0, colon);
        if (colon != std::u16string_view::npos) rest = text.substr(colon);
    }
    if (host.empty()) return fail(u"no host");
    if (HasBlank(host)) return fail(u"blanks in the host name");
    const bool ipv6 = IsIpv6(host);
    if (!std::all_of(host.begin(), host.end(), [&](char16_t c) { return IsHostCharacter(c, ipv6); })) {
        return fail(u"characters a host name cannot hold");
    }
    int port = kBasePort;
    if (!rest.empty()) {
        if (rest.front() != u':') return fail(u"text after the IPv6 address");
        const bool explicitPort = rest.starts_with(u"::");
        const std::optional<int> number = ParsePort(rest.substr(explicitPort ? 2 : 1));
        if (!number) return fail(u"the port is no number from 1 to 65535");
        port = (!explicitPort && *number < 100) ? kBasePort + *number : *number;
        if (port > 65535) return fail(u"the port is no number from 1 to 65535");
    }
    std::u16string stored = StoredAddress(host, port);
    // What is stored must be what the session editor would let the user type.
    if (const std::optional<std::u16string> refused = AddressProblem(stored, AddressKind::Server)) return fail(*refused);
    return stored;
}

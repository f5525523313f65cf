#include "common/ServerAddress.h"

#include <algorithm>

namespace {

bool IsBlank(char16_t c) { return c <= u' '; }

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Dotted IPv4 ending an IPv6 address: four numbers of at most three digits.
bool IsDottedTail(std::u16string_view text) {
    int numbers = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'.') {
            if (digits == 0 || digits > 3) return false;
            ++numbers;
            digits = 0;
        } else if (text[i] >= u'0' && text[i] <= u'9') {
            ++digits;
        } else {
            return false;
        }
    }
    return numbers == 4;
}

// An IPv6 address as written without brackets: eight groups of up to four
// hex digits, or fewer around one "::", the last two perhaps a dotted IPv4
// address, and perhaps a zone after "%".
bool IsIpv6Literal(std::u16string_view text) {
    if (const std::size_t zone = text.find(u'%'); zone != std::u16string_view::npos) {
        // An interface's name or number.
        const std::u16string_view name = text.substr(zone + 1);
        const auto inName = [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                   c == u'_' || c == u'-';
        };
        if (name.empty() || !std::all_of(name.begin(), name.end(), inName)) return false;
        text = text.substr(0, zone);
    }
    const std::size_t gap = text.find(u"::");
    if (gap != std::u16string_view::npos && text.find(u"::", gap + 1) != std::u16string_view::npos) return false;
    int groups = 0;
    // Counts the groups of one side of "::" (or of the whole), false when one is malformed.
    const auto side = [&groups](std::u16string_view part) {
        if (part.empty()) return true;
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = part.find(u':', start);
            const std::u16string_view group = part.substr(start, colon == std::u16string_view::npos ? colon : colon - start);
            if (colon == std::u16string_view::npos && group.find(u'.') != std::u16string_view::npos) {
                if (!IsDottedTail(group)) return false;
                groups += 2;
                return true;
            }
            if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), IsHexDigit)) return false;
            ++groups;
            if (colon == std::u16string_view::npos) return true;
            start = colon + 1;
        }
    };
    if (gap == std::u16string_view::npos) return side(text) && groups == 8;
    return side(text.substr(0, gap)) && side(text.substr(gap + 2)) && groups <= 7;
}

// The digits after ":" (display false: always the port) or after the one
// colon (display true: below 100 a display, counted from port 5900).
std::optional<std::uint16_t> PortFrom(std::u16string_view digits, bool display) {
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    unsigned value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    if (display && value < 100) value += kDefaultVncPort;
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::u16string Decimal(unsigned value) {
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

}  // namespace

std::optional<ServerAddress> ReadServerAddress(std::u16string_view text, AddressFault* fault) {
    const auto fail = [fault](AddressFault why) -> std::optional<ServerAddress> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    std::u16string_view host = text;
    std::u16string_view rest;  // "", ":N" or "::N"
    if (!text.empty() && text.front() == u'[') {
        const std::size_t close = text.find(u']');
        if (close == std::u16string_view::npos) return fail(AddressFault::Brackets);
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != u':') return fail(AddressFault::Brackets);
    } else if (const std::size_t colon = text.find(u':'); colon != std::u16string_view::npos) {
        const bool pair = text.substr(colon).starts_with(u"::");
        const std::size_t more = text.find(u':', colon + (pair ? 2 : 1));
        // "name::N" is a name and a port, unless what follows the pair is
        // no number and the whole an IPv6 address ("fe80::1%eth0").
        const std::u16string_view after = text.substr(colon + (pair ? 2 : 1));
        const bool digits = std::all_of(after.begin(), after.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
        const bool hostAndPort = colon > 0 || !pair;
        if (more == std::u16string_view::npos && hostAndPort && (!pair || digits || !IsIpv6Literal(text))) {
            host = text.substr(0, colon);  // "host:N" or "host::N"
            rest = text.substr(colon);
        } else if (!IsIpv6Literal(text)) {
            return fail(AddressFault::Brackets);
        }
    }
    if (std::all_of(host.begin(), host.end(), IsBlank)) return fail(AddressFault::NoHost);
    // No host holds a bracket: one would not read back.
    if (host.find_first_of(u"[]") != std::u16string_view::npos) return fail(AddressFault::Brackets);
    // No host name starts with "-", and a viewer reads a word that does as an option.
    const auto first = std::find_if_not(host.begin(), host.end(), IsBlank);
    if (*first == u'-') return fail(AddressFault::OptionLike);
    ServerAddress address{std::u16string(host), kDefaultVncPort};
    if (!rest.empty()) {
        const bool display = !rest.starts_with(u"::");
        const std::optional<std::uint16_t> port = PortFrom(rest.substr(display ? 1 : 2), display);
        if (!port) return fail(AddressFault::Port);
        address.port = *port;
    }
    return address;
}

std::u16string ServerAddressText(const ServerAddress& address, bool alwaysPort) {
    std::u16string text;
    if (address.host.find(u':') != std::u16string::npos) {
        text.append(1, u'[').append(address.host).append(1, u']');
    } else {
        text = address.host;
    }
    if (address.port == kDefaultVncPort && !alwaysPort) return text;
    text += address.port < 100 ? u"::" : u":";
    return text + Decimal(address.port);
}

bool ReadAsViewerOption(std::u16string_view value) { return !value.empty() && value.front() == u'-'; }

std::optional<std::u16string> AddressProblem(std::u16string_view text, AddressKind kind) {
    AddressFault fault = AddressFault::NoHost;
    if (ReadServerAddress(text, &fault)) return std::nullopt;
    const bool server = kind == AddressKind::Server;
    switch (fault) {
        case AddressFault::NoHost:
            return server ? u"Enter the name or address of the server." : u"Enter the name or address of the repeater.";
        case AddressFault::OptionLike:
            return server ? u"The server's name cannot start with \"-\"." : u"The repeater's name cannot start with \"-\".";
        case AddressFault::Brackets:
            return u"Write an IPv6 address in brackets, the port after them: [2001:db8::1]:5901.";
        case AddressFault::Port:
            return u"The port must be a number from 1 to 65535.";
    }
    return std::nullopt;
}

/*
 * Turns the ways an address can be written into the one text the program stores, and rejects text
 * that cannot name a host. ReadServerAddress does the splitting and ServerAddressText the writing,
 * so the functions here add only the handling of a separate port, the check of the characters and
 * the wording of the reasons. For a port given on its own, the order is ParsePort, then
 * WithSeparatePort, then AddressFromText, which has the last word on the result.
 */
#include "import/SessionAddress.h"

#include <algorithm>

#include "common/ServerAddress.h"
#include "import/ImportText.h"

namespace {

// Meant for a host already parted from its port: a colon still in it can then only belong to an
// IPv6 address.
bool IsIpv6(std::u16string_view host) { return host.find(u':') != std::u16string_view::npos; }

bool HasBlank(std::u16string_view text) {
    // Tabs, line breaks and the other control characters below the space count as blanks too.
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
    // Five digits are enough for 65535, and the limit keeps the sum below at 99999 or less, so it
    // cannot overflow.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // For "5901" the value grows 5, 59, 590, 5901.
        port = port * 10 + (c - u'0');
    }
    // "0" and "70000" pass the digit loop and are turned away here.
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::u16string StoredAddress(std::u16string_view host, int port) {
    // The cast keeps only 16 bits, so the port must already be in range: 65536 would become 0.
    return ServerAddressText(ServerAddress{std::u16string(host), static_cast<std::uint16_t>(port)});
}

std::u16string WithSeparatePort(std::u16string_view hostText, int port) {
    const std::u16string_view trimmed = TrimBlanks(hostText);
    const std::optional<ServerAddress> read = ReadServerAddress(trimmed);
    // The host is alone when reading the text gives back the whole of it, with or without
    // brackets. "pc" qualifies, and so does "[::1]", read as "::1"; "pc:1" gives the host "pc",
    // which differs, so its own port stands. Text that cannot be read is returned unchanged, and
    // AddressFromText can then report what is wrong with it.
    const bool hostAlone = read && (read->host == trimmed || u"[" + read->host + u"]" == trimmed);
    return hostAlone ? StoredAddress(read->host, port) : std::u16string(hostText);
}

std::optional<std::u16string> AddressFromText(std::u16string_view text, std::u16string* problem) {
    const auto fail = [&](std::u16string why) -> std::optional<std::u16string> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    AddressFault fault = AddressFault::NoHost;
    const std::optional<ServerAddress> address = ReadServerAddress(TrimBlanks(text), &fault);
    if (!address) {
        switch (fault) {
            case AddressFault::NoHost: return fail(u"no host");
            case AddressFault::OptionLike: return fail(u"starts with \"-\", which a viewer would take for an option");
            case AddressFault::Brackets: return fail(u"colons that are neither a port nor an IPv6 address");
            case AddressFault::Port: return fail(u"the port is no number from 1 to 65535");
        }
        return fail(u"no address");
    }
    // Other programs' files are held to what a host name can be.
    const std::u16string_view host = address->host;
    // The character check would refuse blanks as well; testing them first gives the clearer
    // reason.
    if (HasBlank(host)) return fail(u"blanks in the host name");
    const bool ipv6 = IsIpv6(host);
    if (!std::all_of(host.begin(), host.end(), [&](char16_t c) { return IsHostCharacter(c, ipv6); })) {
        return fail(u"characters a host name cannot hold");
    }
    return ServerAddressText(*address);
}

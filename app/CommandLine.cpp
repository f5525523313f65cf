#include "app/CommandLine.h"

#include "storage/CaseFold.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "common/ServerAddress.h"
#include "common/Utf.h"

namespace {

constexpr std::u16string_view kImportOption = u"--import";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (Lower(c) >= u'a' && Lower(c) <= u'f'); }
bool IsLetter(char16_t c) { return Lower(c) >= u'a' && Lower(c) <= u'z'; }
int HexValue(char16_t c) { return IsDigit(c) ? c - u'0' : Lower(c) - u'a' + 10; }

LaunchRequest Refuse(std::u16string text, std::u16string why) {
    LaunchRequest request;
    request.kind = LaunchKind::Refused;
    request.text = std::move(text);
    request.refusal = std::move(why);
    return request;
}

// Whether a text holds a character no name or link given on a command line
// should: a control character, or a double quote (a line built from it
// elsewhere could break its quoting); for links a single quote too.
bool HoldsUnsafeCharacter(std::u16string_view text, bool singleQuoteToo) {
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F || c == u'"' || (singleQuoteToo && c == u'\'')) return true;
    }
    return false;
}

// Decodes %XX escapes (a byte beyond ASCII stays one unit: a host must be
// ASCII anyway). Nothing when an escape is broken, or decodes to a control
// character or a blank.
std::optional<std::u16string> DecodeEscapes(std::u16string_view text) {
    std::u16string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            decoded.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return std::nullopt;
        const int value = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
        if (value <= 0x20 || value == 0x7F) return std::nullopt;
        decoded.push_back(static_cast<char16_t>(value));
        i += 2;
    }
    return decoded;
}

// A host name (RFC 1123 labels) or a dotted IPv4 address.
bool IsHostName(std::u16string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t labelStart = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            if (!IsLetter(host[i]) && !IsDigit(host[i]) && host[i] != u'-') return false;
            continue;
        }
        const std::u16string_view label = host.substr(labelStart, i - labelStart);
        // A trailing dot (a fully qualified name) leaves an empty last label.
        const bool trailingDot = i == host.size() && label.empty() && i > 0;
        if (!trailingDot && (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')) {
            return false;
        }
        labelStart = i + 1;
    }
    return true;
}

// An IPv6 address as it stands between brackets: hex groups and colons,
// perhaps a dotted IPv4 tail, nothing else (no zone).
bool IsIpv6Address(std::u16string_view address) {
    if (address.size() < 2 || address.size() > 45) return false;
    int colons = 0;
    bool doubleColon = false;
    std::size_t groupLength = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char16_t c = address[i];
        if (c == u':') {
            ++colons;
            if (i + 1 < address.size() && address[i + 1] == u':') {
                if (doubleColon) return false;
                doubleColon = true;
            }
            groupLength = 0;
        } else if (IsHexDigit(c)) {
            if (++groupLength > 4) return false;
        } else if (c == u'.') {
            // The IPv4 tail: whatever follows the last colon.
            const std::size_t lastColon = address.rfind(u':');
            const std::u16string_view tail = address.substr(lastColon + 1);
            int dots = 0;
            for (char16_t t : tail) {
                if (t == u'.') ++dots;
                else if (!IsDigit(t)) return false;
            }
            return dots == 3 && IsHostName(tail) && colons >= 2;
        } else {
            return false;
        }
    }
    return colons >= 2 && colons <= 7 && (doubleColon || colons == 7);
}

// A path that names its drive or server: "C:\..." or "\\server\share\...".
// Not a device path ("\\.\", "\\?\"), and no ".." step climbing anywhere.
bool IsFullPath(std::u16string_view path) {
    const bool drive = path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && path[2] == u'\\';
    const bool share = path.size() >= 5 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\' &&
                       path[2] != u'.' && path[2] != u'?';
    if (!drive && !share) return false;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find_first_of(u"\\/", start), path.size());
        if (path.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::u16string VncLink::Server() const { return ServerAddressText(ServerAddress{host, port}, true); }

bool LinkNamesServer(const VncLink& link, std::u16string_view hostText) {
    const std::optional<ServerAddress> stored = ReadServerAddress(hostText);
    return stored && stored->port == link.port && EqualsIgnoreCase(stored->host, link.host);
}

std::u16string SuggestedSessionName(const VncLink& link) {
    // A name, not an address: the port as a link writes it, "host:22".
    const std::u16string port = AsciiToUtf16(std::to_string(link.port));
    if (link.host.find(u':') == std::u16string::npos) return link.host + u":" + port;
    return link.host + u" port " + port;
}

std::u16string OpenLinkQuestion(const VncLink& link) {
    return u"Open a connection to " + link.Server() + u"? The link came from another program.";
}

bool IsVncLink(std::u16string_view text) {
    return text.size() >= 4 && Lower(text[0]) == u'v' && Lower(text[1]) == u'n' && Lower(text[2]) == u'c' &&
           text[3] == u':';
}

LaunchRequest ParseVncLink(std::u16string_view text) {
    const std::u16string given(text.substr(0, std::min(text.size(), kLongestLaunchText)));
    if (text.size() > kLongestLaunchText) return Refuse(given, u"The vnc:// link is too long.");
    if (HoldsUnsafeCharacter(text, true)) return Refuse(given, u"The vnc:// link holds a quote or a control character.");
    if (!IsVncLink(text) || text.substr(4, 2) != u"//") {
        return Refuse(given, u"The vnc:// link names no server.");
    }
    std::u16string_view rest = text.substr(6);
    // The authority runs to the first '/', '?' or '#': what follows is ignored.
    const std::size_t authorityEnd = rest.find_first_of(u"/?#");
    std::u16string_view authority = rest.substr(0, authorityEnd);
    const std::u16string_view after = authorityEnd == std::u16string_view::npos ? u"" : rest.substr(authorityEnd);
    // A lone "/" is no path: "vnc://host/" is the server alone.
    bool ignored = !(after.empty() || after == u"/");
    // The escapes anywhere in the link must be harmless, the ignored parts' too.
    if (!DecodeEscapes(text)) return Refuse(given, u"The vnc:// link holds an escape the program does not take.");
    if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
        authority = authority.substr(at + 1);
        ignored = true;
    }
    VncLink link;
    link.ignoredParts = ignored;
    std::u16string_view hostPart;
    std::u16string_view portPart;
    bool portGiven = false;
    if (!authority.empty() && authority.front() == u'[') {
        const std::size_t close = authority.find(u']');
        if (close == std::u16string_view::npos) return Refuse(given, u"The vnc:// link's server is not a host name or address.");
        hostPart = authority.substr(1, close - 1);
        const std::u16string_view afterHost = authority.substr(close + 1);
        if (!afterHost.empty()) {
            if (afterHost.front() != u':') return Refuse(given, u"The vnc:// link's server is not a host name or address.");
            portPart = afterHost.substr(1);
            portGiven = true;
        }
        const auto decoded = DecodeEscapes(hostPart);
        if (!decoded || !IsIpv6Address(*decoded)) {
            return Refuse(given, u"The vnc:// link's server is not a host name or address.");
        }
        link.host = *decoded;
    } else {
        const std::size_t colon = authority.find(u':');
        hostPart = authority.substr(0, colon);
        if (colon != std::u16string_view::npos) {
            portPart = authority.substr(colon + 1);
            portGiven = true;
        }
        const auto decoded = DecodeEscapes(hostPart);
        if (!decoded || !IsHostName(*decoded)) {
            return Refuse(given, u"The vnc:// link's server is not a host name or address.");
        }
        link.host = *decoded;
    }
    // The port is a TCP port: 5900 when absent (or empty), else 1 to 65535.
    if (portGiven && !portPart.empty()) {
        unsigned long value = 0;
        for (char16_t c : portPart) {
            if (!IsDigit(c) || portPart.size() > 5) return Refuse(given, u"The vnc:// link's port is not a TCP port.");
            value = value * 10 + static_cast<unsigned long>(c - u'0');
        }
        if (value == 0 || value > 65535) return Refuse(given, u"The vnc:// link's port is not a TCP port.");
        link.port = static_cast<std::uint16_t>(value);
    }
    LaunchRequest request;
    request.kind = LaunchKind::OpenLink;
    request.text = given;
    request.link = std::move(link);
    return request;
}

LaunchRequest ParseLaunchArguments(const std::vector<std::u16string>& arguments) {
    if (arguments.empty()) return {};
    const std::u16string& first = arguments.front();
    // Options are read as Windows programs read them: in any letter case.
    const auto isImport = first.size() == kImportOption.size() &&
                          std::equal(first.begin(), first.end(), kImportOption.begin(), [](char16_t a, char16_t b) {
                              return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b;
                          });
    if (isImport) {
        // The import reads the file; here it is only recognised and passed on.
        if (arguments.size() < 2 || arguments[1].empty()) return Refuse(first, u"--import needs a file to import.");
        LaunchRequest request;
        request.kind = LaunchKind::Import;
        request.text = arguments[1];
        return request;
    }
    if (arguments.size() > 1) {
        return Refuse(first, u"Give one session name, in quotes when it holds blanks.");
    }
    if (IsVncLink(first)) return ParseVncLink(first);
    if (first.size() > kLongestLaunchText) {
        return Refuse(first.substr(0, kLongestLaunchText), u"The session name is too long.");
    }
    if (first.empty() || HoldsUnsafeCharacter(first, false)) {
        return Refuse(first, u"The session name is empty or holds a quote or a control character.");
    }
    LaunchRequest request;
    request.kind = LaunchKind::OpenSession;
    request.text = first;
    return request;
}

std::optional<HandOver> ReadHandOver(unsigned long long dwData, const void* bytes, std::size_t size) {
    constexpr std::size_t unit = sizeof(char16_t);
    if (dwData != kHandOverData && dwData != kHandOverImportData) return std::nullopt;
    if (!bytes || size < 2 * unit || size % unit != 0) return std::nullopt;
    if (size > (kLongestLaunchText + 1) * unit) return std::nullopt;
    std::u16string text(size / unit, u'\0');
    std::memcpy(text.data(), bytes, size);
    if (text.back() != u'\0') return std::nullopt;
    text.pop_back();
    // One zero only, at the end; and text, not control characters.
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    }
    if (dwData == kHandOverData) return HandOver{HandOverKind::NameOrLink, std::move(text)};
    if (!IsFullPath(text)) return std::nullopt;
    return HandOver{HandOverKind::Import, std::move(text)};
}

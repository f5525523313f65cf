#include "import/ExportWriters.h"

#include <optional>
#include <string_view>

#include "common/ServerAddress.h"
#include "common/Utf.h"
#include "import/ImportText.h"
#include "import/SessionAddress.h"
#include "import/VncPassword.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// An address as the import would store it, and the host and port it means.
struct SplitAddress {
    std::u16string stored;  // as AddressFromText gives it
    ServerAddress address;
    bool Ipv6() const { return address.host.find(u':') != std::u16string::npos; }
};

std::optional<SplitAddress> Split(std::u16string_view text) {
    std::optional<std::u16string> stored = AddressFromText(text);
    if (!stored) return std::nullopt;
    std::optional<ServerAddress> address = ReadServerAddress(*stored);
    if (!address) return std::nullopt;
    return SplitAddress{std::move(*stored), std::move(*address)};
}

std::u16string Number(int value) { return AsciiToUtf16(std::to_string(value)); }

// A value of a "key=value" line as the import reads it back: it trims
// blanks and takes off enclosing quotes, so a value with blanks at an end,
// or enclosed in quotes itself, goes in quotes. A line break would end the
// line: none of the program's texts should hold one, but a pasted text may.
std::u16string LineValue(std::u16string_view text) {
    std::u16string value;
    for (char16_t c : text) value += (c == u'\r' || c == u'\n') ? u' ' : c;
    const bool blankAtEnd = !value.empty() && (TrimBlanks(value).size() != value.size());
    const bool enclosed = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    return blankAtEnd || enclosed ? u"\"" + value + u"\"" : value;
}

// The RFB encoding numbers viewers write for the editor's encoders; the
// others (the default "video", Zelto2, Xz, Xzyw) have no word in the form
// and are left out, so the import gives the default.
std::optional<std::u16string_view> EncodingWord(std::u16string_view encoder) {
    const struct {
        std::u16string_view encoder, word;
    } known[] = {{u"Auto", u"auto"}, {u"Hextile", u"5"}, {u"Zlib", u"6"},
                 {u"Tight", u"7"},   {u"Zrle", u"16"},   {u"Zywrle", u"17"}};
    for (const auto& entry : known) {
        if (AsciiLower(encoder) == AsciiLower(entry.encoder)) return entry.word;
    }
    return std::nullopt;
}

class Lines {
public:
    void Add(std::u16string_view line) {
        text_ += line;
        text_ += u"\r\n";
    }
    void Add(std::u16string_view key, std::u16string_view value) {
        text_ += key;
        text_ += u'=';
        text_ += LineValue(value);
        text_ += u"\r\n";
    }
    std::string Bytes() const { return std::string(kUtf8Mark) + Utf16ToUtf8(text_); }

private:
    std::u16string text_;
};

// A repeater session in the form .vnc files of repeater-aware viewers use:
// the host "ID:<number>" and the repeater as the proxy, which our import
// reads back. A viewer without repeater support reads host "ID" and fails
// to connect. The session's direct host text is not written: the
// form has no place for it beside the ID.
void AddRepeater(Lines& lines, const SessionSettings& session) {
    const bool prefixed = AsciiLower(session.idNumber).starts_with(u"id:");
    lines.Add(u"host", prefixed ? session.idNumber : u"ID:" + session.idNumber);
    if (const std::optional<SplitAddress> repeater = Split(session.repeater)) {
        lines.Add(u"proxyhost", repeater->address.host);
        lines.Add(u"proxyport", Number(repeater->address.port));
    } else {
        lines.Add(u"proxyhost", session.repeater);  // the import says why it is no address
    }
}

void AddHost(Lines& lines, const SessionSettings& session) {
    const std::optional<SplitAddress> address = Split(session.host);
    if (!address) {
        lines.Add(u"host", session.host);  // the import says why it is no address
        return;
    }
    // An IPv6 address keeps its port in the host value as well, written so
    // that a single colon never stands before a display: the import, like
    // other readers, takes a host with colons whole.
    lines.Add(u"host", address->Ipv6() ? address->stored : address->address.host);
    lines.Add(u"port", Number(address->address.port));
}

// A table field, quoted when it holds what would end it or the row.
std::u16string TableField(std::u16string_view text) {
    if (text.find_first_of(u";\"\r\n") == std::u16string_view::npos) return std::u16string(text);
    std::u16string field = u"\"";
    for (char16_t c : text) {
        if (c == u'"') field += u'"';
        field += c;
    }
    return field + u"\"";
}

}  // namespace

std::string VncFileBytes(const SessionSettings& session, bool includePassword) {
    Lines lines;
    lines.Add(u"[connection]");
    if (session.useRepeater) {
        AddRepeater(lines, session);
    } else {
        AddHost(lines, session);
    }
    if (!session.user.empty()) lines.Add(u"username", session.user);
    if (includePassword && !session.password.empty()) lines.Add(u"password", ObfuscateVncPassword(session.password));
    lines.Add(u"[options]");
    lines.Add(u"name", session.name);
    lines.Add(u"viewonly", session.viewOnly ? u"1" : u"0");
    lines.Add(u"disableclipboard", session.disableClipboard ? u"1" : u"0");
    if (const std::optional<std::u16string_view> word = EncodingWord(session.encoder)) {
        lines.Add(u"preferred_encoding", *word);
    }
    return lines.Bytes();
}

SessionTable SessionTableBytes(const std::vector<SessionSettings>& sessions, bool includePasswords) {
    SessionTable table;
    std::u16string text = u"Name;Hostname;Port;Protocol;Username;Password;Description\r\n";
    for (const SessionSettings& session : sessions) {
        if (session.useRepeater) {
            table.leftOut.push_back(session.name);
            continue;
        }
        std::u16string host = session.host;  // not an address: the import says why
        std::u16string port;
        if (const std::optional<SplitAddress> address = Split(session.host)) {
            host = address->Ipv6() ? u"[" + address->address.host + u"]" : address->address.host;
            port = Number(address->address.port);
        }
        const std::u16string_view password = includePasswords ? std::u16string_view(session.password) : u"";
        for (std::u16string_view field : {std::u16string_view(session.name), std::u16string_view(host),
                                          std::u16string_view(port), std::u16string_view(u"VNC"),
                                          std::u16string_view(session.user), password}) {
            text += TableField(SpreadsheetTextCell(field));
            text += u';';
        }
        text += u"\r\n";  // the Description stays empty: the program keeps none
    }
    table.bytes = std::string(kUtf8Mark) + Utf16ToUtf8(text);
    return table;
}

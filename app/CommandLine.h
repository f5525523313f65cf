#pragma once

// What the program is asked to do by its command line: open a stored
// session by name, import a file (left to the import), or open a vnc://
// link (RFC 7869) as a session that is not stored. Portable: the words come
// from CommandLineToArgvW on the Win32 side, and are table-tested natively.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest session name or link the program takes from outside (its
// command line, or another copy of it handing one over).
inline constexpr std::size_t kLongestLaunchText = 1024;

// Where a vnc:// link leads: its port is a port, never a display. Server()
// is the session's host text that means it (see ServerAddressText), the
// port always written: "host:5901", "host::22", "[::1]:5900".
struct VncLink {
    std::u16string host;  // without brackets
    std::uint16_t port = 5900;
    bool ignoredParts = false;  // a user, password, path, query or fragment was left out
    std::u16string Server() const;
    bool operator==(const VncLink&) const = default;
};

enum class LaunchKind {
    Nothing,      // no argument: start as usual
    OpenSession,  // a stored session's name
    Import,       // --import <file>
    OpenLink,     // a vnc:// link
    Refused,      // an argument the program will not act on; `refusal` says why
};

struct LaunchRequest {
    LaunchKind kind = LaunchKind::Nothing;
    std::u16string text;  // the session name, the file to import, or the link as given
    VncLink link;         // OpenLink
    std::u16string refusal;
    bool operator==(const LaunchRequest&) const = default;
};

// Reads the words after the program's name.
LaunchRequest ParseLaunchArguments(const std::vector<std::u16string>& arguments);

// Reads one vnc:// link; a Refused request when it is not one the program
// may act on, an OpenLink one otherwise.
LaunchRequest ParseVncLink(std::u16string_view text);

// Whether a text starts with "vnc:" in any letter case.
bool IsVncLink(std::u16string_view text);

// Whether a stored session's host text names the server a link leads to:
// the same host in any letter case and the same port, the text read as the
// alive check reads it.
bool LinkNamesServer(const VncLink& link, std::u16string_view hostText);

// The name first suggested when a link's server is saved as a session: its
// host and port ("host:port"); an IPv6 address, whose brackets no session
// name may hold, as "address port N".
std::u16string SuggestedSessionName(const VncLink& link);

// The question asked before a link to a server no stored session names is
// opened, and its check box.
std::u16string OpenLinkQuestion(const VncLink& link);
inline constexpr std::u16string_view kShareClipboardWithLink = u"Share the clipboard with this connection";

// What the dashboard says about a link whose extra parts were left out.
inline constexpr std::u16string_view kLinkPartsIgnored =
    u"The user name, password, path and parameters of the vnc:// link were ignored.";

// The hand-over to the copy of the program already running for this user:
// WM_COPYDATA whose dwData says what it is, and the text as UTF-16 with its
// terminating zero. A name or link is the text as given; a file to import is
// its full path (the running copy's current folder is not the sender's).
inline constexpr unsigned long long kHandOverData = 0x5A564F50;        // "ZVOP"
inline constexpr unsigned long long kHandOverImportData = 0x5A56494D;  // "ZVIM"

enum class HandOverKind { NameOrLink, Import };

struct HandOver {
    HandOverKind kind = HandOverKind::NameOrLink;
    std::u16string text;
    bool operator==(const HandOver&) const = default;
};

// Reads a hand-over as it arrived from another process (the bytes already
// copied out of its message): when the dwData is one of ours and the bytes
// are whole UTF-16 units ending in the one zero, at most kLongestLaunchText
// characters without control characters, and an import's text is a full
// path ("C:\..." or "\\server\share\..."); nothing otherwise.
std::optional<HandOver> ReadHandOver(unsigned long long dwData, const void* bytes, std::size_t size);

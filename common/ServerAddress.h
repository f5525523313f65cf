#pragma once

// What a server's address text means: the one reading the session editor,
// the alive check, the import and export, links and both ends of the
// viewer's command line share, so that a text reaches the same port
// wherever it is used. Portable.
//
//   "host"              port 5900
//   "host:N"            N below 100: display N, port 5900 + N; from 100 on, port N
//   "host::N"           always port N
//   "[v6]" "[v6]:N" "[v6]::N"   the same, an IPv6 address in brackets
//   "2001:db8::1"       an IPv6 address without brackets is a host, port 5900;
//                       "name::N" (no other colon) stays a name and a port
//
// N is decimal digits only (at most six); a port is from 1 to 65535, and
// ":0" is display 0. The host is taken as written (blanks included); it must
// hold more than blanks, no bracket, and must not start with "-", which a
// viewer would read as one of its options.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kDefaultVncPort = 5900;

struct ServerAddress {
    std::u16string host;  // without brackets
    std::uint16_t port = kDefaultVncPort;
    bool operator==(const ServerAddress&) const = default;
};

// Why a text is no address.
enum class AddressFault {
    NoHost,       // empty, blanks only, or nothing before the colon
    OptionLike,   // the host starts with "-"
    Brackets,     // colons that are neither a port nor an IPv6 address, or a bracket unclosed
    Port,         // the port is no decimal number from 1 to 65535
};

std::optional<ServerAddress> ReadServerAddress(std::u16string_view text, AddressFault* fault = nullptr);

// The text that means the address: an IPv6 host in brackets, then nothing
// for port 5900 (unless `alwaysPort`), ":N" for a port from 100 on and
// "::N" below 100, where a single colon would be a display.
std::u16string ServerAddressText(const ServerAddress& address, bool alwaysPort = false);

// A value a viewer would read as one of its options rather than as the
// value it is: it starts with "-".
bool ReadAsViewerOption(std::u16string_view value);

// Which address an editor's message is about.
enum class AddressKind { Server, Repeater };

// Why a typed address cannot be connected to, in a sentence for the editor,
// or nothing when it can.
std::optional<std::u16string> AddressProblem(std::u16string_view text, AddressKind kind);

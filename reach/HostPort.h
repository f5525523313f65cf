#pragma once

// How the alive check reads a session's host text: "host" or "host:port".
// Portable, so the split is table-tested natively.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kDefaultVncPort = 5900;

struct HostPort {
    std::u16string host;
    std::uint16_t port = kDefaultVncPort;
    bool operator==(const HostPort&) const = default;
};

// Splits the text at its first ':'. Without one, the whole text is the host
// and the port is 5900. Otherwise the host is the text before that colon
// (empty for a leading colon, never trimmed) and the port is the rest read
// the way the configuration file reads integers (ParseStoredInteger): an
// optional sign, then decimal digits, or hexadecimal after "0x" or "$", in
// the 32-bit range, and nothing else. So "+5" is 5, while "12ab", " 5",
// "5 ", "1:2" and a decimal number beyond 32 bits are no number and give 0.
// Only the low 16 bits of the number are the port: 70000 gives 4464 and -1
// gives 65535.
HostPort SplitHostPort(std::u16string_view hostText);

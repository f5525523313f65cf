#pragma once

// The "host[:port]" text the program stores, from the ways other programs
// write an address.

#include <optional>
#include <string>
#include <string_view>

// The stored text for a host and a TCP port: the host alone for port 5900,
// "host:port" for ports from 100 up (where the viewer and the alive check
// read the number the same way), "host::port" below 100 (where a single
// colon would be a display number). An IPv6 address gets its brackets.
std::u16string StoredAddress(std::u16string_view host, int port);

// A host and port as the sources write it: "host", "host:N" (N below 100
// a display number, port 5900 + N, else the port), "host::N" (always the
// port), "[v6]", "[v6]:N", "[v6]::N", and a bare IPv6 address. Gives the
// stored text, or nothing when there is no host or the port is no number
// from 1 to 65535; `problem` then says why.
std::optional<std::u16string> AddressFromText(std::u16string_view text, std::u16string* problem = nullptr);

// A port given on its own ("5901"): the number, or nothing when it is not
// one from 1 to 65535.
std::optional<int> ParsePort(std::u16string_view text);

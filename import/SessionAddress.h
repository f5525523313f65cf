#pragma once

// The "host[:port]" text the program stores, from the ways other programs
// write an address.

#include <optional>
#include <string>
#include <string_view>

// The stored text for a host and a TCP port from 1 to 65535 (see
// ServerAddressText): the host alone for port 5900, "host:port" from 100
// up, "host::port" below 100. An IPv6 address gets its brackets.
std::u16string StoredAddress(std::u16string_view host, int port);

// A host and port as the sources write it, read as every address is (see
// ReadServerAddress), blanks at its ends left out, and held to the
// characters a host name can have. Gives the stored text, or nothing;
// `problem` then says why.
std::optional<std::u16string> AddressFromText(std::u16string_view text, std::u16string* problem = nullptr);

// A host text with a port given beside it (a file's port key, a table's
// Port column): the host and that port when the text names a host alone
// ("host", "[v6]", a bare IPv6 address), else the text as it is, whose
// own port counts.
std::u16string WithSeparatePort(std::u16string_view hostText, int port);

// A port given on its own ("5901"): the number, or nothing when it is not
// one from 1 to 65535.
std::optional<int> ParsePort(std::u16string_view text);

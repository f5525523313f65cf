#pragma once

// What a VNC server says first on its TCP port: the 12 bytes of its protocol
// version, "RFB xxx.yyy\n" with three decimal digits on each side. Portable,
// so the check is table-tested natively.

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kRfbGreetingLength = 12;

// True exactly for the 12 bytes of an RFB protocol version.
bool IsRfbGreeting(std::string_view bytes);

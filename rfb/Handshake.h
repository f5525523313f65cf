#pragma once

// The pieces of the RFB handshake that are plain functions of their input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rfb {

enum class ProtocolVersion { V3_3, V3_7, V3_8 };

// Reads the server's 12-byte "RFB xxx.yyy\n" and picks the version the
// viewer speaks: 3.7 for 3.7, 3.8 for 3.8 and anything later (3.889 of some
// Apple servers, 4.x), and 3.3 for every other 3.x, as RFC 6143 asks of an
// unknown version. Throws RfbError when the text is no RFB version at all.
ProtocolVersion NegotiateVersion(const std::uint8_t* twelveBytes);

// "RFB 003.00x\n", what the viewer answers.
std::string VersionText(ProtocolVersion version);

// A readable name for a security type number, e.g. "VeNCrypt (19)".
std::string SecurityTypeName(std::uint8_t type);

// What a server offers, for a message: the first few names, each once, and
// how many more there are ("A, B, C, D and 251 more"): a server may list up
// to 255 entries, and a title is no place for all of them.
inline constexpr std::size_t kNamesShown = 4;
std::string ShortNameList(const std::vector<std::string>& names);

}  // namespace rfb

#pragma once

// The choices of the security handshake that are plain functions of what
// the server offers: which security type, which VeNCrypt sub-type, and the
// Plain credentials. VeNCrypt (security type 19, version 0.2) wraps the
// rest of the handshake in TLS; its X.509 sub-types check the server's
// certificate, its "TLS" sub-types use anonymous Diffie-Hellman, which
// Windows' TLS does not offer, so this viewer never picks them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rfb {

inline constexpr std::uint8_t kSecurityNone = 1;
inline constexpr std::uint8_t kSecurityVncAuth = 2;
inline constexpr std::uint8_t kSecurityVeNCrypt = 19;

enum VeNCryptSubtype : std::uint32_t {
    kVeNCryptPlain = 256,
    kVeNCryptTlsNone = 257,
    kVeNCryptTlsVnc = 258,
    kVeNCryptTlsPlain = 259,
    kVeNCryptX509None = 260,
    kVeNCryptX509Vnc = 261,
    kVeNCryptX509Plain = 262,
};

// What the handshake may use.
struct SecurityPolicy {
    bool requireEncryption = false;  // refuse what is not inside TLS
    bool allowVeNCrypt = true;       // false on a second try after VeNCrypt had nothing usable
    bool haveUser = false;           // a user name is given (Plain sends it)
};

// The top-level type to answer: VeNCrypt, then VNC authentication, then no
// security; nothing when none of the offered types may be used.
std::optional<std::uint8_t> ChooseSecurityType(const std::vector<std::uint8_t>& offered, const SecurityPolicy& policy);

// The VeNCrypt sub-type to answer: X509Plain (when a user name is given or
// nothing else is offered), X509Vnc, X509None; nothing when the server
// offers none of them.
std::optional<std::uint32_t> ChooseVeNCryptSubtype(const std::vector<std::uint32_t>& offered, const SecurityPolicy& policy);

// Whether the sub-type is one of the anonymous TLS ones.
bool IsAnonymousTlsSubtype(std::uint32_t subtype);

// "X509Vnc (261)" and the like.
std::string VeNCryptSubtypeName(std::uint32_t subtype);

// Why a VeNCrypt list is of no use to this viewer, for the user: names what
// the server offers and what it must be given.
std::string NoUsableSubtypeText(const std::vector<std::uint32_t>& offered);

// The Plain sub-type's message: user and password lengths (U32 each), then
// both as given.
std::vector<std::uint8_t> PlainCredentials(std::string_view user, std::string_view password);

}  // namespace rfb

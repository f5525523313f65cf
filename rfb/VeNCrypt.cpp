/*
 * Makes the viewer's choices in the security handshake and builds the credentials message and the
 * error text that go with them. ChooseSecurityType picks the top-level type; when that is
 * VeNCrypt, ChooseVeNCryptSubtype picks among the X.509 sub-types, and NoUsableSubtypeText can
 * explain an empty result. The functions keep no state: they depend only on their arguments, and
 * an empty optional means nothing offered is acceptable.
 */
#include "rfb/VeNCrypt.h"

#include <algorithm>

#include "rfb/Handshake.h"

namespace rfb {
namespace {

bool Offers(const auto& list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); }

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Takes the highest byte first, so 258 is appended as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::optional<std::uint8_t> ChooseSecurityType(const std::vector<std::uint8_t>& offered, const SecurityPolicy& policy) {
    if (policy.allowVeNCrypt && Offers(offered, kSecurityVeNCrypt)) return kSecurityVeNCrypt;
    // VNC authentication and no security both run outside TLS, so this has to come before the
    // fallback loop.
    if (policy.requireEncryption) return std::nullopt;
    // The order here is the preference; the order of the server's list has no influence.
    for (std::uint8_t type : {kSecurityVncAuth, kSecurityNone}) {
        if (Offers(offered, type)) return type;
    }
    return std::nullopt;
}

// Offered 260 and 262 without a user name, this returns 260; offered 262 alone it returns 262 even
// so. Sub-types 256 to 259 are not looked for, so a list of only those gives nothing.
std::optional<std::uint32_t> ChooseVeNCryptSubtype(const std::vector<std::uint32_t>& offered,
                                                   const SecurityPolicy& policy) {
    const bool plain = Offers(offered, std::uint32_t{kVeNCryptX509Plain});
    const bool vnc = Offers(offered, std::uint32_t{kVeNCryptX509Vnc});
    const bool none = Offers(offered, std::uint32_t{kVeNCryptX509None});
    // Plain without a user name would only fail where another way works.
    if (plain && (policy.haveUser || (!vnc && !none))) return kVeNCryptX509Plain;
    if (vnc) return kVeNCryptX509Vnc;
    if (none) return kVeNCryptX509None;
    return std::nullopt;
}

bool IsAnonymousTlsSubtype(std::uint32_t subtype) {
    // Sub-type 256 is left out because it has no TLS at all, anonymous or otherwise.
    return subtype == kVeNCryptTlsNone || subtype == kVeNCryptTlsVnc || subtype == kVeNCryptTlsPlain;
}

std::string VeNCryptSubtypeName(std::uint32_t subtype) {
    const char* name = nullptr;
    switch (subtype) {
        case kVeNCryptPlain: name = "Plain"; break;
        case kVeNCryptTlsNone: name = "TLSNone"; break;
        case kVeNCryptTlsVnc: name = "TLSVnc"; break;
        case kVeNCryptTlsPlain: name = "TLSPlain"; break;
        case kVeNCryptX509None: name = "X509None"; break;
        case kVeNCryptX509Vnc: name = "X509Vnc"; break;
        case kVeNCryptX509Plain: name = "X509Plain"; break;
        default: break;
    }
    const std::string number = std::to_string(subtype);
    // A number without a name still gives readable text: 300 becomes "sub-type 300".
    return name ? std::string(name) + " (" + number + ")" : "sub-type " + number;
}

std::string NoUsableSubtypeText(const std::vector<std::uint32_t>& offered) {
    std::vector<std::string> all;
    for (std::uint32_t subtype : offered) all.push_back(VeNCryptSubtypeName(subtype));
    std::string names = ShortNameList(all);
    if (names.empty()) names = "nothing";
    std::string text = "The server offers VeNCrypt only as " + names + ". ";
    // Added once however many anonymous sub-types are listed, and not at all for an empty list.
    if (std::any_of(offered.begin(), offered.end(), IsAnonymousTlsSubtype)) {
        text += "Anonymous TLS needs anonymous Diffie-Hellman, which Windows' TLS does not offer. ";
    }
    return text +
           "Give the server an X.509 certificate and its key (for TigerVNC: -X509Cert and -X509Key with "
           "-SecurityTypes X509Vnc, X509Plain or X509None).";
}

std::vector<std::uint8_t> PlainCredentials(std::string_view user, std::string_view password) {
    std::vector<std::uint8_t> out;
    // The 8 bytes are the two length fields.
    out.reserve(8 + user.size() + password.size());
    // Both lengths precede both texts, with no terminators: "ab" and "xyz" give 2 and 3 as four
    // bytes each, then "abxyz", 13 bytes in all.
    AppendU32(out, static_cast<std::uint32_t>(user.size()));
    AppendU32(out, static_cast<std::uint32_t>(password.size()));
    out.insert(out.end(), user.begin(), user.end());
    out.insert(out.end(), password.begin(), password.end());
    return out;
}

}  // namespace rfb

/*
 * Picks the protocol version from the server's greeting and makes the strings for the reply and
 * for messages to the user. NegotiateVersion checks the greeting and chooses a version, which
 * VersionText turns into the line to send back. SecurityTypeName and ShortNameList make a server's
 * offers readable. All of them work on their arguments alone.
 */
#include "rfb/Handshake.h"

#include <algorithm>

#include "rfb/RfbError.h"

namespace rfb {
namespace {

// On failure `value` may hold the digits read so far, so it counts only when the result is true.
bool ReadThreeDigits(const std::uint8_t* text, int& value) {
    value = 0;
    for (int i = 0; i < 3; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

ProtocolVersion NegotiateVersion(const std::uint8_t* text) {
    int major = 0;
    int minor = 0;
    // Reads fixed positions up to text[11], so the caller must have all twelve bytes; no closing
    // NUL is needed.
    const bool wellFormed = text[0] == 'R' && text[1] == 'F' && text[2] == 'B' && text[3] == ' ' &&
                            ReadThreeDigits(text + 4, major) && text[7] == '.' && ReadThreeDigits(text + 8, minor) &&
                            text[11] == '\n';
    if (!wellFormed) {
        throw RfbError(ErrorKind::Protocol, "The server did not answer as a VNC server does.");
    }
    if (major < 3) {
        throw RfbError(ErrorKind::Unsupported, "The server speaks RFB " + std::to_string(major) + "." +
                                                   std::to_string(minor) + ", older than this viewer supports.");
    }
    // The major number has to count by itself: 4.0 has a minor below 7 and would otherwise end up
    // as 3.3.
    if (major > 3 || minor >= 8) return ProtocolVersion::V3_8;
    if (minor == 7) return ProtocolVersion::V3_7;
    return ProtocolVersion::V3_3;
}

std::string VersionText(ProtocolVersion version) {
    switch (version) {
        case ProtocolVersion::V3_3: return "RFB 003.003\n";
        case ProtocolVersion::V3_7: return "RFB 003.007\n";
        case ProtocolVersion::V3_8: break;
    }
    return "RFB 003.008\n";
}

std::string SecurityTypeName(std::uint8_t type) {
    const char* name = nullptr;
    switch (type) {
        case 1: name = "None"; break;
        case 2: name = "VNC Authentication"; break;
        case 5: name = "RA2"; break;
        case 6: name = "RA2ne"; break;
        case 13: name = "RSA-AES"; break;
        case 16: name = "Tight"; break;
        case 18: name = "TLS"; break;
        case 19: name = "VeNCrypt"; break;
        case 20: name = "SASL"; break;
        case 21: name = "MD5 hash"; break;
        case 22: name = "xvp"; break;
        case 30: name = "Apple Remote Desktop"; break;
        case 113: name = "MS-Logon II"; break;
        default: break;
    }
    const std::string number = std::to_string(type);
    // Type 19 gives "VeNCrypt (19)", a number without a name such as 99 gives "type 99".
    return name ? std::string(name) + " (" + number + ")" : "type " + number;
}

std::string ShortNameList(const std::vector<std::string>& names) {
    std::vector<std::string> distinct;
    // Keeps the order in which names first appear, so the server's first offers are the ones
    // shown.
    for (const std::string& name : names) {
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(name);
    }
    std::string text;
    for (std::size_t i = 0; i < distinct.size() && i < kNamesShown; ++i) text += (i == 0 ? "" : ", ") + distinct[i];
    // Counts distinct names only: A, B, A, C, D, E gives "A, B, C, D and 1 more".
    if (distinct.size() > kNamesShown) text += " and " + std::to_string(distinct.size() - kNamesShown) + " more";
    return text;
}

}  // namespace rfb

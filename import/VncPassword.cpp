#include "import/VncPassword.h"

#include "import/ImportText.h"
#include "rfb/Des.h"

namespace {

// The fixed key of VNC's password files, {23, 82, 107, 6, 35, 78, 88, 7},
// with the bits of each byte reversed as VNC's DES variant takes its keys.
constexpr rfb::DesBlock kFixedKey = {0xE8, 0x4A, 0xD6, 0x60, 0xC4, 0x72, 0x1A, 0xE0};

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::u16string> RevealVncPassword(std::u16string_view hex) {
    hex = TrimBlanks(hex);
    if (hex.size() < 16) return std::nullopt;
    rfb::DesBlock cipher{};
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        cipher[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    const rfb::DesBlock plain = rfb::DesDecrypt(kFixedKey, cipher);
    std::string bytes;
    for (std::uint8_t byte : plain) {
        if (byte == 0) break;
        bytes += static_cast<char>(byte);
    }
    // Eight bytes that are not UTF-8 read as code page 1252, which is what
    // the viewers wrote them in.
    return DecodeImportBytes(bytes);
}

std::u16string ObfuscateVncPassword(std::u16string_view password) {
    rfb::DesBlock plain{};
    for (std::size_t i = 0; i < plain.size() && i < password.size(); ++i) {
        const char16_t c = password[i];
        plain[i] = static_cast<std::uint8_t>(c < 0x100 ? c : u'?');
    }
    const rfb::DesBlock cipher = rfb::DesEncrypt(kFixedKey, plain);
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    for (std::uint8_t byte : cipher) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

#include "storage/HexCodec.h"

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

int DigitValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

}  // namespace

std::u16string BytesToUpperHex(const std::uint8_t* bytes, std::size_t count) {
    std::u16string hex(count * 2, u'0');
    for (std::size_t i = 0; i < count; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

std::optional<std::vector<std::uint8_t>> UpperHexToBytes(std::u16string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = DigitValue(hex[2 * i]);
        const int low = DigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

void DecodeLenientHex(std::string_view text, std::uint8_t* out, std::size_t count) {
    auto digitAt = [&](std::size_t index) {
        return index < text.size() ? DigitValue(static_cast<unsigned char>(text[index])) : -1;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const int high = digitAt(2 * i);
        const int low = digitAt(2 * i + 1);
        if (high < 0) {
            out[i] = 0;
        } else if (low < 0) {
            out[i] = static_cast<std::uint8_t>(high);
        } else {
            out[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
    }
}

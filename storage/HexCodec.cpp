/*
 * Converts bytes to uppercase hexadecimal digits and back through one look-up table that both
 * readers share. UpperHexToBytes rejects a whole text for one wrong character, while the two
 * DecodeLenientHex forms put each pair through LenientByte and so give the same bytes for ASCII
 * text.
 */
#include "storage/HexCodec.h"

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

// A digit's value by the character's code, -1 for every other code below
// 256: one look-up a character instead of a chain of comparisons.
constexpr std::array<std::int8_t, 256> kDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9' ? static_cast<std::int8_t>(c - '0')
                    : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                           : std::int8_t{-1};
    }
    return values;
}();

// The bound keeps characters beyond the table from indexing past its end.
int DigitValue(char32_t c) { return c < 256 ? kDigitValues[c] : -1; }

std::uint8_t LenientByte(int high, int low) {
    // Without a first digit the second is ignored: "G5" gives 0, "5G" gives 5 and "5A" gives 5 *
    // 16 + 10 = 90.
    if (high < 0) return 0;
    return static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
}

}  // namespace

void PutUpperHex(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

std::u16string BytesToUpperHex(const std::uint8_t* bytes, std::size_t count) {
    std::u16string hex(count * 2, u'0');
    PutUpperHex(bytes, count, hex.data());
    return hex;
}

std::optional<std::vector<std::uint8_t>> UpperHexToBytes(std::u16string_view hex) {
    // An empty text passes and gives an empty vector, not nothing.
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
        // The cast matters where char is signed: a byte above 0x7F would otherwise be a negative
        // index.
        return index < text.size() ? kDigitValues[static_cast<unsigned char>(text[index])] : -1;
    };
    for (std::size_t i = 0; i < count; ++i) out[i] = LenientByte(digitAt(2 * i), digitAt(2 * i + 1));
}

bool DecodeLenientHex(std::u16string_view text, std::uint8_t* out, std::size_t count) {
    // Characters from 2 * count on are never looked at, so one beyond ASCII there does not cause
    // false.
    for (std::size_t i = 0; i < count; ++i) {
        int digits[2];
        for (int k = 0; k < 2; ++k) {
            const std::size_t index = 2 * i + k;
            if (index >= text.size()) {
                digits[k] = -1;
            } else if (text[index] < 0x80) {
                digits[k] = kDigitValues[text[index]];
            } else {
                // Such a character may take more than one byte in an ANSI code page, which would
                // shift every digit after it, so its position here cannot be relied on.
                return false;
            }
        }
        out[i] = LenientByte(digits[0], digits[1]);
    }
    return true;
}

/*
 * Converts integers and flags to and from their stored text. Parsing strips the sign, then the
 * base prefix, then gathers digits under a limit; flags are read through the same parser.
 */
#include "storage/ValueEncoding.h"

#include "common/Utf.h"

std::optional<std::int32_t> ParseStoredInteger(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == u'$') {
        base = 16;
        text.remove_prefix(1);
    }
    // A bare "-", "0x" or "$" ends here, as does an empty text.
    if (text.empty()) return std::nullopt;

    // A negative decimal may reach 2147483648, one more than a positive one, so that the lowest
    // value can be read.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (char16_t c : text) {
        int digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        // Checking after every digit keeps the 64-bit sum from overflowing, however long the text.
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }
    // Hexadecimal gives the bits of the value; decimal its magnitude.
    const std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps where signed would overflow: "-2147483648" keeps the bits
    // 0x80000000, and "-0xFFFFFFFF" gives 1.
    const std::uint32_t value = negative ? 0u - bits : bits;
    return static_cast<std::int32_t>(value);
}

bool ParseStoredFlag(std::u16string_view text, bool fallback) {
    const auto value = ParseStoredInteger(text);
    return value ? *value != 0 : fallback;
}

std::u16string FormatStoredInteger(std::int32_t value) {
    return AsciiToUtf16(std::to_string(value));
}

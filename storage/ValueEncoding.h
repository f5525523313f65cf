#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Integers as the configuration file stores them: decimal with an optional
// sign, or hexadecimal after "0x", "0X" or "$" (up to 32 bits, read as the
// signed value of those bits). Anything else, including an empty text or a
// decimal number outside the 32-bit range, is no integer.
std::optional<std::int32_t> ParseStoredInteger(std::u16string_view text);

// A flag reads as true for any non-zero integer, false for zero, and the
// fallback when the text is no integer.
bool ParseStoredFlag(std::u16string_view text, bool fallback);

std::u16string FormatStoredInteger(std::int32_t value);
inline std::u16string FormatStoredFlag(bool value) { return value ? u"1" : u"0"; }

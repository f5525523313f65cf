#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Uppercase hexadecimal, two digits a byte, the high half first.
std::u16string BytesToUpperHex(const std::uint8_t* bytes, std::size_t count);

// Strict reading: an even number of digits "0"-"9", "A"-"F" and nothing else.
std::optional<std::vector<std::uint8_t>> UpperHexToBytes(std::u16string_view hex);

// The lenient reading of stored encrypted values: fills out[0..count) from
// characters 2i and 2i+1 of text. Only "0"-"9" and "A"-"F" are digits;
// characters past the end count as non-digits. A pair whose first character
// is no digit gives 0, two digits h l give 16h+l, a digit h followed by a
// non-digit gives h.
void DecodeLenientHex(std::string_view text, std::uint8_t* out, std::size_t count);

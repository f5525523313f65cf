#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Uppercase hexadecimal, two digits a byte, the high half first.
std::u16string BytesToUpperHex(const std::uint8_t* bytes, std::size_t count);
// The same digits written to out[0..2 * count), without a string of their own.
void PutUpperHex(const std::uint8_t* bytes, std::size_t count, char16_t* out);

// Strict reading: an even number of digits "0"-"9", "A"-"F" and nothing else.
std::optional<std::vector<std::uint8_t>> UpperHexToBytes(std::u16string_view hex);

// The lenient reading of stored encrypted values: fills out[0..count) from
// characters 2i and 2i+1 of text. Only "0"-"9" and "A"-"F" are digits;
// characters past the end count as non-digits. A pair whose first character
// is no digit gives 0, two digits h l give 16h+l, a digit h followed by a
// non-digit gives h.
void DecodeLenientHex(std::string_view text, std::uint8_t* out, std::size_t count);

// The same reading straight from a stored UTF-16 text, whose ASCII
// characters are their own ANSI bytes. False, with out unspecified, when a
// character it reads lies beyond ASCII: the text's ANSI bytes decide then.
bool DecodeLenientHex(std::u16string_view text, std::uint8_t* out, std::size_t count);

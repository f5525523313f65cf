#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Character encodings of an ini file, told apart by their byte-order mark
// the way the Windows profile functions tell them: without one, a file is in
// the system's ANSI code page.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct DetectedEncoding {
    TextEncoding encoding;
    std::size_t markSize;  // bytes of the byte-order mark to skip
};

DetectedEncoding DetectTextEncoding(const std::uint8_t* data, std::size_t size);

// The encoding of a file without a byte-order mark: UTF-8 when its bytes are
// well-formed UTF-8 and hold at least one non-ASCII character (what modern
// editors write), otherwise the ANSI code page. Pure ASCII reads the same
// either way. An ANSI text whose bytes happen to form valid UTF-8 (such as
// cp1252 "\u00C3\u00A9", the bytes C3 A9) is read as UTF-8: the rule cannot
// tell them apart, and such pairs are rare in real names.
TextEncoding EncodingWithoutMark(const std::uint8_t* data, std::size_t size);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence.
bool IsWellFormedUtf8(const std::uint8_t* data, std::size_t size);

// UTF-16 code units from little- or big-endian bytes; an odd last byte is
// dropped.
std::u16string DecodeUtf16Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian);

// Widens bytes into UTF-16 code units one for one up to the first byte that
// is not ASCII; gives how many were widened. Files of this program are ASCII
// almost everywhere (every encrypted value is), and ASCII reads the same in
// the ANSI code page and in UTF-8, so most files need no converter at all.
std::size_t WidenAsciiPrefix(const std::uint8_t* bytes, std::size_t size, char16_t* out);

// The byte-order mark a file written by this program starts with.
inline constexpr std::uint8_t kUtf16LEMark[2] = {0xFF, 0xFE};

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

// UTF-16 code units from little- or big-endian bytes; an odd last byte is
// dropped.
std::u16string DecodeUtf16Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian);

// The byte-order mark a file written by this program starts with.
inline constexpr std::uint8_t kUtf16LEMark[2] = {0xFF, 0xFE};

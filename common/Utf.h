#pragma once

#include <string>
#include <string_view>

// Conversions between UTF-8 and UTF-16. Malformed input becomes U+FFFD, as
// the platform's converters do; nothing throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// For texts known to be ASCII (literals, numbers).
std::u16string AsciiToUtf16(std::string_view ascii);

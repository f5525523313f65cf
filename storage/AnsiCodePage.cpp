/*
 * Converts text between UTF-16 and the ANSI code page of the system it runs on. Both directions
 * copy pure ASCII unit by unit and otherwise call Windows twice, first to measure and then to
 * convert. If measuring fails, the result is an empty string, not an exception.
 */
#include "storage/AnsiCodePage.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "common/AppError.h"

namespace {

// ASCII is the same in every ANSI code page; most stored texts are ASCII
// (all encrypted values are), so they skip the converter.
template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
    // Where char is signed, a byte such as 0xE9 is negative and turns into a huge unsigned value,
    // so it still counts as non-ASCII.
    return std::all_of(text.begin(), text.end(), [](Char c) { return static_cast<unsigned>(c) < 0x80; });
}

// The Windows converters take int lengths and read -1 as "null-terminated", so a size must not
// wrap.
int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw AppError(u"The text is too long to convert.");
    return static_cast<int>(size);
}

}  // namespace

std::string ToAnsi(std::u16string_view text) {
    // Empty text also leaves here; the converters reject a length of 0.
    if (IsAscii(text)) return std::string(text.begin(), text.end());
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = CheckedLength(text.size());
    const int needed = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
    if (needed > 0) ::WideCharToMultiByte(CP_ACP, 0, wide, length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

std::u16string FromAnsi(std::string_view bytes) {
    if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    const int length = CheckedLength(bytes.size());
    const int needed = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(std::max(needed, 0)), u'\0');
    if (needed > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), needed);
    }
    return text;
}

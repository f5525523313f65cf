#pragma once

// The extended clipboard: cut-text messages whose length is negative carry a
// 32-bit flags word instead of Latin-1 text. The flags name formats (only
// text, UTF-8, is used here) and one action: caps (what each side supports,
// with a size limit per format), request (send me your data), peek (tell me
// what you have), notify (I have this now) or provide (the data, zlib
// compressed: per format a length and the bytes; text with CR LF line ends
// and a closing NUL). Each message's compressed data is a stream of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rfb {

namespace clipboard {
inline constexpr std::uint32_t kText = 1u << 0;
inline constexpr std::uint32_t kFormatMask = 0xFFFFu;
inline constexpr std::uint32_t kCaps = 1u << 24;
inline constexpr std::uint32_t kRequest = 1u << 25;
inline constexpr std::uint32_t kPeek = 1u << 26;
inline constexpr std::uint32_t kNotify = 1u << 27;
inline constexpr std::uint32_t kProvide = 1u << 28;
}  // namespace clipboard

// What the viewer offers: text up to `maxText` bytes, and every action.
void AppendClipboardCaps(std::vector<std::uint8_t>& out, std::uint32_t maxText);
// A request, peek or notify: `flags` is the action and the formats.
void AppendClipboardFlags(std::vector<std::uint8_t>& out, std::uint32_t flags);
// Provides `utf8` (LF line ends) as text.
void AppendClipboardProvide(std::vector<std::uint8_t>& out, std::string_view utf8);

// The text of a provide message's data (after its flags), with LF line ends
// and without the closing NUL; nothing when the message carries no text.
// Throws RfbError when the data is corrupt or its text longer than
// `maxText` bytes.
std::optional<std::string> ReadClipboardText(std::uint32_t flags, const std::uint8_t* data, std::size_t size,
                                             std::size_t maxText);

// UTF-8 text as Latin-1 for the classic cut text: characters beyond Latin-1
// (and malformed bytes) become '?'.
std::string Latin1FromUtf8(std::string_view utf8);

// The server's size limit for text in its caps message (after the flags),
// or nothing when it offers no text.
std::optional<std::uint32_t> ReadClipboardTextLimit(std::uint32_t flags, const std::uint8_t* data, std::size_t size);

}  // namespace rfb

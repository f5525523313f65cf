#pragma once

// Clipboard text between Windows (UTF-16, CR LF line ends) and RFB's cut
// text (Latin-1, LF line ends) or the extended clipboard's text (UTF-8, LF
// line ends as the session takes and gives it). Portable.

#include <string>
#include <string_view>

namespace viewer {

// CR LF and lone CR become LF; characters outside Latin-1 become '?'
// (a surrogate pair is one character, so one '?'); NUL ends the text.
std::string ToRfbCutText(std::u16string_view text);

// LF (and CR LF) become CR LF; each byte is its Latin-1 character; NUL
// ends the text.
std::u16string FromRfbCutText(std::string_view latin1);

// CR LF and lone CR become LF; NUL ends the text; an unpaired surrogate
// becomes U+FFFD.
std::string ToClipboardUtf8(std::u16string_view text);

// LF (and CR LF) become CR LF; malformed UTF-8 becomes U+FFFD; NUL ends the
// text.
std::u16string FromClipboardUtf8(std::string_view utf8);

}  // namespace viewer

/*
 * Converts clipboard text between Windows' form and the two forms sent over RFB, in one pass over
 * the characters for each direction. Both outgoing functions reduce line ends to LF, and both
 * incoming ones expand LF to CR LF. The functions keep no state and end the text at the first NUL.
 */
#include "vncviewer/ClipboardText.h"

#include "common/Utf.h"

namespace viewer {

std::string ToRfbCutText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\0') break;
        if (c == u'\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair is consumed whole; a surrogate without its partner falls to the next branch
            // and also gives one '?'.
            out += '?';
            ++i;
        } else if (c > 0xFF) {
            out += '?';
        } else {
            out += static_cast<char>(static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::u16string FromRfbCutText(std::string_view latin1) {
    std::u16string out;
    // Room for one added CR in 16 characters, 1700 for 1600 bytes; text with more lines simply
    // makes the string grow.
    out.reserve(latin1.size() + latin1.size() / 16);
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const auto byte = static_cast<unsigned char>(latin1[i]);
        if (byte == 0) break;
        if (byte == '\r' && i + 1 < latin1.size() && latin1[i + 1] == '\n') continue;  // the LF adds it
        if (byte == '\n') {
            out += u"\r\n";
        } else {
            out += static_cast<char16_t>(byte);
        }
    }
    return out;
}

std::string ToClipboardUtf8(std::u16string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            lines += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            lines += text[i];
        }
    }
    return Utf16ToUtf8(lines);
}

std::u16string FromClipboardUtf8(std::string_view utf8) {
    const std::u16string text = Utf8ToUtf16(utf8.substr(0, utf8.find('\0')));
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR passes through unchanged.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF adds it
        if (text[i] == u'\n') {
            out += u"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace viewer

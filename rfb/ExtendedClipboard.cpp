/*
 * Writes and reads extended clipboard messages and converts text for the classic Latin-1 form. The
 * Append functions all go through AppendExtended, which frames flags and payload as one
 * ClientCutText at the end of the caller's buffer. The Read functions take the bytes behind the
 * flags word, either compressed text or the size in a caps message. Nothing is kept between calls,
 * since each compressed payload has its own zlib stream.
 */
#include "rfb/ExtendedClipboard.h"

#include <zlib.h>

#include <algorithm>

#include "rfb/ByteReader.h"
#include "rfb/RfbError.h"
#include "rfb/ZlibStream.h"

namespace rfb {
namespace {

// Writes the most significant byte first, the byte order of RFB.
void U32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A ClientCutText whose length is minus the size of its payload.
void AppendExtended(std::vector<std::uint8_t>& out, std::uint32_t flags, const std::uint8_t* rest, std::size_t size) {
    // The message type of ClientCutText, followed by three bytes of padding.
    out.push_back(6);
    for (int i = 0; i < 3; ++i) out.push_back(0);
    // The length also covers the four bytes of flags. A caps message with one size word has 4 + 4
    // bytes, so -8 goes out, as FFFFFFF8.
    U32(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(4 + size)));
    U32(out, flags);
    for (std::size_t i = 0; i < size; ++i) out.push_back(rest[i]);
}

// Puts a CR before every LF without looking for one already there, so the input must have plain LF
// line ends.
std::string WithCrLf(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// Drops the CR of a CR LF pair and turns a lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc".
std::string WithLf(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i] == '\r' ? '\n' : text[i];
    }
    return result;
}

}  // namespace

// Caps carry one size word per format, and text is the only format flagged here, so a single word
// follows.
void AppendClipboardCaps(std::vector<std::uint8_t>& out, std::uint32_t maxText) {
    std::vector<std::uint8_t> sizes;
    U32(sizes, maxText);
    AppendExtended(out,
                   clipboard::kCaps | clipboard::kRequest | clipboard::kPeek | clipboard::kNotify | clipboard::kProvide |
                       clipboard::kText,
                   sizes.data(), sizes.size());
}

void AppendClipboardFlags(std::vector<std::uint8_t>& out, std::uint32_t flags) {
    AppendExtended(out, flags, nullptr, 0);
}

void AppendClipboardProvide(std::vector<std::uint8_t>& out, std::string_view utf8) {
    // A NUL ends the text on the wire, so anything from the first one on is left out. Without a
    // NUL, find gives npos and substr takes the whole text.
    const std::string text = WithCrLf(utf8.substr(0, utf8.find('\0')));
    // The length word, the text, its NUL.
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    // Filled with zeros, so the last byte is already the closing NUL. For "a\nb" the text grows to
    // 4 bytes, the length word says 5 and the buffer holds 9.
    std::vector<std::uint8_t> plain(4 + text.size() + 1, 0);
    for (int i = 0; i < 4; ++i) plain[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::copy(text.begin(), text.end(), plain.begin() + 4);
    // Flushed, not finished: LibVNCServer takes the end of the stream
    // inside the text for an error, and TigerVNC sends it the same way.
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
    // deflateBound reckons with a finished stream; the spare bytes make room for the marker that a
    // sync flush adds, so that one deflate call can take all the input.
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 16);
    stream.next_in = plain.data();
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    const std::size_t packedSize = packed.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_OK || stream.avail_in != 0) throw std::bad_alloc();  // only for want of memory
    packed.resize(packedSize);
    AppendExtended(out, clipboard::kProvide | clipboard::kText, packed.data(), packed.size());
}

std::optional<std::string> ReadClipboardText(std::uint32_t flags, const std::uint8_t* data, std::size_t size,
                                             std::size_t maxText) {
    if (!(flags & clipboard::kText)) return std::nullopt;
    ZlibStream stream;
    std::vector<std::uint8_t> plain;
    try {
        // Only text was asked for: its length word, the text, its NUL.
        stream.Inflate(data, size, plain, maxText + 5);
    } catch (const RfbError&) {
        ThrowProtocolError("The server's clipboard data is corrupt or longer than this viewer accepts.");
    }
    ByteReader in(plain.data(), plain.size());
    try {
        const std::uint32_t length = in.U32();
        // The sent length counts the closing NUL, hence the one byte on top of maxText.
        if (length > maxText + 1) ThrowProtocolError("The server's clipboard text is longer than it said it would send.");
        const std::uint8_t* bytes = in.Bytes(length);
        std::string_view text(reinterpret_cast<const char*>(bytes), length);
        // Cutting at the first NUL removes the closing one; text that lacks it is taken whole.
        // WithLf returns a string of its own, so nothing points into `plain` after the return.
        return WithLf(text.substr(0, text.find('\0')));
    } catch (const NeedMoreData&) {
        // The message is already here in full, so running short means broken data and must not
        // reach the caller as a request to wait for more.
        ThrowProtocolError("The server's clipboard data ends before its text.");
    }
}

std::string Latin1FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The sequence's length from its lead byte; a stray byte counts as one.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Counts the bytes that really belong to the sequence, the lead included, and stops at the
        // first that is no continuation. A broken E2 82 41 thus becomes one '?' and the 41 is
        // still read as 'A'.
        std::size_t continuation = 1;
        while (continuation < length && i + continuation < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + continuation]) & 0xC0) == 0x80) {
            ++continuation;
        }
        const bool whole = length > 1 && continuation == length;
        // Latin-1's upper half is U+0080..U+00FF: lead bytes C2 and C3.
        if (whole && length == 2 && (lead == 0xC2 || lead == 0xC3)) {
            // Joins the lead's low two bits with the six of the second byte: C3 A9 gives C0 | 29,
            // which is E9.
            out += static_cast<char>(((lead & 0x03u) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu));
        } else {
            out += '?';
        }
        // At least 1 in either case, so the loop moves on even at a stray byte.
        i += whole ? length : continuation;
    }
    return out;
}

std::optional<std::uint32_t> ReadClipboardTextLimit(std::uint32_t flags, const std::uint8_t* data, std::size_t size) {
    if (!(flags & clipboard::kText) || size < 4) return std::nullopt;
    // Sizes follow the order of the format bits, and text is the lowest bit, so its limit is the
    // first word.
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) | data[3];
}

}  // namespace rfb

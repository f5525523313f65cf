/*
 * Tells the encoding of raw bytes and turns them into UTF-16, keeping no state between calls. The
 * byte-order mark is looked at by one function; when there is none, another judges the content.
 * ASCII is widened directly, and the count returned tells where a real converter has to take over.
 */
#include "storage/TextFileCodec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

DetectedEncoding DetectTextEncoding(const std::uint8_t* data, std::size_t size) {
    // Each size test comes before the bytes it guards, so a file shorter than a mark falls through
    // to Ansi with nothing to skip.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return {TextEncoding::Utf8, 3};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return {TextEncoding::Utf16LE, 2};
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return {TextEncoding::Utf16BE, 2};
    return {TextEncoding::Ansi, 0};
}

std::u16string DecodeUtf16Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t first = data[2 * i];
        const std::uint8_t second = data[2 * i + 1];
        // The bytes 41 00 give 0x0041 as little-endian and 0x4100 as big-endian. Surrogates are
        // copied unchecked.
        text[i] = bigEndian ? static_cast<char16_t>((first << 8) | second)
                            : static_cast<char16_t>((second << 8) | first);
    }
    return text;
}

bool IsWellFormedUtf8(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint8_t low = 0x80;  // the allowed range of the second byte
        std::uint8_t high = 0xBF;
        // C0 and C1 could only start overlong forms and 80 to BF only continue a character, so
        // they end in the final else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Must precede the reads below: E2 82 at the end leaves 2 bytes where extra is 2, one
        // short of the whole character.
        if (size - i <= extra) return false;
        if (data[i + 1] < low || data[i + 1] > high) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

TextEncoding EncodingWithoutMark(const std::uint8_t* data, std::size_t size) {
    bool nonAscii = false;
    // Stops at the first non-ASCII byte, so the validation is skipped for pure ASCII and empty
    // input.
    for (std::size_t i = 0; i < size && !nonAscii; ++i) nonAscii = data[i] >= 0x80;
    return nonAscii && IsWellFormedUtf8(data, size) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

std::size_t WidenAsciiPrefix(const std::uint8_t* bytes, std::size_t size, char16_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte's top bit marks it as not ASCII.
    const __m128i zero = _mm_setzero_si128();
    // A block holding a non-ASCII byte is left to the loop below, which widens its ASCII start:
    // with 20 bytes and the first such byte at index 18, 16 are widened here, 2 there, and 18 is
    // returned.
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) break;
        // Pairing each byte with a zero byte makes a little-endian 16-bit unit; the low eight
        // bytes go first, the high eight after them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size && bytes[i] < 0x80; ++i) out[i] = static_cast<char16_t>(bytes[i]);
    return i;
}

/*
 * Feeds literal bytes and UTF-16 text to the codec helpers and compares the results with values
 * worked out by hand. Raw bytes go first through the choice of encoding, by mark or by content,
 * then through decoding; the conversions between UTF-8 and UTF-16, the hex form and the ASCII
 * widening are checked beside it. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/Utf.h"
#include "storage/HexCodec.h"
#include "storage/TextFileCodec.h"

TEST(TextCodec, DetectsByteOrderMarks) {
    const std::uint8_t utf16le[] = {0xFF, 0xFE, 'a', 0};
    const std::uint8_t utf16be[] = {0xFE, 0xFF, 0, 'a'};
    const std::uint8_t utf8[] = {0xEF, 0xBB, 0xBF, 'a'};
    const std::uint8_t ansi[] = {'[', 'a', ']'};
    EXPECT_EQ(DetectTextEncoding(utf16le, 4).encoding, TextEncoding::Utf16LE);
    // The size counts the mark's own bytes: 2 for FF FE, 3 for EF BB BF.
    EXPECT_EQ(DetectTextEncoding(utf16le, 4).markSize, 2u);
    EXPECT_EQ(DetectTextEncoding(utf16be, 4).encoding, TextEncoding::Utf16BE);
    EXPECT_EQ(DetectTextEncoding(utf8, 4).markSize, 3u);
    EXPECT_EQ(DetectTextEncoding(ansi, 3).encoding, TextEncoding::Ansi);
    // The array has content, but a length of 0 must keep the function from looking at it.
    EXPECT_EQ(DetectTextEncoding(ansi, 0).encoding, TextEncoding::Ansi);
    // FF alone is half a mark. With length 1 the FE behind it must not count.
    EXPECT_EQ(DetectTextEncoding(utf16le, 1).encoding, TextEncoding::Ansi);

    const std::uint8_t le[] = {'h', 0, 0x2D, 0x4E, 'x'};  // the odd last byte is dropped
    // The low byte comes first: 68 00 gives h and 2D 4E gives U+4E2D. Length 5 leaves x without a
    // partner.
    EXPECT_EQ(DecodeUtf16Bytes(le, 5, false), u"h\u4E2D");
    const std::uint8_t be[] = {0, 'h', 0x4E, 0x2D};
    EXPECT_EQ(DecodeUtf16Bytes(be, 4, true), u"h\u4E2D");
}

TEST(TextCodec, Utf8Conversions) {
    EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"), u"caf\u00E9 \u4E2D \U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9 \u4E2D \U0001F600"), "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80");
    // The literals are split because a hex escape takes every hex digit after it: "\xFFb" would be
    // one escape, not a byte and a letter.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFD" u"b");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");  // overlong
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(TextCodec, StrictHexForProtectedPasswords) {
    const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(BytesToUpperHex(bytes, 3), u"00ABFF");
    EXPECT_EQ(UpperHexToBytes(u"00ABFF"), (std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}));
    // One bad character or an odd length refuses the whole text. "secret" has an even length, so
    // its characters alone must make it fail.
    EXPECT_FALSE(UpperHexToBytes(u"00abff").has_value());
    EXPECT_FALSE(UpperHexToBytes(u"ABC").has_value());
    EXPECT_FALSE(UpperHexToBytes(u"secret").has_value());
    // Empty text is a success with no bytes, which differs from the empty optional of a refusal.
    EXPECT_EQ(UpperHexToBytes(u""), std::vector<std::uint8_t>{});
}

TEST(TextCodec, AFileWithoutMarkIsUtf8OnlyWhenItsBytesAreWellFormedUtf8WithNonAscii) {
    const struct {
        const char* bytes;
        TextEncoding expected;
        const char* why;
    } cases[] = {
        {"[Office]\r\nhost=pc1", TextEncoding::Ansi, "pure ASCII reads as before"},
        {"host=Caf\xC3\xA9", TextEncoding::Utf8, "UTF-8 as a modern editor writes it"},
        {"name=\xE4\xB8\xAD \xF0\x9F\x98\x80", TextEncoding::Utf8, "three- and four-byte forms"},
        {"host=Caf\xE9", TextEncoding::Ansi, "cp1252 e-acute: a lead byte with nothing after it"},
        {"M\xFCller Stra\xDF" "e", TextEncoding::Ansi, "cp1252 u-umlaut and sharp s: no UTF-8 lead bytes"},
        {"na\xEFve", TextEncoding::Ansi, "cp1252 i-diaeresis followed by ASCII"},
        {"\xC3\x80" "A", TextEncoding::Utf8, "cp1252 \"A-tilde euro\" is valid UTF-8: read as A-grave"},
        {"\xC3\xA9", TextEncoding::Utf8, "cp1252 \"A-tilde copyright\" is valid UTF-8: where the rule stops"},
        {"\xC2\xA3", TextEncoding::Utf8, "cp1252 \"A-circumflex pound\" reads as a pound sign"},
        {"\xC3\xC2", TextEncoding::Ansi, "two lead bytes"},
        {"\xC0\xAF", TextEncoding::Ansi, "overlong slash"},
        {"\xE0\x80\xAF", TextEncoding::Ansi, "overlong three-byte form"},
        {"\xED\xA0\x80", TextEncoding::Ansi, "a UTF-16 surrogate"},
        {"\xF4\x90\x80\x80", TextEncoding::Ansi, "above U+10FFFF"},
        {"ok \xE4\xB8", TextEncoding::Ansi, "a sequence cut off at the end"},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes);
        EXPECT_EQ(EncodingWithoutMark(data, std::strlen(c.bytes)), c.expected) << c.why;
    }
}

TEST(TextCodec, WidensAsciiUpToTheFirstByteBeyondIt) {
    // Lengths around the sixteen bytes taken together, a byte beyond ASCII
    // at every place.
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string bytes;
        // With size at most 40, the last character is '0' + 39 = 'W', so the base text stays
        // within ASCII.
        for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('0' + i % 64);
        // The turn with stop equal to size places no foreign byte and checks the all-ASCII text.
        for (std::size_t stop = 0; stop <= size; ++stop) {
            std::string text = bytes;
            // The byte runs from 0x80 to 0x80 + 39 = 0xA7, beyond ASCII at each position.
            if (stop < size) text[stop] = static_cast<char>(0x80 + stop);
            std::u16string out(size, u'?');
            const std::size_t widened =
                WidenAsciiPrefix(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out.data());
            ASSERT_EQ(widened, stop) << size << " " << stop;
            EXPECT_EQ(out.substr(0, stop), std::u16string(bytes.begin(), bytes.begin() + stop)) << size;
        }
    }
}

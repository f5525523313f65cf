/*
 * Checks how texts are turned into encrypted hex values and back. Encryption pads a text with zero
 * bytes to 1024 bytes, runs Blowfish over it in ECB mode and writes 2048 upper-case hex digits.
 * Decryption decodes the digits leniently, so damaged input still yields bytes, then decrypts them
 * and ends the text at the first zero byte. The UTF-16 forms must agree with the byte forms, and
 * give no result when a character beyond ASCII is read as a digit. Both directions need a cipher
 * keyed beforehand, and the last test compares them with values made by OpenSSL.
 */
#include <gtest/gtest.h>

#include "TestData.h"
#include "storage/EncryptedValue.h"
#include "storage/HexCodec.h"

namespace {

BlowfishCipher KeyedWith(std::string_view password) {
    BlowfishCipher cipher;
    encrypted_value::KeyCipher(cipher, password);
    return cipher;
}

// Cuts each UTF-16 unit to one byte, which is exact for hex digits and other ASCII.
std::string Narrow(const std::u16string& digits) { return std::string(digits.begin(), digits.end()); }

// A Blowfish block is 8 bytes, written as 16 digits, so block 1 covers digits 16 to 31.
std::u16string Group(const std::u16string& value, std::size_t block) { return value.substr(block * 16, 16); }

}  // namespace

TEST(EncryptedValue, EmptyTextIsOneGroupRepeated128Times) {
    const std::u16string value = encrypted_value::Encrypt("", KeyedWith("secret"));
    ASSERT_EQ(value.size(), 2048u);
    // ECB encrypts equal blocks to equal results, so 1024 zero bytes give the same 16 digits 128
    // times.
    for (std::size_t block = 1; block < 128; ++block) EXPECT_EQ(Group(value, block), Group(value, 0));
    EXPECT_EQ(value.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
}

TEST(EncryptedValue, BlocksPastTheTextAreZeroBlocks) {
    const BlowfishCipher cipher = KeyedWith("secret");
    const std::u16string zeroGroup = Group(encrypted_value::Encrypt("", cipher), 0);
    for (std::size_t length : {1u, 7u, 8u, 9u, 100u, 1015u}) {
        const std::u16string value = encrypted_value::Encrypt(std::string(length, 'q'), cipher);
        // Rounds up to whole blocks: 9 bytes take 2, and 1015 bytes take 127, which leaves just
        // the last block as padding. The last text block holds at least one 'q', so it cannot
        // equal the zero group.
        const std::size_t textBlocks = (length + 7) / 8;
        EXPECT_NE(Group(value, textBlocks - 1), zeroGroup) << length;
        for (std::size_t block = textBlocks; block < 128; ++block) {
            EXPECT_EQ(Group(value, block), zeroGroup) << "length " << length << " block " << block;
        }
    }
}

TEST(EncryptedValue, RoundTrips) {
    const BlowfishCipher cipher = KeyedWith("pw");
    struct Case {
        std::string text;
        std::string expected;
    };
    // The text of 1024 bytes fills the block and leaves no room for a zero byte, so decryption
    // must also stop at the end of the block.
    const Case cases[] = {
        {"", ""},
        {"host.example:5901", "host.example:5901"},
        {std::string(1023, 'a'), std::string(1023, 'a')},
        {std::string(1024, 'b'), std::string(1024, 'b')},
        {std::string(1500, 'c'), std::string(1024, 'c')},          // only the plain block is kept
        {std::string("ab\0cd", 5), "ab"},                          // a zero byte ends the text
        {"\xE9\xFC\x80", "\xE9\xFC\x80"},                          // ANSI bytes above 127
    };
    for (const Case& c : cases) {
        const std::u16string value = encrypted_value::Encrypt(c.text, cipher);
        EXPECT_EQ(encrypted_value::Decrypt(Narrow(value), cipher), c.expected) << c.text.size();
    }
}

TEST(EncryptedValue, PasswordsSharingTheFirst56BytesOpenTheSameValues) {
    // Blowfish takes at most 56 key bytes, so whatever follows them changes nothing. The last
    // check replaces only the 56th byte, which shows that it still counts.
    const std::string common(56, 'k');
    const std::u16string value = encrypted_value::Encrypt("text", KeyedWith(common + "one"));
    EXPECT_EQ(value, encrypted_value::Encrypt("text", KeyedWith(common + "two, longer")));
    EXPECT_EQ(encrypted_value::Decrypt(Narrow(value), KeyedWith(common)), "text");
    EXPECT_NE(encrypted_value::Decrypt(Narrow(value), KeyedWith(common.substr(1) + "x")), "text");
}

TEST(EncryptedValue, LenientHexDecoding) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // The output holds two bytes, and missing digits must overwrite the 0x55 filling with 0. "Ag"
    // gives 0x0A because a valid first digit stands alone when the second is none. The last text
    // is written in pieces because "\xEF123" would be read as one long escape; its first pair
    // gives 0 and "23" gives 0x23.
    const Case cases[] = {
        {"", {0, 0}},
        {"AB", {0xAB, 0}},
        {"A", {0x0A, 0}},             // a lone last digit is the byte's value
        {"A0F", {0xA0, 0x0F}},
        {"ab", {0, 0}},               // lower-case letters are no digits
        {"Ag", {0x0A, 0}},
        {"G1", {0, 0}},               // a pair starting with a non-digit gives 0
        {"09FF", {0x09, 0xFF}},
        {"\xEF" "1" "2" "3", {0, 0x23}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(2, 0x55);
        DecodeLenientHex(c.text, out.data(), out.size());
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(EncryptedValue, LenientHexDecodingOfStoredTextsReadsAsTheirAsciiBytes) {
    // Every ASCII text decodes from its UTF-16 form as from its bytes; a
    // character beyond ASCII where a digit is read leaves it to the bytes.
    struct Case {
        std::u16string text;
        bool decoded;
    };
    const Case cases[] = {
        {u"", true},           {u"AB", true},       {u"A", true},
        {u"A0F", true},        {u"ab", true},       {u"Ag", true},
        {u"G1", true},         {u"09FF", true},     {u"\x7F" u"123", true},
        {u"12\u00C9F", false}, {u"1\uFF21", false}, {u"0123\u00C9", true},  // the last is never read
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(2, 0x55);
        EXPECT_EQ(DecodeLenientHex(std::u16string_view(c.text), out.data(), out.size()), c.decoded) << Narrow(c.text);
        if (!c.decoded) continue;
        // The two buffers start with different fillings, so they can only be equal if both calls
        // wrote every byte.
        std::vector<std::uint8_t> fromBytes(2, 0xAA);
        DecodeLenientHex(std::string_view(Narrow(c.text)), fromBytes.data(), fromBytes.size());
        EXPECT_EQ(out, fromBytes) << Narrow(c.text);
    }
}

TEST(EncryptedValue, StoredTextsDecryptAsTheirAnsiBytes) {
    const BlowfishCipher cipher = KeyedWith("secret");
    // The text has 29 bytes and takes 4 blocks, or 64 digits, the last of them holding the zero
    // byte that ends it. A character at digit 2000 is therefore past everything that is read,
    // while one at digit 5 is not.
    const std::u16string value = encrypted_value::Encrypt("a text of more than one block", cipher);
    const std::u16string damaged[] = {value, value.substr(0, 2047), value.substr(0, 20), u"zz" + value.substr(2),
                                      u"", value.substr(0, 16) + u"q" + value.substr(17)};
    for (const std::u16string& stored : damaged) {
        EXPECT_EQ(encrypted_value::Decrypt(std::u16string_view(stored), cipher),
                  encrypted_value::Decrypt(std::string_view(Narrow(stored)), cipher))
            << stored.size();
    }
    EXPECT_EQ(encrypted_value::Decrypt(std::u16string_view(value), cipher), "a text of more than one block");
    // Beyond ASCII in a block that is read: the ANSI bytes decide.
    EXPECT_FALSE(
        encrypted_value::Decrypt(std::u16string_view(value.substr(0, 5) + u"\u00C9" + value.substr(6)), cipher).has_value());
    // Past the block that ends the text nothing is read.
    EXPECT_EQ(encrypted_value::Decrypt(std::u16string_view(value.substr(0, 2000) + u"\u00C9"), cipher),
              "a text of more than one block");
}

TEST(EncryptedValue, DamagedValuesDecryptByTheDecodingRules) {
    const BlowfishCipher cipher = KeyedWith("secret");
    const std::string value = Narrow(encrypted_value::Encrypt("short text", cipher));

    // Cut to 2047 digits (as a 2047-character reader returns it): only the
    // last block changes, which a short text never reaches.
    EXPECT_EQ(encrypted_value::Decrypt(value.substr(0, 2047), cipher), "short text");

    // Any damage gives the decryption of the bytes the rules decode.
    for (const std::string& damaged : {value.substr(0, 100), std::string("zz") + value.substr(2), std::string()}) {
        // The expected text is built from the decoder and the cipher directly, since decrypted
        // damage has no readable form to write down. Without a zero byte, find returns npos and
        // substr keeps all 1024 bytes.
        std::vector<std::uint8_t> bytes(1024);
        DecodeLenientHex(damaged, bytes.data(), bytes.size());
        cipher.Decrypt(bytes.data(), bytes.data(), 1024, BlowfishCipher::ECB);
        std::string expected(bytes.begin(), bytes.end());
        expected = expected.substr(0, expected.find('\0'));
        EXPECT_EQ(encrypted_value::Decrypt(damaged, cipher), expected);
    }
}

// Values made by OpenSSL's Blowfish: our cipher must match an independent one
// in both directions.
TEST(EncryptedValue, MatchesAnIndependentImplementation) {
    int cases = 0;
    for (const auto& row : FixtureLines("openssl_encrypted_values.txt")) {
        // A row holds the password in hex, the text in hex or "-" for an empty one, and the
        // expected digits.
        ASSERT_EQ(row.size(), 3u);
        const auto passwordBytes = HexBytes(row[0]);
        const auto textBytes = row[1] == "-" ? std::vector<std::uint8_t>{} : HexBytes(row[1]);
        const std::string password(passwordBytes.begin(), passwordBytes.end());
        const std::string text(textBytes.begin(), textBytes.end());
        const BlowfishCipher cipher = KeyedWith(password);

        EXPECT_EQ(Narrow(encrypted_value::Encrypt(text, cipher)), row[2]) << row[0];
        EXPECT_EQ(encrypted_value::Decrypt(row[2], cipher), text.substr(0, 1024)) << row[0];
        ++cases;
    }
    // A loop over no rows would pass without checking anything.
    EXPECT_GE(cases, 5);
}

/*
 * Checks how stored text becomes a 32-bit integer or a flag, and how both are written back.
 * Integers come as an optional, so a refused text stays distinct from a stored 0. Flags build on
 * the same number forms and fall back to the caller's default.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/Utf.h"
#include "storage/ValueEncoding.h"

TEST(ValueEncoding, IntegersDecimalAndHexadecimal) {
    const std::pair<const char16_t*, std::optional<std::int32_t>> cases[] = {
        {u"0", 0},
        {u"2", 2},
        {u"-5", -5},
        {u"+7", 7},
        {u"0x3", 3},
        {u"0X1f", 31},
        {u"$10", 16},
        {u"$ff", 255},
        {u"$FFFFFFFF", -1},        // hexadecimal gives the bits
        {u"-0x10", -16},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"0x100000000", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"0x", std::nullopt},
        {u"$", std::nullopt},
        {u"yes", std::nullopt},
        {u"1.5", std::nullopt},
        {u"12a", std::nullopt},
        {u"0xG", std::nullopt},
        {u"\uFF11", std::nullopt},  // a full-width digit is no digit
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseStoredInteger(text), expected) << Utf16ToUtf8(text);
    }
}

TEST(ValueEncoding, FlagsAndFormatting) {
    // The second argument is the default for text that is no number, so each is chosen opposite to
    // the expected result where a number decides. "yes" is no number and returns whichever default
    // it is given.
    EXPECT_TRUE(ParseStoredFlag(u"1", false));
    EXPECT_TRUE(ParseStoredFlag(u"2", false));
    EXPECT_TRUE(ParseStoredFlag(u"$1", false));
    EXPECT_FALSE(ParseStoredFlag(u"0", true));
    EXPECT_FALSE(ParseStoredFlag(u"yes", false));
    EXPECT_TRUE(ParseStoredFlag(u"yes", true));

    EXPECT_EQ(FormatStoredFlag(true), u"1");
    EXPECT_EQ(FormatStoredFlag(false), u"0");
    EXPECT_EQ(FormatStoredInteger(-12), u"-12");
    EXPECT_EQ(FormatStoredInteger(INT32_MIN), u"-2147483648");
    // The smallest value has no positive counterpart in 32 bits, so code that negates it first
    // would overflow on the way out or back.
    EXPECT_EQ(ParseStoredInteger(FormatStoredInteger(INT32_MIN)), INT32_MIN);
}

#include <gtest/gtest.h>

#include "common/Utf.h"
#include "reach/HostPort.h"

void PrintTo(const HostPort& value, std::ostream* out) {
    *out << '"' << Utf16ToUtf8(value.host) << "\" port " << value.port;
}

TEST(HostPort, SplitsAtTheFirstColonAndKeepsTheLow16BitsOfThePort) {
    const std::u16string longDigits(400, u'9');
    const struct {
        std::u16string text;
        HostPort expected;
    } cases[] = {
        {u"server", {u"server", 5900}},                // no colon
        {u"", {u"", 5900}},                            // an empty host field
        {u" spaced host ", {u" spaced host ", 5900}},  // nothing is trimmed
        {u"server:5901", {u"server", 5901}},
        {u"10.0.0.1:0", {u"10.0.0.1", 0}},
        {u"server:", {u"server", 0}},        // empty rest
        {u"server:vnc", {u"server", 0}},     // not a number
        {u"server:12ab", {u"server", 0}},    // digits followed by more
        {u"server: 5", {u"server", 0}},      // blanks are not part of a number
        {u"server:5 ", {u"server", 0}},
        {u"server:1.5", {u"server", 0}},
        {u"server:+5", {u"server", 5}},
        {u"server:-1", {u"server", 65535}},  // the low 16 bits of the two's complement
        {u"server:-65536", {u"server", 0}},
        {u"server:65535", {u"server", 65535}},
        {u"server:65536", {u"server", 0}},
        {u"server:70000", {u"server", 4464}},
        {u"server:2147483647", {u"server", 65535}},
        {u"server:2147483648", {u"server", 0}},  // beyond 32 bits: no number
        {u"server:" + longDigits, {u"server", 0}},
        {u"server:0x170C", {u"server", 5900}},  // hexadecimal as the file's integers
        {u"server:$170C", {u"server", 5900}},
        {u":5901", {u"", 5901}},               // a leading colon: empty host
        {u":", {u"", 0}},
        {u"::1", {u"", 0}},                    // an IPv6 literal splits at its first colon
        {u"fe80::1:5900", {u"fe80", 0}},
        {u"a:1:2", {u"a", 0}},                 // several colons: the rest is no number
        {u"\u00E9t\u00E9:5902", {u"\u00E9t\u00E9", 5902}},
        {u"server:\uFF15\uFF19", {u"server", 0}},  // full-width digits are no digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitHostPort(c.text), c.expected) << Utf16ToUtf8(c.text);
    }
}

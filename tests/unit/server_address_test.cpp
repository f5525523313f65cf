// The one reading of a server's address text: every form once, with the
// host and port it means or why it is none, and the text written back.

#include <gtest/gtest.h>

#include <variant>

#include "common/ServerAddress.h"
#include "common/Utf.h"

void PrintTo(const ServerAddress& value, std::ostream* out) {
    *out << '"' << Utf16ToUtf8(value.host) << "\" port " << value.port;
}

namespace {

using Meaning = std::variant<ServerAddress, AddressFault>;

struct AddressCase {
    std::u16string text;
    Meaning meaning;
    std::u16string written;  // ServerAddressText of the reading; empty for a fault
};

const AddressCase kCases[] = {
    {u"host", ServerAddress{u"host", 5900}, u"host"},
    {u"office.example.com", ServerAddress{u"office.example.com", 5900}, u"office.example.com"},
    {u"192.168.1.10", ServerAddress{u"192.168.1.10", 5900}, u"192.168.1.10"},
    {u"\u00E9t\u00E9:1", ServerAddress{u"\u00E9t\u00E9", 5901}, u"\u00E9t\u00E9:5901"},
    {u"  host", ServerAddress{u"  host", 5900}, u"  host"},  // taken as written
    // One colon: a display below 100, the port from 100 on.
    {u"host:0", ServerAddress{u"host", 5900}, u"host"},
    {u"host:1", ServerAddress{u"host", 5901}, u"host:5901"},
    {u"host:22", ServerAddress{u"host", 5922}, u"host:5922"},
    {u"host:99", ServerAddress{u"host", 5999}, u"host:5999"},
    {u"host:100", ServerAddress{u"host", 100}, u"host:100"},
    {u"host:5901", ServerAddress{u"host", 5901}, u"host:5901"},
    {u"host:05901", ServerAddress{u"host", 5901}, u"host:5901"},
    {u"host:65535", ServerAddress{u"host", 65535}, u"host:65535"},
    // Two colons: always the port.
    {u"host::1", ServerAddress{u"host", 1}, u"host::1"},
    {u"host::22", ServerAddress{u"host", 22}, u"host::22"},
    {u"host::5901", ServerAddress{u"host", 5901}, u"host:5901"},
    {u"host::5900", ServerAddress{u"host", 5900}, u"host"},
    {u"fe80::1", ServerAddress{u"fe80", 1}, u"fe80::1"},  // a name and a port, not an address
    // IPv6 in brackets.
    {u"[::1]", ServerAddress{u"::1", 5900}, u"[::1]"},
    {u"[::1]:2", ServerAddress{u"::1", 5902}, u"[::1]:5902"},
    {u"[2001:db8::1]:5901", ServerAddress{u"2001:db8::1", 5901}, u"[2001:db8::1]:5901"},
    {u"[fe80::1]::22", ServerAddress{u"fe80::1", 22}, u"[fe80::1]::22"},
    {u"[fe80::1%3]", ServerAddress{u"fe80::1%3", 5900}, u"[fe80::1%3]"},
    // IPv6 without brackets: a host.
    {u"::1", ServerAddress{u"::1", 5900}, u"[::1]"},
    {u"2001:db8::1", ServerAddress{u"2001:db8::1", 5900}, u"[2001:db8::1]"},
    {u"2001:db8::1:5901", ServerAddress{u"2001:db8::1:5901", 5900}, u"[2001:db8::1:5901]"},
    {u"1:2:3:4:5:6:7:8", ServerAddress{u"1:2:3:4:5:6:7:8", 5900}, u"[1:2:3:4:5:6:7:8]"},
    {u"::ffff:192.0.2.1", ServerAddress{u"::ffff:192.0.2.1", 5900}, u"[::ffff:192.0.2.1]"},
    {u"fe80::1%eth0", ServerAddress{u"fe80::1%eth0", 5900}, u"[fe80::1%eth0]"},
    // No host.
    {u"", AddressFault::NoHost, u""},
    {u"   ", AddressFault::NoHost, u""},
    {u":5901", AddressFault::NoHost, u""},
    {u"  :5901", AddressFault::NoHost, u""},
    {u"[]:5901", AddressFault::NoHost, u""},
    {u"[ ]", AddressFault::NoHost, u""},
    // A host a viewer would read as its option.
    {u"-proxy", AddressFault::OptionLike, u""},
    {u"-viewOnly:1", AddressFault::OptionLike, u""},
    {u" -x", AddressFault::OptionLike, u""},
    {u"[-x]", AddressFault::OptionLike, u""},
    // Colons that are neither a port nor an address, brackets unclosed.
    {u"a:b:c", AddressFault::Brackets, u""},
    {u"host:1:2", AddressFault::Brackets, u""},
    {u"1:2:3:4:5:6:7:8:9", AddressFault::Brackets, u""},
    {u"1::2::3", AddressFault::Brackets, u""},
    {u"12345::1:2", AddressFault::Brackets, u""},
    {u"::1.2.3", AddressFault::Brackets, u""},
    {u"[::1", AddressFault::Brackets, u""},
    {u"[::1]5901", AddressFault::Brackets, u""},
    {u"[::1]x:5901", AddressFault::Brackets, u""},
    {u"[[::1]]", AddressFault::Brackets, u""},
    {u"a]b", AddressFault::Brackets, u""},
    {u"fe80::1%3]", AddressFault::Port, u""},  // a name and no port: no zone holds "]"
    // Ports that are none.
    {u"host:", AddressFault::Port, u""},
    {u"host::", AddressFault::Port, u""},
    {u"host:abc", AddressFault::Port, u""},
    {u"host:5901x", AddressFault::Port, u""},
    {u"host:-1", AddressFault::Port, u""},
    {u"host:+5", AddressFault::Port, u""},
    {u"host: 5901", AddressFault::Port, u""},
    {u"host:5901 ", AddressFault::Port, u""},
    {u"host:0x170C", AddressFault::Port, u""},
    {u"host:65536", AddressFault::Port, u""},
    {u"host:4294967297", AddressFault::Port, u""},  // no wrap-around to 1
    {u"host:0000001", AddressFault::Port, u""},     // more than six digits
    {u"host::0", AddressFault::Port, u""},
    {u"host::65536", AddressFault::Port, u""},
    {u"host:\uFF15\uFF19", AddressFault::Port, u""},  // full-width digits are no digits
    {u"[::1]:", AddressFault::Port, u""},
    {u"[::1]::0", AddressFault::Port, u""},
};

}  // namespace

TEST(ServerAddress, EveryFormHasOneMeaningAndIsWrittenBackWithIt) {
    for (const AddressCase& c : kCases) {
        const std::string shown = Utf16ToUtf8(c.text);
        AddressFault fault = AddressFault::NoHost;
        const std::optional<ServerAddress> read = ReadServerAddress(c.text, &fault);
        if (const auto* expected = std::get_if<ServerAddress>(&c.meaning)) {
            ASSERT_TRUE(read.has_value()) << shown << " fault " << static_cast<int>(fault);
            EXPECT_EQ(*read, *expected) << shown;
            const std::u16string written = ServerAddressText(*read);
            EXPECT_EQ(written, c.written) << shown;
            // What is written reads back as the same server.
            EXPECT_EQ(ReadServerAddress(written), read) << shown;
            EXPECT_EQ(ReadServerAddress(ServerAddressText(*read, true)), read) << shown;
        } else {
            EXPECT_FALSE(read.has_value()) << shown;
            EXPECT_EQ(fault, std::get<AddressFault>(c.meaning)) << shown;
        }
    }
}

TEST(ServerAddress, AlwaysWritingThePortShowsPort5900) {
    EXPECT_EQ(ServerAddressText({u"host", 5900}, true), u"host:5900");
    EXPECT_EQ(ServerAddressText({u"::1", 5900}, true), u"[::1]:5900");
    EXPECT_EQ(ServerAddressText({u"host", 22}, true), u"host::22");
}

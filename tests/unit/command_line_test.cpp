// The program's command line: a session name, --import <file>, vnc:// links
// (RFC 7869), and the hostile forms that are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "common/ServerAddress.h"

namespace {

struct ArgumentsCase {
    std::vector<std::u16string> arguments;
    LaunchKind kind;
    std::u16string text;
};

struct LinkCase {
    std::u16string link;
    std::u16string host;
    std::uint16_t port;
    bool ignoredParts;
    std::u16string server;
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(CommandLine, ReadsANameAnImportAndNothing) {
    const std::vector<ArgumentsCase> cases = {
        {{}, LaunchKind::Nothing, u""},
        {{u"Clock"}, LaunchKind::OpenSession, u"Clock"},
        {{u"Office PC"}, LaunchKind::OpenSession, u"Office PC"},  // one word, as the quotes made it
        {{u"Anna's PC"}, LaunchKind::OpenSession, u"Anna's PC"},
        {{u"Büro-Rechner"}, LaunchKind::OpenSession, u"Büro-Rechner"},
        {{u"--import", u"C:\\Users\\a\\old.ini"}, LaunchKind::Import, u"C:\\Users\\a\\old.ini"},
        {{u"--import"}, LaunchKind::Refused, u"--import"},
        {{u"Office", u"PC"}, LaunchKind::Refused, u"Office"},
        {{u""}, LaunchKind::Refused, u""},
        {{u"Say \"hi\""}, LaunchKind::Refused, u"Say \"hi\""},
        {{u"line\nbreak"}, LaunchKind::Refused, u"line\nbreak"},
        {{u"vnc://host"}, LaunchKind::OpenLink, u"vnc://host"},
        {{u"VNC://Host:5901"}, LaunchKind::OpenLink, u"VNC://Host:5901"},
    };
    for (const ArgumentsCase& c : cases) {
        const LaunchRequest request = ParseLaunchArguments(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : Narrow(c.arguments[0]);
        EXPECT_EQ(request.kind, c.kind) << shown;
        EXPECT_EQ(request.text, c.text) << shown;
        EXPECT_EQ(request.refusal.empty(), c.kind != LaunchKind::Refused) << shown;
    }
}

TEST(CommandLine, ANameOfTenThousandCharactersIsRefusedAndOneAtTheLimitIsTaken) {
    EXPECT_EQ(ParseLaunchArguments({std::u16string(10000, u'a')}).kind, LaunchKind::Refused);
    EXPECT_EQ(ParseLaunchArguments({std::u16string(kLongestLaunchText + 1, u'a')}).kind, LaunchKind::Refused);
    EXPECT_EQ(ParseLaunchArguments({std::u16string(kLongestLaunchText, u'a')}).kind, LaunchKind::OpenSession);
    const LaunchRequest link = ParseLaunchArguments({u"vnc://" + std::u16string(10000, u'a')});
    EXPECT_EQ(link.kind, LaunchKind::Refused);
    EXPECT_LE(link.text.size(), kLongestLaunchText);
}

TEST(CommandLine, ReadsVncLinksToAServerAndLeavesEverythingElseOut) {
    const std::vector<LinkCase> cases = {
        {u"vnc://host", u"host", 5900, false, u"host:5900"},
        {u"vnc://host/", u"host", 5900, false, u"host:5900"},
        {u"vnc://host:", u"host", 5900, false, u"host:5900"},
        {u"vnc://host.example.com:5901", u"host.example.com", 5901, false, u"host.example.com:5901"},
        {u"vnc://10.0.0.7:1", u"10.0.0.7", 1, false, u"10.0.0.7::1"},  // a port, not display 1
        {u"vnc://host:22", u"host", 22, false, u"host::22"},
        {u"vnc://host:99", u"host", 99, false, u"host::99"},
        {u"vnc://host:100", u"host", 100, false, u"host:100"},
        {u"vnc://host:65535", u"host", 65535, false, u"host:65535"},
        {u"vnc://[::1]", u"::1", 5900, false, u"[::1]:5900"},
        {u"vnc://[2001:db8::7]:5902", u"2001:db8::7", 5902, false, u"[2001:db8::7]:5902"},
        {u"vnc://[::ffff:192.0.2.1]:5900", u"::ffff:192.0.2.1", 5900, false, u"[::ffff:192.0.2.1]:5900"},
        {u"vnc://h%6Fst:5900", u"host", 5900, false, u"host:5900"},
        // A user, a password, a path, parameters: left out, and said so.
        {u"vnc://anna:secret@host:5901", u"host", 5901, true, u"host:5901"},
        {u"vnc://host/desktop", u"host", 5900, true, u"host:5900"},
        {u"vnc://host:5901?VncPassword=secret&ViewOnly=true", u"host", 5901, true, u"host:5901"},
        {u"vnc://host#part", u"host", 5900, true, u"host:5900"},
        {u"vnc://user%C3%A9@host", u"host", 5900, true, u"host:5900"},
    };
    for (const LinkCase& c : cases) {
        const LaunchRequest request = ParseVncLink(c.link);
        ASSERT_EQ(request.kind, LaunchKind::OpenLink) << Narrow(c.link) << ": " << Narrow(request.refusal);
        EXPECT_EQ(request.link.host, c.host) << Narrow(c.link);
        EXPECT_EQ(request.link.port, c.port) << Narrow(c.link);
        EXPECT_EQ(request.link.ignoredParts, c.ignoredParts) << Narrow(c.link);
        EXPECT_EQ(request.link.Server(), c.server) << Narrow(c.link);
        // The host text means the link's own host and port wherever it is read.
        EXPECT_EQ(ReadServerAddress(request.link.Server()), (ServerAddress{c.host, c.port})) << Narrow(c.link);
    }
}

TEST(CommandLine, RefusesHostileAndBrokenLinks) {
    const std::vector<std::u16string> refused = {
        u"vnc:host",                          // no authority
        u"vnc://",                            // no server
        u"vnc://:5900",                       // a port and no host
        u"vnc://host\" -dsmplugin evil.dsm",  // a quote to break out of a command line
        u"vnc://host' -x",
        u"vnc://host%20-dsmplugin%20x",       // escapes that decode to blanks
        u"vnc://host%0d%0aevil",              // ... and to control characters
        u"vnc://user%00@host",                // even in a part that is left out
        u"vnc://host?x=%7F",
        u"vnc://host%2",                      // a broken escape
        u"vnc://host%zz",
        u"vnc://-host",                       // not a host name
        u"vnc://host-.lan",
        u"vnc://ho_st",
        u"vnc://ho st",
        u"vnc://host;calc",
        u"vnc://host:0",                      // not a TCP port
        u"vnc://host:65536",
        u"vnc://host:59o0",
        u"vnc://host:+5900",
        u"vnc://host:000005900",
        u"vnc://[::1",                        // a broken IPv6 address
        u"vnc://[::1]x",
        u"vnc://[fe80::1%25eth0]",            // zones are no part of a server's address
        u"vnc://[1:2:3:4:5:6:7:8:9]",
        u"vnc://[12345::1]",
        u"vnc://[host]",
        u"vnc://" + std::u16string(300, u'a'),  // a host name longer than 253
        u"vnc://" + std::u16string(64, u'a') + u".lan",  // a label longer than 63
    };
    for (const std::u16string& link : refused) {
        const LaunchRequest request = ParseVncLink(link);
        EXPECT_EQ(request.kind, LaunchKind::Refused) << Narrow(link);
        EXPECT_FALSE(request.refusal.empty()) << Narrow(link);
        EXPECT_TRUE(request.link.host.empty()) << Narrow(link);
    }
}

TEST(CommandLine, TakesAHandOverOnlyWhenItIsWholeTerminatedTextOfOurs) {
    const std::u16string clock = u"Clock";
    const std::u16string terminated(clock.c_str(), clock.size() + 1);
    const std::size_t bytes = terminated.size() * sizeof(char16_t);
    EXPECT_EQ(ReadHandOver(kHandOverData, terminated.data(), bytes), (HandOver{HandOverKind::NameOrLink, clock}));

    const std::u16string longest = std::u16string(kLongestLaunchText, u'n') + u'\0';
    EXPECT_EQ(ReadHandOver(kHandOverData, longest.data(), longest.size() * 2)->text.size(), kLongestLaunchText);

    const std::u16string tooLong = std::u16string(kLongestLaunchText + 1, u'n') + u'\0';
    const std::u16string inner = std::u16string(u"Clo\0ck", 6) + u'\0';
    const std::u16string control = std::u16string(u"Clo\nck") + u'\0';
    const std::u16string empty(1, u'\0');
    struct Case {
        const char* what;
        unsigned long long dwData;
        const void* data;
        std::size_t size;
    };
    const Case refused[] = {
        {"another dwData", kHandOverData + 1, terminated.data(), bytes},
        {"a name as a file to import", kHandOverImportData, terminated.data(), bytes},
        {"no data", kHandOverData, nullptr, bytes},
        {"no terminator", kHandOverData, clock.data(), clock.size() * 2},
        {"half a unit", kHandOverData, terminated.data(), bytes - 1},
        {"empty", kHandOverData, empty.data(), 2},
        {"nothing", kHandOverData, terminated.data(), 0},
        {"too long", kHandOverData, tooLong.data(), tooLong.size() * 2},
        {"a zero inside", kHandOverData, inner.data(), inner.size() * 2},
        {"a control character", kHandOverData, control.data(), control.size() * 2},
    };
    for (const Case& c : refused) EXPECT_FALSE(ReadHandOver(c.dwData, c.data, c.size).has_value()) << c.what;
}

TEST(CommandLine, TakesAFileToImportOnlyByItsFullPath) {
    const auto handOver = [](std::u16string path) {
        path.push_back(u'\0');
        return ReadHandOver(kHandOverImportData, path.data(), path.size() * sizeof(char16_t));
    };
    const std::u16string taken[] = {
        u"C:\\users\\anna\\Sessions.vnc",
        u"z:\\tmp\\list.txt",
        u"\\\\fileserver\\team\\sessions.csv",
        u"C:\\a..b\\x.vnc",  // two dots inside a name climb nowhere
    };
    for (const std::u16string& path : taken) {
        EXPECT_EQ(handOver(path), (HandOver{HandOverKind::Import, path})) << Narrow(path);
    }
    const std::u16string refused[] = {
        u"Sessions.vnc",                // relative: the running copy's folder is not the sender's
        u"..\\Sessions.vnc",
        u"\\Sessions.vnc",               // the current drive's root
        u"C:Sessions.vnc",              // the current folder of drive C
        u"C:\\users\\..\\..\\x.vnc",      // climbing
        u"C:\\users/../x.vnc",
        u"\\\\.\\pipe\\sessions",           // devices
        u"\\\\?\\C:\\x.vnc",
        u"C:\\users\\a\tb.vnc",      // a control character
        u"",
    };
    for (const std::u16string& path : refused) EXPECT_FALSE(handOver(path).has_value()) << Narrow(path);
    // A file's path as a name to open is a name to open (the receiver looks it up).
    std::u16string path = u"C:\\x.vnc";
    path.push_back(u'\0');
    EXPECT_EQ(ReadHandOver(kHandOverData, path.data(), path.size() * 2)->kind, HandOverKind::NameOrLink);
}

TEST(CommandLine, ALinkNamesAStoredSessionsServerByHostInAnyLetterCaseAndPort) {
    const struct {
        const char16_t* link;
        const char16_t* hostText;
        bool names;
    } cases[] = {
        {u"vnc://clock.lan", u"clock.lan", true},          // both on 5900
        {u"vnc://clock.lan", u"CLOCK.lan:5900", true},
        {u"vnc://Clock.LAN:5902", u"clock.lan:5902", true},
        {u"vnc://10.0.0.7:6000", u"10.0.0.7:6000", true},
        {u"vnc://clock.lan:5902", u"clock.lan", false},     // another port
        {u"vnc://clock.lan", u"clock.lan:5901", false},
        {u"vnc://clock.lan", u"clock.lan.evil.example", false},
        {u"vnc://clock.lan", u"lock.lan", false},
        {u"vnc://clock.lan", u"", false},
        {u"vnc://user:pw@clock.lan:5902/x", u"clock.lan:5902", true},  // what the link adds is not the server
    };
    for (const auto& c : cases) {
        const LaunchRequest request = ParseVncLink(c.link);
        ASSERT_EQ(request.kind, LaunchKind::OpenLink) << Narrow(c.link);
        EXPECT_EQ(LinkNamesServer(request.link, c.hostText), c.names) << Narrow(c.link) << " / " << Narrow(c.hostText);
    }
    EXPECT_EQ(SuggestedSessionName(ParseVncLink(u"vnc://clock.lan").link), u"clock.lan:5900");
    EXPECT_EQ(SuggestedSessionName(ParseVncLink(u"vnc://clock.lan:22").link), u"clock.lan:22");
    EXPECT_EQ(SuggestedSessionName(ParseVncLink(u"vnc://[fe80::1]:5901").link), u"fe80::1 port 5901");
    EXPECT_EQ(OpenLinkQuestion(ParseVncLink(u"vnc://Clock.lan:5902").link),
              u"Open a connection to Clock.lan:5902? The link came from another program.");
}

/*
 * Feeds small import files, written out as byte strings, to the parsers and checks both what is
 * taken and what is reported as left out. The first tests cover the building blocks: decoding,
 * line splitting, passwords and addresses. The later ones mostly go through ParseImportFile, where
 * the file name helps to choose the format. Its result carries two kinds of report that must not
 * be mixed up: notes on a session name settings that session lost, while the result's own skipped
 * entries carry a line number and a reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "import/ImportParsers.h"
#include "import/ImportText.h"
#include "import/SessionAddress.h"
#include "import/VncPassword.h"

namespace {

// Looks for a part of a note, case-sensitively, so the tests fix the telling words and leave the
// rest of the wording free to change.
bool Mentions(const std::vector<std::u16string>& notes, std::u16string_view part) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::u16string& note) { return note.find(part) != std::u16string::npos; });
}

// Line and reason must match on the same entry; a right reason reported for a wrong line does not
// count. Lines are counted from 1.
bool SkipsLine(const ImportResult& result, int line, std::u16string_view part) {
    return std::any_of(result.skipped.begin(), result.skipped.end(), [&](const SkippedEntry& entry) {
        return entry.line == line && entry.reason.find(part) != std::u16string::npos;
    });
}

// Starts with the byte order mark, then writes each UTF-16 unit as two bytes in the chosen order.
// Bytes are appended one at a time, so the zero high bytes of plain ASCII text are kept and do not
// end the string.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

TEST(ImportText, DecodesEveryEncodingAFileMayCome_in) {
    const std::u16string expected = u"Caf\u00E9 \u20AC";
    // The UTF-8 mark stands in a literal of its own because C, a and f are hex digits and would
    // otherwise be read as part of the \xBF escape. The last case is not valid UTF-8, since \xE9
    // would need continuation bytes, so it has to be read as code page 1252, where \x80 is the
    // euro sign.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"UTF-8 without mark", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"UTF-16 LE", Utf16Bytes(expected, false)},
        {"UTF-16 BE", Utf16Bytes(expected, true)},
        {"code page 1252", "Caf\xE9 \x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeImportBytes(c.bytes), expected) << c.what;
    EXPECT_EQ(DecodeImportBytes(std::string("\x81\xFF", 2)), u"\u0081\u00FF");  // unassigned 1252 byte, Latin-1 y-umlaut
    EXPECT_EQ(DecodeImportBytes(""), u"");
}

TEST(ImportText, SplitsEveryKindOfLineEnd) {
    const std::vector<std::u16string_view> expected = {u"a", u"b", u"", u"c", u"d"};
    // "\r\n" is one line end but "\n\r" is two, which is where the empty line between b and c
    // comes from.
    EXPECT_EQ(SplitLines(u"a\r\nb\n\rc\rd"), (std::vector<std::u16string_view>{u"a", u"b", u"", u"c", u"d"}));
    // The line end after d closes the last line and does not open an empty sixth one. Line numbers
    // in the reports depend on such counting.
    EXPECT_EQ(SplitLines(u"a\nb\n\nc\nd\n"), expected);
    EXPECT_TRUE(SplitLines(u"").empty());
}

TEST(VncPassword, RevealsWhatOpenSslsDesMadeUnderTheFixedKey) {
    // `printf password | openssl enc -des-ecb -K e84ad660c4721ae0 -nopad` gives dbd83cfd727a1458.
    EXPECT_EQ(RevealVncPassword(u"db3fc3ef7dab6b03"), u"password");
    EXPECT_EQ(RevealVncPassword(u"DBE0526B10D2E8FC"), u"password");
    EXPECT_EQ(RevealVncPassword(u"db96e644a8a92bbf52"), u"password");  // a check byte after it
    EXPECT_EQ(ObfuscateVncPassword(u"password"), u"db3fc3ef7dab6b03");
    // The accented letter shows that a character outside ASCII survives the way there and back;
    // shorter passwords must come back without any padding.
    for (std::u16string_view password : {u"", u"a", u"s3cr\u00E9t", u"12345678"}) {
        EXPECT_EQ(RevealVncPassword(ObfuscateVncPassword(password)), std::u16string(password));
    }
    // Only the first eight characters are kept, the length of one DES block, so a longer password
    // comes back cut.
    EXPECT_EQ(RevealVncPassword(ObfuscateVncPassword(u"longer than eight")), u"longer t");
    // Two of these have the full sixteen characters but are not all hex digits, so a length check
    // alone would not refuse them. Refusal is a missing value, which callers can tell apart from
    // an empty password.
    for (std::u16string_view bad : {u"", u"dbd83cfd", u"dbd83cfd727a14zz", u"not hex at all!!"}) {
        EXPECT_FALSE(RevealVncPassword(bad).has_value()) << Utf16ToUtf8(bad);
    }
}

// Addresses are brought to one stored form, so that differently typed texts for the same server
// end up equal. After a single colon a small number is a display and counts from 5900: "server:1"
// becomes port 5901. After a double colon the number is the port itself, which is why "server::22"
// keeps both colons.
TEST(SessionAddress, GivesTheTextTheViewerAndTheAliveCheckReadAlike) {
    const struct {
        std::u16string_view text;
        std::u16string_view stored;  // empty: refused
    } cases[] = {
        {u"server", u"server"},
        {u"server:1", u"server:5901"},         // a display number
        {u"server:5901", u"server:5901"},
        {u"server::5901", u"server:5901"},
        {u"server::22", u"server::22"},        // a low port stays a port
        {u"10.0.0.5:5900", u"10.0.0.5"},
        {u"[fe80::1]:2", u"[fe80::1]:5902"},
        {u"fe80::1:2", u"[fe80::1:2]"},       // a bare IPv6 address
        {u"fe80::1", u"fe80::1"},             // read as "host::port", as viewers read it
        {u" spaced ", u"spaced"},
        {u"", u""},
        {u":5900", u""},
        {u"server:0x10", u""},
        {u"server:70000", u""},
        {u"server:99999", u""},
        {u"two words", u""},
        {u"[fe80::1", u""},
        {u"show=VNC", u""},
        {u"server=[::1]:2", u""},
        {u"a/b", u""},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> address = AddressFromText(c.text);
        // A refused text has no value and turns into the empty string here, so the table needs no
        // separate column for refusals.
        EXPECT_EQ(address.value_or(u""), c.stored) << Utf16ToUtf8(c.text);
    }
    // The default port 5900 is left out of the stored text.
    EXPECT_EQ(StoredAddress(u"h", 5900), u"h");
    // With one colon, 80 would be read back as display 80, which is port 5980, so low ports are
    // written with two. 443 is too high for a display number and needs only one.
    EXPECT_EQ(StoredAddress(u"h", 80), u"h::80");
    EXPECT_EQ(StoredAddress(u"h", 443), u"h:443");
}

TEST(VncFile, ReadsTheSectionedForm) {
    const std::string file =
        "[connection]\r\nhost=office.example\r\nport=5901\r\npassword=db3fc3ef7dab6b03\r\n"
        "[options]\r\nviewonly=1\r\npreferred_encoding=16\r\ndisableclipboard=1\r\nautoscaling=1\r\n";
    const ImportResult result = ParseImportFile(u"Office.vnc", file);
    // ASSERT stops the test here when the count is wrong, so the index below cannot run past the
    // end.
    ASSERT_EQ(result.sessions.size(), 1u);
    const ImportedSession& s = result.sessions[0];
    // The file gives no name, so the session is named by its address, with the port from the
    // separate key already joined to it.
    EXPECT_EQ(s.settings.name, u"office.example:5901");
    EXPECT_EQ(s.settings.host, u"office.example:5901");
    EXPECT_EQ(s.settings.password, u"password");
    EXPECT_TRUE(s.settings.viewOnly);
    EXPECT_TRUE(s.settings.disableClipboard);
    // The file gives the encoding as a number; 16 is ZRLE in the RFB protocol.
    EXPECT_EQ(s.settings.encoder, u"Zrle");
    EXPECT_EQ(s.settings.cursorType, 2);  // the store's default where the file says nothing
    EXPECT_FALSE(s.settings.alternativeKeybaord);
    EXPECT_TRUE(Mentions(s.understood, u"password"));
    EXPECT_TRUE(Mentions(s.skipped, u"autoscaling"));
    // The unused autoscaling key is noted on the session only. The file's own list stays empty
    // because no line was rejected.
    EXPECT_TRUE(result.skipped.empty());
}

TEST(VncFile, ReadsTheFlatForm) {
    const std::string file =
        "ConnMethod=tcp\nHost=build-box::5905\nFriendlyName=Build box\nUserName=admin\nPassword=db3fc3ef7dab6b03\n"
        "PreferredEncoding=ZRLE\nViewOnly=0\nAcceptClipboard=0\nSendClipboard=0\n";
    const ImportResult result = ParseImportFile(u"build.vnc", file);
    ASSERT_EQ(result.sessions.size(), 1u);
    const SessionSettings& s = result.sessions[0].settings;
    EXPECT_EQ(s.name, u"Build box");
    // The double colon of the file is gone: 5905 cannot be taken for a display number, so the
    // stored form uses one.
    EXPECT_EQ(s.host, u"build-box:5905");
    EXPECT_EQ(s.user, u"admin");
    EXPECT_EQ(s.password, u"password");
    EXPECT_EQ(s.encoder, u"Zrle");
    EXPECT_FALSE(s.viewOnly);
    // There is a single clipboard switch for both directions. It is set here because the file
    // turns off accepting as well as sending; a file that turns off just one gets a note instead,
    // as the next test shows.
    EXPECT_TRUE(s.disableClipboard);
    // The note gives the key in lower case although the file writes ConnMethod, and the search is
    // case-sensitive.
    EXPECT_TRUE(Mentions(result.sessions[0].skipped, u"connmethod"));
}

// Separates faults that cost the session from faults that cost one setting. Without a usable host
// nothing can be imported, but a bad password, encoding or flag leaves the session in place with a
// note. An unclosed section header also yields no session, even though a valid Host line follows
// it.
TEST(VncFile, SaysWhatItCouldNotTake) {
    const struct {
        const char* what;
        std::string file;
        int sessions;
        std::u16string_view note;  // in a session's skipped notes, or a skipped line's reason
    } cases[] = {
        {"no host", "[connection]\nport=5900\n", 0, u"names no host"},
        {"bad port in host", "Host=h:abc\n", 0, u"the port is no number"},
        {"bad password", "Host=h\nPassword=xyz\n", 1, u"password"},
        {"unknown encoding", "Host=h\nPreferredEncoding=Raw\n", 1, u"encoding \"Raw\""},
        {"flag that is neither", "Host=h\nViewOnly=maybe\n", 1, u"neither on nor off"},
        {"one-way clipboard", "Host=h\nAcceptClipboard=0\nSendClipboard=1\n", 1, u"one direction"},
        {"garbage line", "Host=h\nthis is no setting\n", 1, u"not a key=value line"},
        {"open header", "[connection\nHost=h\n", 0, u"closing bracket"},
    };
    for (const auto& c : cases) {
        const ImportResult result = ParseImportFile(u"x.vnc", c.file);
        EXPECT_EQ(static_cast<int>(result.sessions.size()), c.sessions) << c.what;
        // The reason may be in either list, depending on whether a session was made, so both are
        // searched before the check.
        bool noted = std::any_of(result.skipped.begin(), result.skipped.end(),
                                 [&](const SkippedEntry& e) { return e.reason.find(c.note) != std::u16string::npos; });
        for (const ImportedSession& s : result.sessions) noted = noted || Mentions(s.skipped, c.note);
        EXPECT_TRUE(noted) << c.what;
    }
}

// A host, user or ID that a viewer would read as one of its options keeps
// its session out of the import, with the reason on the preview's list.
TEST(Import, SkipsSessionsWithValuesAViewerWouldTakeForOptions) {
    const struct {
        const char16_t* fileName;
        std::string file;
        int line;
        std::u16string_view reason;
    } cases[] = {
        {u"hosts.txt", "good.example\n-proxy\n", 2, u"\"-proxy\": starts with \"-\""},
        {u"hosts.txt", "good.example\nLab\t-viewOnly:1\n", 2, u"starts with \"-\""},
        {u"a.vnc", "[connection]\nhost=good.example\nusername=-viewOnly\n", 2, u"user \"-viewOnly\": starts with \"-\""},
        {u"a.vnc", "[connection]\nhost=ID:-1234\nproxyhost=rep.example\n", 2, u"ID \"-1234\": starts with \"-\""},
        {u"a.remmina", "[remmina]\nprotocol=VNC\nserver=good.example\nusername= -x\n", 3, u"user \"-x\""},
        {u"t.csv", "Name;Hostname;Port;Protocol;Username\nLab;good.example;;VNC;-nojpeg\n", 2, u"user \"-nojpeg\""},
        {u"t.csv", "Name;Hostname;Port;Protocol;Username\nLab;-proxy;5900;VNC;ann\n", 2, u"starts with \"-\""},
    };
    for (const auto& c : cases) {
        const ImportResult result = ParseImportFile(c.fileName, c.file);
        const std::string shown = c.file;
        for (const ImportedSession& session : result.sessions) {
            const SessionSettings& s = session.settings;
            // Whatever was imported is checked too, since the good first line of hosts.txt may
            // still give a session. Blanks are trimmed first so that a value such as " -x" cannot
            // slip past the comparison.
            for (const std::u16string* value : {&s.host, &s.repeater, &s.idNumber, &s.user}) {
                EXPECT_FALSE(TrimBlanks(*value).starts_with(u"-")) << shown;
            }
        }
        EXPECT_TRUE(SkipsLine(result, c.line, c.reason)) << shown;
    }
}

// A port key or column beside the host counts when the host names none of
// its own, an IPv6 address without brackets too.
TEST(Import, APortBesideTheHostCountsWhenTheHostNamesNone) {
    const struct {
        const char16_t* fileName;
        std::string file;
        std::u16string_view host;
    } cases[] = {
        {u"a.vnc", "[connection]\nhost=office.example\nport=22\n", u"office.example::22"},
        {u"a.vnc", "[connection]\nhost=2001:db8::1\nport=5901\n", u"[2001:db8::1]:5901"},
        {u"a.vnc", "[connection]\nhost=[2001:db8::1]\nport=5901\n", u"[2001:db8::1]:5901"},
        {u"a.vnc", "[connection]\nhost=office.example:1\nport=22\n", u"office.example:5901"},  // its own display
        {u"a.vnc", "[connection]\nhost=office.example::22\nport=5900\n", u"office.example::22"},
        {u"t.csv", "Name;Hostname;Port;Protocol\nLab;2001:db8::7;22;VNC\n", u"[2001:db8::7]::22"},
        {u"t.csv", "Name;Hostname;Port;Protocol\nLab;lab.example;5901;VNC\n", u"lab.example:5901"},
    };
    for (const auto& c : cases) {
        const ImportResult result = ParseImportFile(c.fileName, c.file);
        ASSERT_EQ(result.sessions.size(), 1u) << c.file;
        // The port follows the same stored form as a typed address: 22 gets two colons and 5901
        // one. An IPv6 address gains brackets when a port is added, since its own colons would
        // otherwise run into it. A port in the host wins over the key, so "office.example:1" stays
        // 5901 in spite of port=22.
        EXPECT_EQ(result.sessions[0].settings.host, c.host) << c.file;
    }
    // The repeater's address is joined with proxyport by the same rules, brackets included.
    const ImportResult relayed =
        ParseImportFile(u"r.vnc", "[connection]\nhost=ID:7\nproxyhost=2001:db8::9\nproxyport=5500\n");
    ASSERT_EQ(relayed.sessions.size(), 1u);
    EXPECT_EQ(relayed.sessions[0].settings.repeater, u"[2001:db8::9]:5500");
}

// The "ID:" prefix turns the host into a repeater ID. The prefix is dropped, the address comes
// from the proxy keys, and the host stays empty so that it cannot be mistaken for a direct
// connection.
TEST(VncFile, RepeaterConnectionsKeepTheirIdAndRepeater) {
    const ImportResult result =
        ParseImportFile(u"r.vnc", "[connection]\nhost=ID:123456\nproxyhost=repeater.example\nproxyport=5901\n");
    ASSERT_EQ(result.sessions.size(), 1u);
    const SessionSettings& s = result.sessions[0].settings;
    EXPECT_TRUE(s.useRepeater);
    EXPECT_EQ(s.idNumber, u"123456");
    EXPECT_EQ(s.repeater, u"repeater.example:5901");
    EXPECT_EQ(s.host, u"");
}

TEST(Remmina, ReadsAVncConnectionWithoutItsPassword) {
    const std::string file =
        "[remmina]\nname=Lab \xC3\xA9 1\nprotocol=VNC\nserver=lab.example:5902\nusername=ops\n"
        "password=c2PfxeI8LNQ1JSJcvA3ifjE=\nviewonly=1\ndisableclipboard=0\nquality=9\ncolordepth=16\n"
        "showcursor=0\ngroup=Lab\nwindow_width=640\nssh_tunnel_enabled=0\n";
    const ImportResult result = ParseImportFile(u"lab.remmina", file);
    ASSERT_EQ(result.sessions.size(), 1u);
    const ImportedSession& session = result.sessions[0];
    const SessionSettings& s = session.settings;
    EXPECT_EQ(s.name, u"Lab \u00E9 1");
    EXPECT_EQ(s.host, u"lab.example:5902");
    EXPECT_EQ(s.user, u"ops");
    // The stored password can only be read by the Remmina installation that encrypted it, so the
    // field stays empty and a note says why.
    EXPECT_EQ(s.password, u"");
    EXPECT_TRUE(s.viewOnly);
    EXPECT_FALSE(s.disableClipboard);
    // showcursor=0 gives 1, which differs from the default 2 seen in the sectioned file, so the
    // value must really come from the key.
    EXPECT_EQ(s.cursorType, 1);
    EXPECT_EQ(s.encoder, u"video");
    EXPECT_TRUE(Mentions(session.skipped, u"password: encrypted by the Remmina installation"));
    EXPECT_TRUE(Mentions(session.skipped, u"colour depth 16"));
    EXPECT_TRUE(Mentions(session.skipped, u"quality 9"));
    EXPECT_FALSE(Mentions(session.skipped, u"window_width"));  // bookkeeping of Remmina's own
}

// A session set to use an SSH tunnel is refused outright; imported without it, the viewer would
// connect directly. The flag has two spellings, and it counts before the protocol line as well as
// after it.
TEST(Remmina, OtherProtocolsAndBrokenFilesGiveNoSession) {
    const struct {
        std::string file;
        std::u16string_view reason;
    } cases[] = {
        {"[remmina]\nprotocol=RDP\nserver=h\n", u"protocol RDP: not a VNC session"},
        {"[remmina]\nprotocol=VNC\n", u"names no server"},
        {"[remmina]\nprotocol=VNC\nserver=a b\n", u"blanks"},
        {"name=x\n", u"no [remmina] section"},
        {"[remmina]\nprotocol=VNC\nserver=h\nssh_tunnel_enabled=1\n", u"SSH tunnel"},
        {"[remmina]\nssh_enabled=true\nprotocol=VNC\nserver=h\n", u"SSH tunnel"},
    };
    for (const auto& c : cases) {
        const ImportResult result = ParseImportFile(u"x.remmina", c.file);
        EXPECT_TRUE(result.sessions.empty()) << c.file;
        ASSERT_FALSE(result.skipped.empty()) << c.file;
        // The expected reason has to be on the last entry, so entries added after the refusal
        // would break this check.
        EXPECT_NE(result.skipped.back().reason.find(c.reason), std::u16string::npos) << c.file;
    }
}

TEST(Csv, TakesTheVncRowsAndSaysWhyOthersAreSkipped) {
    const std::string file =
        "Name;Hostname;Port;Protocol;Username;Password;Description;Panel\n"
        "Office;office.example;5901;VNC;alice;pa;ss;;Main\n"  // an unquoted ; splits the password
        "\"Lab; east\";lab.example;;vnc;\"bob \"\"b\"\"\";\"p;w\";\"two\nlines\";Main\n"
        "Win;win.example;3389;RDP;;;;Main\n"
        ";nohost.example;5900;VNC\n"
        "Empty host;;5900;VNC;;;;\n"
        "Bad port;h.example;59x0;VNC;;;;\n"
        "Short\n"
        "\n"
        "Open;\"never closed;5900;VNC\n";
    const ImportResult result = ParseImportFile(u"sessions.csv", file);
    ASSERT_EQ(result.sessions.size(), 3u);
    EXPECT_EQ(result.sessions[0].settings.name, u"Office");
    EXPECT_EQ(result.sessions[0].settings.host, u"office.example:5901");
    EXPECT_EQ(result.sessions[0].settings.user, u"alice");
    EXPECT_EQ(result.sessions[0].settings.password, u"pa");
    EXPECT_EQ(result.sessions[1].settings.name, u"Lab; east");
    // An empty port field means the default, so no port is added to the host.
    EXPECT_EQ(result.sessions[1].settings.host, u"lab.example");
    EXPECT_EQ(result.sessions[1].settings.user, u"bob \"b\"");
    EXPECT_EQ(result.sessions[1].settings.password, u"p;w");
    EXPECT_TRUE(Mentions(result.sessions[1].skipped, u"description"));
    EXPECT_EQ(result.sessions[2].settings.name, u"nohost.example");  // no name: named by its address
    // An unknown column is reported once, on the header's line.
    EXPECT_TRUE(SkipsLine(result, 1, u"Panel"));
    EXPECT_TRUE(SkipsLine(result, 5, u"protocol RDP"));
    EXPECT_TRUE(SkipsLine(result, 7, u"no host name"));
    EXPECT_TRUE(SkipsLine(result, 8, u"no port number"));
    EXPECT_TRUE(SkipsLine(result, 9, u"ends before its Hostname"));
    EXPECT_TRUE(SkipsLine(result, 11, u"not closed"));
}

TEST(Csv, AFileWithoutAHostnameColumnGivesNothing) {
    const ImportResult result = ParseImportFile(u"x.csv", "Name;Address\nA;b\n");
    EXPECT_TRUE(result.sessions.empty());
    // Without the column there is one entry for the header rather than one for each row below it.
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].line, 1);
}

TEST(Csv, TenThousandRowsParse) {
    std::string file = "Name;Hostname;Port;Protocol;Username;Password;Description\r\n";
    for (int i = 0; i < 10000; ++i) {
        file += "Host " + std::to_string(i) + ";10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
                ";5900;VNC;user;secret;row " + std::to_string(i) + "\r\n";
    }
    const ImportResult result = ParseImportFile(u"big.csv", file);
    ASSERT_EQ(result.sessions.size(), 10000u);
    EXPECT_EQ(result.sessions[9999].settings.name, u"Host 9999");
    // 9999 / 250 is 39 and 9999 % 250 is 249, which gives the last two parts of the address.
    EXPECT_EQ(result.sessions[9999].settings.host, u"10.1.39.249");
    EXPECT_EQ(result.sessions[9999].line, 10001);
}

// A file of separators is no table: its fields are not all kept, and what
// is left out is said.
TEST(Csv, RowsAndTablesOfTooManyFieldsAreCutAndSaid) {
    // The row far over the limit is dropped whole, not imported from its first fields, and reading
    // goes on with the next line.
    std::string wideRow = "Name;Hostname\nWide;wide.example" + std::string(5'000'000, ';') + "\nNext;next.example\n";
    ImportResult result = ParseImportFile(u"wide.csv", wideRow);
    ASSERT_EQ(result.sessions.size(), 1u);
    EXPECT_EQ(result.sessions[0].settings.name, u"Next");
    EXPECT_TRUE(SkipsLine(result, 2, u"more than 64 fields"));

    // Rows of 64 fields: the 15 625th passes a million with the header's three.
    std::string manyRows = "Name;Hostname;Protocol\n";
    // Two separators and 61 more make exactly 64 fields, so the limit for one row is met but not
    // passed and only the limit for the whole table can stop the reading.
    for (int i = 0; i < 20'000; ++i) manyRows += "A;a.example;RDP" + std::string(61, ';') + "\n";
    result = ParseImportFile(u"long.csv", manyRows);
    EXPECT_TRUE(result.sessions.empty());
    ASSERT_EQ(result.skipped.size(), 15'625u);
    EXPECT_TRUE(SkipsLine(result, 15'625, u"protocol RDP"));
    EXPECT_TRUE(SkipsLine(result, 15'626, u"more than 1 000 000 fields"));
}

TEST(PlainList, ReadsAddressesAndNamedAddresses) {
    const std::string file =
        "# servers\nalpha.example\nBeta\tbeta.example:5901\n\n  gamma.example::5999  \nbad host\n"
        "x\ty\tz\nhost:99999\n";
    const ImportResult result = ParseImportFile(u"servers.txt", file);
    ASSERT_EQ(result.sessions.size(), 3u);
    EXPECT_EQ(result.sessions[0].settings.name, u"alpha.example");
    EXPECT_EQ(result.sessions[0].settings.host, u"alpha.example");
    // A list says nothing about encoders, so this is the default for an imported session.
    EXPECT_EQ(result.sessions[0].settings.encoder, u"video");
    EXPECT_EQ(result.sessions[1].settings.name, u"Beta");
    EXPECT_EQ(result.sessions[1].settings.host, u"beta.example:5901");
    EXPECT_EQ(result.sessions[2].settings.host, u"gamma.example:5999");
    EXPECT_TRUE(SkipsLine(result, 6, u"blanks"));
    EXPECT_TRUE(SkipsLine(result, 7, u"more than a name"));
    EXPECT_TRUE(SkipsLine(result, 8, u"port"));
}

// A known extension settles the format in any letter case, even for empty or unrelated text. With
// .txt, .ini or no extension the content decides: a section header, a row of column names or a
// key=value line. A plain list is what remains when none of these is found.
TEST(ImportFormat, TheNameDecidesAndOtherwiseTheText) {
    const struct {
        std::u16string_view name;
        std::string text;
        ImportFormat format;
    } cases[] = {
        {u"a.VNC", "anything", ImportFormat::VncFile},
        {u"a.Remmina", "", ImportFormat::Remmina},
        {u"a.csv", "", ImportFormat::Csv},
        {u"a.txt", "\n[remmina]\nserver=h\n", ImportFormat::Remmina},
        {u"a.ini", "[connection]\nhost=h\n", ImportFormat::VncFile},
        {u"a", "Name;Hostname;Protocol\n", ImportFormat::Csv},
        {u"a", "Host=h\n", ImportFormat::VncFile},
        {u"list", "h1\nh2\n", ImportFormat::PlainList},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectImportFormat(c.name, DecodeImportBytes(c.text)), c.format) << Utf16ToUtf8(c.name);
    }
}

TEST(ImportFile, EncodingsReachTheNames) {
    // The Chinese character is not in code page 1252 and has two different non-zero bytes, so a
    // wrong byte order or a wrong decoder would change the name.
    const std::u16string list = u"Caf\u00E9 \u4E2D\tcafe.example\n";
    for (bool bigEndian : {false, true}) {
        const ImportResult result = ParseImportFile(u"l.txt", Utf16Bytes(list, bigEndian));
        ASSERT_EQ(result.sessions.size(), 1u);
        EXPECT_EQ(result.sessions[0].settings.name, u"Caf\u00E9 \u4E2D");
    }
    // The byte \xE9 followed by a tab is not valid UTF-8, so the file is read as code page 1252,
    // and the tab still separates name and address.
    const ImportResult ansi = ParseImportFile(u"l.txt", "Caf\xE9\tcafe.example\n");
    ASSERT_EQ(ansi.sessions.size(), 1u);
    EXPECT_EQ(ansi.sessions[0].settings.name, u"Caf\u00E9");
}

// Exported sessions read back by the import: the ".vnc" file and the
// session table give the same sessions again, with passwords only when
// asked for; and the file names one-file-per-session export uses.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "import/ExportFileName.h"
#include "import/ExportWriters.h"
#include "import/ImportParsers.h"
#include "import/SessionAddress.h"
#include "import/VncPassword.h"

namespace {

struct Sample {
    std::u16string name, host, user, password, encoder;
    bool viewOnly = false, disableClipboard = false;
};

// Starts from the import's own defaults, so a setting the sample leaves alone has the value a
// later import would give it. An empty encoder keeps the default for the same reason.
SessionSettings Session(const Sample& sample) {
    SessionSettings settings = ImportDefaults(sample.name);
    settings.host = sample.host;
    settings.user = sample.user;
    settings.password = sample.password;
    if (!sample.encoder.empty()) settings.encoder = sample.encoder;
    settings.viewOnly = sample.viewOnly;
    settings.disableClipboard = sample.disableClipboard;
    return settings;
}

// Names with what the forms quote or split at, hosts in other scripts,
// IPv6 addresses, display numbers, empty fields.
const Sample kSamples[] = {
    {u"Office", u"office.example:5901", u"alice", u"Ofc!2pw", u"Zrle", true, false},
    {u"a;b \"quoted\" = [x]", u"b\u00FCro.example", u"", u"", u"Hextile", false, true},
    {u"[Lab]=1", u"[fe80::1]:5905", u"root;admin", u"x;\"y=", u"Tight", true, true},
    {u"\u00DCberwachung \u6771\u4EAC", u"\u6771\u4EAC.example", u"j\u00FCrgen", u"p\u00E4ssw\u00F6rt", u"", false, false},
    {u"\"enclosed\"", u"10.0.0.2::22", u"\"u\"", u"  pad ", u"Auto", false, true},
    {u"#hash;semi", u"box:1", u"", u"#;pw", u"Zywrle", false, false},
    {u"v6 default", u"::1", u"", u"", u"Zlib", true, false},
};

std::string Text(const std::u16string& text) { return Utf16ToUtf8(text); }

// The fields both forms carry, the host as the import stores it.
void ExpectSameAddressNameUser(const SessionSettings& read, const SessionSettings& written) {
    EXPECT_EQ(read.name, written.name);
    // The import may spell an address differently from how it was typed, so the written host goes
    // through the same reading before the comparison. A host that cannot be read becomes "?" and
    // fails the comparison instead of throwing.
    EXPECT_EQ(read.host, AddressFromText(written.host).value_or(u"?"));
    EXPECT_EQ(read.user, written.user);
}

// The one session a file gave, or an empty record when it gave none.
SessionSettings OnlySession(const ImportResult& result) {
    // ASSERT macros return without a value and cannot be used in a function that returns one. The
    // check therefore lets the code run on, and the empty case has to be handled before front() is
    // called.
    EXPECT_EQ(result.sessions.size(), 1u);
    EXPECT_TRUE(result.skipped.empty());
    return result.sessions.empty() ? SessionSettings{} : result.sessions.front().settings;
}

}  // namespace

TEST(ExportVncFile, ReadsBackAsTheSameSession) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(Text(sample.name));
        const SessionSettings written = Session(sample);
        const std::string bytes = VncFileBytes(written, true);
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        const ImportResult result = ParseImportFile(u"exported.vnc", bytes);
        EXPECT_EQ(result.format, ImportFormat::VncFile);
        const SessionSettings read = OnlySession(result);
        ExpectSameAddressNameUser(read, written);
        // This holds because no sample password is longer than eight characters; the ".vnc" form
        // would cut a longer one, as the test of twelve digits shows.
        EXPECT_EQ(read.password, written.password);
        EXPECT_EQ(read.viewOnly, written.viewOnly);
        EXPECT_EQ(read.disableClipboard, written.disableClipboard);
        EXPECT_EQ(read.encoder, written.encoder);
        EXPECT_FALSE(read.useRepeater);
    }
}

TEST(ExportVncFile, ARepeaterSessionReadsBackThroughItsRepeater) {
    const struct {
        std::u16string repeater, idNumber, expectedRepeater, expectedId;
    } cases[] = {
        {u"rep.example:5500", u"1234", u"rep.example:5500", u"1234"},
        {u"rep.example", u"ID:77", u"rep.example", u"77"},  // the import keeps the number without "ID:"
        {u"[2001:db8::5]:5501", u"9", u"[2001:db8::5]:5501", u"9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.repeater));
        // The session carries a direct host as well, which must not keep it from being read back
        // as a repeater session.
        SessionSettings written = Session({u"Via repeater", u"direct.example", u"bob", u"rp", u"", false, false});
        written.useRepeater = true;
        written.repeater = c.repeater;
        written.idNumber = c.idNumber;
        const SessionSettings read = OnlySession(ParseImportFile(u"r.vnc", VncFileBytes(written, true)));
        EXPECT_TRUE(read.useRepeater);
        EXPECT_EQ(read.repeater, c.expectedRepeater);
        EXPECT_EQ(read.idNumber, c.expectedId);
        EXPECT_EQ(read.name, u"Via repeater");
        EXPECT_EQ(read.user, u"bob");
        EXPECT_EQ(read.password, u"rp");
    }
}

TEST(ExportVncFile, KeepsTheFirstEightBytesOfAPasswordAsTheFormDoes) {
    const SessionSettings written = Session({u"Long", u"long.example", u"", u"0123456789ab", u"", false, false});
    const SessionSettings read = OnlySession(ParseImportFile(u"l.vnc", VncFileBytes(written, true)));
    EXPECT_EQ(read.password, u"01234567");
}

TEST(ExportSessionTable, ReadsBackAsTheSameSessions) {
    std::vector<SessionSettings> written;
    for (const Sample& sample : kSamples) written.push_back(Session(sample));
    const SessionTable table = SessionTableBytes(written, true);
    EXPECT_TRUE(table.leftOut.empty());
    ASSERT_EQ(table.bytes.substr(0, 3), "\xEF\xBB\xBF");
    // The header is 57 characters plus the line end, 59 bytes in all. With the 3 bytes of the byte
    // order mark the first row starts at byte 62, the offset the tests below cut at.
    EXPECT_EQ(table.bytes.substr(3, 59), "Name;Hostname;Port;Protocol;Username;Password;Description\r\n");
    const ImportResult result = ParseImportFile(u"exported.csv", table.bytes);
    EXPECT_EQ(result.format, ImportFormat::Csv);
    EXPECT_TRUE(result.skipped.empty());
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(result.sessions.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(Text(written[i].name));
        ExpectSameAddressNameUser(result.sessions[i].settings, written[i]);
        // View-only, clipboard and encoder are not compared, because the table has no columns for
        // them.
        EXPECT_EQ(result.sessions[i].settings.password, written[i].password);
    }
}

TEST(ExportSessionTable, QuotesFieldsThatWouldEndTheFieldOrTheRow) {
    const SessionTable table = SessionTableBytes(
        {Session({u"a;b \"c\"", u"h.example", u"line\r\nbreak", u"", u"", false, false})}, true);
    // The name is quoted for its semicolon and quotes, with each inner quote doubled, and the user
    // for its line break. A host without a port is written with 5900. The two semicolons after the
    // user enclose the empty password and lead to the empty description.
    EXPECT_EQ(table.bytes.substr(62),
              "\"a;b \"\"c\"\"\";h.example;5900;VNC;\"line\r\nbreak\";;\r\n");
    // The three bytes of the byte order mark are cut off here, because this parser is given text
    // and not the bytes of a file.
    const ImportResult result = ParseSessionCsv(Utf8ToUtf16(table.bytes.substr(3)));
    ASSERT_EQ(result.sessions.size(), 1u);
    EXPECT_EQ(result.sessions[0].settings.user, u"line\r\nbreak");
}

// A spreadsheet runs a cell that starts with =, +, - or @ as a formula:
// such cells are written as text and read back as they were.
TEST(ExportSessionTable, WritesCellsASpreadsheetWouldRunAsTextAndReadsThemBack) {
    // An apostrophe is put in front of a cell that starts with a formula sign, a tab or an
    // apostrophe. The last is needed for reading back: "'=kept" is written as "''=kept", and
    // dropping one apostrophe restores it, whereas written unchanged it would come back as
    // "=kept". The apostrophe is added before quoting, so in the HYPERLINK row it stands inside
    // the quotes.
    const struct {
        std::u16string user;
        std::string_view cell;
    } cases[] = {
        {u"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {u"+1", "'+1"},
        {u"+2-3", "'+2-3"},  // a user starting with "-" is refused by the import: the password shows '-' below
        {u"@SUM(A1)", "'@SUM(A1)"},
        {u"\tcmd", "'\tcmd"},
        {u"'=kept", "''=kept"},  // an apostrophe of its own survives the round trip
        {u"'plain", "''plain"},
        {u"a=b", "a=b"},  // only the first character counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.user));
        // Name and password start with a formula sign in each row, so all three text columns are
        // covered and not just the user.
        SessionSettings session = Session({u"=Name", u"h.example", c.user, u"-pw", u"", false, false});
        const SessionTable table = SessionTableBytes({session}, true);
        EXPECT_EQ(table.bytes.substr(62), "'=Name;h.example;5900;VNC;" + std::string(c.cell) + ";'-pw;\r\n");
        const ImportResult result = ParseImportFile(u"t.csv", table.bytes);
        ASSERT_EQ(result.sessions.size(), 1u);
        EXPECT_EQ(result.sessions[0].settings.name, u"=Name");
        EXPECT_EQ(result.sessions[0].settings.user, c.user);
        EXPECT_EQ(result.sessions[0].settings.password, u"-pw");
    }
    // A hand-written cell that merely starts with an apostrophe keeps it.
    const ImportResult handWritten = ParseSessionCsv(u"Name;Hostname;Username\n'Lab;lab.example;'o'brien\n");
    ASSERT_EQ(handWritten.sessions.size(), 1u);
    // The import drops a leading apostrophe only where the export could have added it. Here an "L"
    // and an "o" follow, which need no protection, so both cells stay as typed.
    EXPECT_EQ(handWritten.sessions[0].settings.name, u"'Lab");
    EXPECT_EQ(handWritten.sessions[0].settings.user, u"'o'brien");
}

TEST(ExportSessionTable, LeavesOutRepeaterSessionsAndSaysWhich) {
    SessionSettings viaRepeater = Session({u"Via repeater", u"", u"", u"", u"", false, false});
    viaRepeater.useRepeater = true;
    viaRepeater.repeater = u"rep.example:5500";
    viaRepeater.idNumber = u"1234";
    const SessionSettings direct = Session({u"Direct", u"d.example", u"", u"", u"", false, false});
    const SessionTable table = SessionTableBytes({viaRepeater, direct}, true);
    // The left-out sessions are reported by name, while the direct one after them is still
    // written.
    EXPECT_EQ(table.leftOut, std::vector<std::u16string>{u"Via repeater"});
    const ImportResult result = ParseImportFile(u"t.csv", table.bytes);
    ASSERT_EQ(result.sessions.size(), 1u);
    EXPECT_EQ(result.sessions[0].settings.name, u"Direct");
    EXPECT_EQ(table.bytes.find("rep.example"), std::string::npos);
}

TEST(Export, WithoutPasswordsNoPasswordByteIsWritten) {
    std::vector<SessionSettings> withPasswords;
    std::vector<SessionSettings> withoutPasswords;
    for (const Sample& sample : kSamples) {
        withPasswords.push_back(Session(sample));
        withoutPasswords.push_back(Session(sample));
        // The two lists now differ in nothing but the passwords.
        withoutPasswords.back().password.clear();
    }
    // Written without passwords, the files are those of the same sessions
    // holding none: nothing of a password, not its length, reaches them.
    EXPECT_EQ(SessionTableBytes(withPasswords, false).bytes, SessionTableBytes(withoutPasswords, true).bytes);
    for (std::size_t i = 0; i < withPasswords.size(); ++i) {
        SCOPED_TRACE(Text(withPasswords[i].name));
        const std::string bytes = VncFileBytes(withPasswords[i], false);
        EXPECT_EQ(bytes, VncFileBytes(withoutPasswords[i], true));
        // Not even an empty password entry may be written, since the word itself must be missing
        // from the file.
        EXPECT_EQ(bytes.find("password"), std::string::npos);
        // at(0) throws when the import gives no session, so an unreadable file fails here instead
        // of passing as one without a password.
        EXPECT_TRUE(ParseImportFile(u"p.vnc", bytes).sessions.at(0).settings.password.empty());
    }
    // The samples' passwords are there when asked for, so the check above can fail.
    const std::string table = SessionTableBytes(withPasswords, true).bytes;
    EXPECT_NE(table.find(Text(u"p\u00E4ssw\u00F6rt")), std::string::npos);
    EXPECT_NE(VncFileBytes(withPasswords[0], true).find(Text(ObfuscateVncPassword(u"Ofc!2pw"))), std::string::npos);
}

TEST(ExportFileName, MakesSafeDistinctNamesInTheFolder) {
    // Characters a Windows file name cannot hold become "_", trailing dots and blanks are cut, and
    // a name with nothing left becomes "Session". Device names such as CON get a "_" in front,
    // even with an ending as in "LPT9.old". Names that then match in any letter case are numbered:
    // "a" and "A" give "a" and "A (2)", so the session "a (2)" clashes in turn and becomes "a (2)
    // (2)". Long names are cut to 120 characters before the number is added, or the number itself
    // would be lost.
    const struct {
        std::vector<std::u16string> sessions;
        std::vector<std::u16string> files;
    } cases[] = {
        {{u"Office"}, {u"Office.vnc"}},
        {{u"..\\..\\evil"}, {u".._.._evil.vnc"}},
        {{u"../x", u".."}, {u".._x.vnc", u"Session.vnc"}},
        {{u"CON", u"nul", u"COM1", u"LPT9.old"}, {u"_CON.vnc", u"_nul.vnc", u"_COM1.vnc", u"_LPT9.old.vnc"}},
        {{u"a<b>c:d\"e/f\\g|h?i*j", u"tab\there"}, {u"a_b_c_d_e_f_g_h_i_j.vnc", u"tab_here.vnc"}},
        {{u"dots. . ", u""}, {u"dots.vnc", u"Session.vnc"}},
        {{u"Office", u"office", u"OFFICE"}, {u"Office.vnc", u"office (2).vnc", u"OFFICE (3).vnc"}},
        {{u"a", u"A", u"a (2)"}, {u"a.vnc", u"A (2).vnc", u"a (2) (2).vnc"}},
        {{u"a?", u"a*", u"a_"}, {u"a_.vnc", u"a_ (2).vnc", u"a_ (3).vnc"}},
        {{u"\u00C4rger", u"\u00E4rger"}, {u"\u00C4rger.vnc", u"\u00E4rger (2).vnc"}},
        {{std::u16string(300, u'x') + u"1", std::u16string(300, u'x') + u"2"},
         {std::u16string(120, u'x') + u".vnc", std::u16string(120, u'x') + u" (2).vnc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.sessions.front()));
        // The files are compared in the order of the sessions, so the first of several clashing
        // names is the one that stays without a number.
        EXPECT_EQ(VncFileNames(c.sessions), c.files);
    }
}

// The configuration store on plain files: layout, defaults, encodings.

#include <gtest/gtest.h>

#include <cstring>

#include "WinTestSupport.h"
#include "common/AppError.h"
#include "common/Utf.h"
#include "storage/ConfigLocation.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"

namespace {

std::u16string Decimal(long long value) { return AsciiToUtf16(std::to_string(value)); }

// Splits at CR LF pairs alone; a lone CR or LF stays inside its line. Empty lines are kept, but a
// final CR LF adds none: u"a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        // For a last line without CR LF, end is npos and the count end - start is far too large;
        // substr cuts it to what is left of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::u16string::npos) break;
        start = end + 2;
    }
    return lines;
}

// The lines of one section, without its header.
std::vector<std::u16string> SectionLines(const std::u16string& text, std::u16string_view section) {
    std::vector<std::u16string> out;
    bool inside = false;
    for (const std::u16string& line : Lines(text)) {
        if (!line.empty() && line[0] == u'[') {
            // Each header line decides anew, so the next header ends the section. The name must
            // match exactly, case included, although the store itself finds sections in any case.
            inside = line == u"[" + std::u16string(section) + u"]";
            continue;
        }
        if (inside && !line.empty()) out.push_back(line);
    }
    return out;
}

// Uses a store of its own for each save, so what it adds to is the file on disk and not the memory
// of an earlier store. The section takes its name from name, whatever settings.name holds. An
// empty password saves plain texts.
void Save(std::u16string_view name, const SessionSettings& settings, std::u16string_view password = u"") {
    SettingsManager store;
    store.Settings() = settings;
    store.SaveSession(name, password);
}

// Reads through a new store, so the result comes from the file and not from the store that saved
// it. A failed load is reported but does not stop the caller, which then compares whatever
// Settings() holds.
SessionSettings Load(std::u16string_view name, std::u16string_view password = u"") {
    SettingsManager store;
    EXPECT_TRUE(store.LoadSession(name, password));
    return store.Settings();
}

}  // namespace

TEST(SettingsStore, WithoutAFileEveryReadGivesItsDefault) {
    TempConfigFolder folder;
    SettingsManager store;
    EXPECT_EQ(store.FilePath(), folder.ConfigPath());
    EXPECT_EQ(store.ReadTheme(), u"Windows10");
    EXPECT_FALSE(store.IsEncrypted());
    EXPECT_TRUE(store.ReadSections().empty());
    ASSERT_TRUE(store.LoadSession(u"Nowhere", u""));
    // LoadSession succeeds for a section that is not there and fills in the load defaults. These
    // are not those of a new SessionSettings, whose encoder is empty and cursorType 0, so both are
    // set by hand here.
    SessionSettings expected;
    expected.name = u"Nowhere";
    expected.encoder = u"video";
    expected.cursorType = 2;
    EXPECT_EQ(store.Settings(), expected);
    EXPECT_FALSE(FileExists(folder.ConfigPath()));  // reading creates nothing
}

TEST(SettingsStore, CreatesMissingFoldersWhenOpened) {
    TempConfigFolder root;
    const std::wstring nested = root.Folder() + L"\\roaming\\ZeltoVNCManager";
    SetConfigFolderForTesting(nested);
    {
        SettingsManager store;
        EXPECT_TRUE(FileExists(nested));
        store.WriteTheme(u"Glossy");
    }
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Glossy");
    // Sets the folder override back to root's own folder while root still exists, so that nothing
    // after this point works on the nested path.
    SetConfigFolderForTesting(root.Folder());
}

TEST(SettingsStore, SaveWritesTheMarkerThenEveryKeyInOrder) {
    TempConfigFolder folder;
    SessionSettings office = SampleSession(u"office");
    office.name = u"not written";
    Save(u"Office", office);
    SettingsManager().WriteTheme(u"Windows10 Blue");

    const std::u16string text = ReadUtf16LEFile(folder.ConfigPath());
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"Office", u"theme"};
    EXPECT_EQ(SettingsManager().ReadSections(), sections);
    EXPECT_EQ(SectionLines(text, u"ZeltoViewer"),
              std::vector<std::u16string>{u"e=" + std::u16string(kMarkerText)});
    EXPECT_EQ(SectionLines(text, u"theme"), std::vector<std::u16string>{u"theme=Windows10 Blue"});

    const std::vector<std::u16string> lines = SectionLines(text, u"Office");
    const std::vector<std::u16string> expectedStart = {
        u"host=office.example.net:5901", u"repeater=repeater.office:5500", u"idNumber=ID:123456789",
        u"encryptionPlugin=SecureVNC", u"useEncryption=1", u"user=admin-office"};
    // Six entries before the password, the password itself, and eight after it. Stops the test on
    // any other count, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 6), expectedStart);
    EXPECT_EQ(lines[6].substr(0, 9), u"password=");
    const std::vector<std::u16string> expectedEnd = {
        u"encoder=Tight", u"viewOnly=1", u"cursorType=3", u"disableClipboard=1", u"alternativeKeybaord=0",
        u"notification=Notification for office", u"useRepeater=0", u"checkVncPort=1"};
    EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 7, lines.end()), expectedEnd);

    // The password is stored protected, never in the clear, and loads back.
    EXPECT_EQ(lines[6].find(u"pw-office"), std::u16string::npos);
    EXPECT_GT(lines[6].size(), 9u + 64u);
    EXPECT_EQ(lines[6].find_first_not_of(u"0123456789ABCDEF", 9), std::u16string::npos);
    SessionSettings expected = office;
    expected.name = u"Office";
    EXPECT_EQ(Load(u"Office"), expected);
}

TEST(SettingsStore, TheDashboardCanLoadSessionsWithoutTheirPasswords) {
    TempConfigFolder folder;
    Save(u"Plain", SampleSession(u"plain"));
    SettingsManager store;
    // Skip leaves the password empty while the other fields load. The second load on the same
    // store must still find it, so skipping may not make the store lose it.
    ASSERT_TRUE(store.LoadSession(u"Plain", u"", SettingsManager::SessionPassword::Skip));
    SessionSettings expected = SampleSession(u"plain");
    expected.name = u"Plain";
    expected.password.clear();
    EXPECT_EQ(store.Settings(), expected);
    ASSERT_TRUE(store.LoadSession(u"Plain", u""));
    EXPECT_EQ(store.Settings().password, u"pw-plain");
}

TEST(SettingsStore, CardsLoadOnlyTheTextsTheyShowAndAreFoundBy) {
    using Scope = SettingsManager::ReadScope;
    // Eight rounds: plain and encrypted, direct and through the repeater, whole and cards-only
    // scope. A cards-only store must give the same card as one that read everything.
    for (const std::u16string_view password : {u"", u"m@ster"}) {
        for (const bool viaRepeater : {false, true}) {
            for (const Scope scope : {Scope::Whole, Scope::Cards}) {
                const std::string label = std::to_string(password.size()) + (viaRepeater ? " repeater" : " direct") +
                                          (scope == Scope::Cards ? " cards" : " whole");
                TempConfigFolder folder;
                SessionSettings stored = SampleSession(u"card");
                stored.host = u"caf\u00E9.lan:5901";  // beyond ASCII: read through the code page
                stored.useRepeater = viaRepeater;
                Save(u"Card", stored, password);
                SettingsManager store(scope);
                ASSERT_TRUE(store.LoadCard(u"Card", password)) << label;
                // Starts from the defaults: user, password, idNumber, encryptionPlugin and
                // notification are stored but a card does not load them, so they must stay empty.
                SessionSettings expected;
                expected.name = u"Card";
                // The host the alive check probes; the repeater the card shows instead when it is used.
                expected.host = stored.host;
                if (viaRepeater) expected.repeater = stored.repeater;
                expected.useRepeater = viaRepeater;
                expected.useEncryption = stored.useEncryption;
                expected.viewOnly = stored.viewOnly;
                expected.cursorType = stored.cursorType;
                expected.disableClipboard = stored.disableClipboard;
                expected.alternativeKeybaord = stored.alternativeKeybaord;
                // A card reports the default here and not the encoder the session was saved with.
                expected.encoder = kDefaultEncoder;
                EXPECT_EQ(store.Settings(), expected) << label;
                EXPECT_FALSE(store.LoadCard(u"Card", password.empty() ? u"m@ster" : u"wrong")) << label;
                if (!password.empty()) {
                    EXPECT_FALSE(store.LoadCard(u"Card", u"")) << label;
                }
                // The whole session is there for the editor.
                ASSERT_TRUE(store.LoadSession(u"Card", password)) << label;
                stored.name = u"Card";
                EXPECT_EQ(store.Settings(), stored) << label;
            }
        }
    }
}

TEST(SettingsStore, AStoreThatReadTheCardsAloneReadsTheWholeFileBeforeAnyChange) {
    for (const std::u16string_view password : {u"", u"m@ster"}) {
        TempConfigFolder folder;
        Save(u"First", SampleSession(u"first"), password);
        Save(u"Second", SampleSession(u"second"), password);
        // Taken before the cards-only stores touch the file. Under the password these texts are
        // encrypted digits, so the comparisons below also show that the other sessions' values
        // stay digit for digit as they were.
        const std::u16string before = ReadUtf16LEFile(folder.ConfigPath());

        SettingsManager store(SettingsManager::ReadScope::Cards);
        EXPECT_EQ(store.ReadSections(), SettingsManager().ReadSections());
        // Loading a card first leaves the store with what a card needs. The save must not then
        // write that part as the whole file, or the users, passwords and notifications of First
        // and Second would be lost.
        ASSERT_TRUE(store.LoadCard(u"First", password));
        // A save through it keeps every line of the other session.
        store.Settings() = SampleSession(u"third");
        store.SaveSession(u"Third", password);
        const std::u16string after = ReadUtf16LEFile(folder.ConfigPath());
        EXPECT_EQ(SectionLines(after, u"Second"), SectionLines(before, u"Second")) << password.size();
        EXPECT_EQ(SectionLines(after, u"First"), SectionLines(before, u"First")) << password.size();
        SessionSettings second = SampleSession(u"second");
        second.name = u"Second";
        EXPECT_EQ(Load(u"Second", password), second) << password.size();
        SessionSettings third = SampleSession(u"third");
        third.name = u"Third";
        EXPECT_EQ(Load(u"Third", password), third) << password.size();

        // Removing and putting back through a cards-only store keeps the lines.
        SettingsManager remover(SettingsManager::ReadScope::Cards);
        ASSERT_TRUE(remover.LoadCard(u"Second", password));
        // What RemoveSession returns is enough for another store to put the section back: by the
        // time that store is opened below, the file no longer has the session.
        const auto removed = remover.RemoveSession(u"Second", password);
        ASSERT_TRUE(removed) << password.size();
        SettingsManager(SettingsManager::ReadScope::Cards).RestoreSession(*removed, password);
        EXPECT_EQ(SectionLines(ReadUtf16LEFile(folder.ConfigPath()), u"Second"), SectionLines(before, u"Second"));
    }
}

TEST(SettingsStore, EmptyTextsAreWrittenAsEmptyKeys) {
    TempConfigFolder folder;
    Save(u"Bare", SessionSettings{});
    const std::vector<std::u16string> lines = SectionLines(ReadUtf16LEFile(folder.ConfigPath()), u"Bare");
    const std::vector<std::u16string> expected = {
        u"host=", u"repeater=", u"idNumber=", u"encryptionPlugin=", u"useEncryption=0", u"user=", u"password=",
        u"encoder=", u"viewOnly=0", u"cursorType=0", u"disableClipboard=0", u"alternativeKeybaord=0",
        u"notification=", u"useRepeater=0", u"checkVncPort=1"};
    EXPECT_EQ(lines, expected);
    // encoder and cursorType matter here: had their keys been missing, they would load as video
    // and 2, not as empty and 0.
    SessionSettings bare;
    bare.name = u"Bare";
    EXPECT_EQ(Load(u"Bare"), bare);  // present but empty keys keep their empty values
}

TEST(SettingsStore, SavingAnExistingSessionRewritesItInPlaceOnly) {
    TempConfigFolder folder;
    // Written by hand to hold what the store does not write itself: a comment, the unknown key
    // custom, and blanks around a key and its value.
    const std::u16string before =
        u"; kept comment\r\n[ZeltoViewer]\r\ne=" + std::u16string(kMarkerText) +
        u"\r\n\r\n[First]\r\nhost=one\r\ncustom=kept\r\n\r\n[Second]\r\n  host = two  \r\nencoder=Zlib\r\n";
    WriteBytes(folder.ConfigPath(), Utf16LEFile(before));

    SessionSettings first = Load(u"first");  // names match in any case
    first.host = u"one-changed";
    Save(u"FIRST", first);

    const std::u16string after = ReadUtf16LEFile(folder.ConfigPath());
    EXPECT_EQ(after.substr(0, after.find(u"[First]")), before.substr(0, before.find(u"[First]")));
    // host changes where it stands and custom stays right behind it, so the keys the section
    // lacked must be added after them.
    EXPECT_NE(after.find(u"[First]\r\nhost=one-changed\r\ncustom=kept\r\n"), std::u16string::npos);
    // Second is the last section, so this covers the rest of the file, blanks included. The
    // trimming seen in the last check happens on reading, not in the file.
    EXPECT_EQ(after.substr(after.find(u"[Second]")), u"[Second]\r\n  host = two  \r\nencoder=Zlib\r\n");
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"First", u"Second"};
    EXPECT_EQ(SettingsManager().ReadSections(), sections);
    EXPECT_EQ(Load(u"Second").host, u"two");
}

TEST(SettingsStore, DeletingTheLastSessionKeepsTheReservedSections) {
    TempConfigFolder folder;
    Save(u"Only", SampleSession(u"only"));
    SettingsManager().WriteTheme(u"Glossy");
    SettingsManager().DeleteSession(u"only");
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"theme"};
    EXPECT_EQ(SettingsManager().ReadSections(), sections);

    const std::vector<std::uint8_t> bytes = ReadBytes(folder.ConfigPath());
    SettingsManager().DeleteSession(u"Never there");
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), bytes);
}

TEST(SettingsStore, ReadsValuesAsTheyWereStoredByHandOrByOlderFiles) {
    TempConfigFolder folder;
    // Numbers may be written in several ways: 2 counts as true because it is not 0, $1 and 0x3 are
    // read as hex, and yes is no number and so false. Quotes around a value are taken off and keep
    // the blanks inside them.
    WriteBytes(folder.ConfigPath(), Utf16LEFile(
        u"[Hand]\r\npassword=hunter2\r\nviewOnly=2\r\ndisableClipboard=yes\r\nuseEncryption=$1\r\n"
        u"cursorType=0x3\r\nnotification=\"  quoted  \"\r\n"
        u"[HexLike]\r\npassword=ABCD\r\ncursorType=-7\r\n"));
    const SessionSettings hand = Load(u"Hand");
    EXPECT_EQ(hand.password, u"hunter2");  // a password in the clear still loads
    EXPECT_TRUE(hand.viewOnly);
    EXPECT_FALSE(hand.disableClipboard);
    EXPECT_TRUE(hand.useEncryption);
    EXPECT_EQ(hand.cursorType, 3);
    EXPECT_EQ(hand.notification, u"  quoted  ");
    EXPECT_EQ(hand.encoder, u"video");
    const SessionSettings hexLike = Load(u"HexLike");
    // ABCD is made of hex digits alone, but that does not make it a protected password: it loads
    // as it stands.
    EXPECT_EQ(hexLike.password, u"ABCD");
    EXPECT_EQ(hexLike.cursorType, -7);
}

TEST(SettingsStore, ValuesWithBlanksAndQuotesReadBackExactly) {
    TempConfigFolder folder;
    SessionSettings tricky;
    // Reading trims the blanks around a value and takes off a pair of quotes, so such texts would
    // lose characters if they were written bare.
    tricky.host = u"  host with blanks  ";
    tricky.user = u"\"quoted\"";
    tricky.notification = u"'single'";
    tricky.password = u" secret ";
    Save(u"Tricky", tricky);
    tricky.name = u"Tricky";
    EXPECT_EQ(Load(u"Tricky"), tricky);
}

TEST(SettingsStore, RefusesValuesAndNamesThatWouldBreakTheFile) {
    TempConfigFolder folder;
    Save(u"Good", SampleSession(u"good"));
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());

    SessionSettings injected = SampleSession(u"x");
    // Written as it is, this value would end its line and add a section named Evil with a host of
    // its own.
    injected.notification = u"hello\r\n[Evil]\r\nhost=attacker";
    EXPECT_THROW(Save(u"Good", injected), AppError);
    SessionSettings lineFeed = SampleSession(u"x");
    lineFeed.user = u"a\nb";
    EXPECT_THROW(Save(u"Other", lineFeed), AppError);
    EXPECT_THROW(Save(u"Bad]Name", SampleSession(u"x")), AppError);
    EXPECT_THROW(Save(u"Bad\nName", SampleSession(u"x")), AppError);
    EXPECT_THROW(Save(u"   ", SampleSession(u"x")), AppError);

    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
}

TEST(SettingsStore, NamesOutsideTheAnsiCodePageStayDistinct) {
    TempConfigFolder folder;
    Save(u"\u4E2D\u6587", SampleSession(u"a"));
    Save(u"\u65E5\u672C", SampleSession(u"b"));
    Save(u"\u0420\u0443\u0441", SampleSession(u"\u0436"));
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"\u4E2D\u6587", u"\u65E5\u672C", u"\u0420\u0443\u0441"};
    EXPECT_EQ(SettingsManager().ReadSections(), sections);
    EXPECT_EQ(Load(u"\u65E5\u672C").host, u"b.example.net:5901");
    EXPECT_EQ(Load(u"\u0420\u0443\u0441").user, u"admin-\u0436");
}

// A large file of the start's kind: long lines that are not kept, long
// kept ones, other line ends.
std::u16string LargeCardsFile(int sessions) {
    std::u16string text;
    const std::u16string filler(4999, u'7');
    for (int i = 0; i < sessions; ++i) {
        const std::u16string n = Decimal(i);
        text += u"[Session " + n + u"]\r\n";
        text += u"notification=" + filler + n + u"\r\n";
        text += u"host=host" + n + u".lan:" + Decimal(5900 + i % 7) + u"\r\n";
        text += u"repeater=rep" + n + filler + u":5500\r\n";  // kept: long enough for several blocks
        text += (i % 3 == 0 ? u"useRepeater=1\r\n" : u"useRepeater=0\r\n");
        text += (i % 2 == 0 ? u"viewOnly=1\n" : u"viewOnly=0\r");  // other line ends too
        text += u"password=" + filler + u"\r\n";
    }
    return text;
}

void ExpectCardsAsFromTheWholeFile(const TempConfigFolder& folder, const std::u16string& text, int sessions,
                                   const std::string& what) {
    // The byte-order mark goes in front, and the UTF-16 units are copied as they lie in memory,
    // which on Windows is little-endian, the order the file uses.
    const std::u16string file = u"\uFEFF" + text;
    std::vector<std::uint8_t> bytes(file.size() * 2);
    std::memcpy(bytes.data(), file.data(), bytes.size());
    WriteBytes(folder.ConfigPath(), bytes);

    SettingsManager whole;
    SettingsManager cards(SettingsManager::ReadScope::Cards);
    const std::vector<std::u16string> names = whole.ReadSections();
    // A failed ASSERT leaves this helper only, not the test that called it. A header lost or read
    // twice where pieces meet would change this count or the list of names.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(sessions)) << what;
    ASSERT_EQ(cards.ReadSections(), names) << what;
    const std::vector<std::optional<SessionSettings>> all = cards.LoadCards(names, u"");
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(whole.LoadCard(names[i], u""));
        ASSERT_TRUE(cards.LoadCard(names[i], u""));
        ASSERT_EQ(cards.Settings(), whole.Settings()) << Utf16ToUtf8(names[i]) << ", " << what;
        ASSERT_TRUE(all[i].has_value());
        ASSERT_EQ(*all[i], whole.Settings()) << Utf16ToUtf8(names[i]) << ", " << what;
    }
    // After the loop this is the last session's card. Checking it against the generator's rule
    // catches the case where both stores agree on a wrong value: for 800 sessions it is host799
    // with port 5901.
    EXPECT_EQ(cards.Settings().host, u"host" + Decimal(sessions - 1) + u".lan:" + Decimal(5900 + (sessions - 1) % 7))
        << what;
}

// The start reads a large file a piece at a time, in two halves at once,
// its kept lines in several blocks: every card reads as it does from the
// whole file, lines across the pieces' edges included.
TEST(SettingsStore, CardsReadFromALargeFileAPieceAtATimeAreTheCardsOfTheWholeFile) {
    TempConfigFolder folder;
    constexpr int kSessions = 800;  // about 12 million characters
    ExpectCardsAsFromTheWholeFile(folder, LargeCardsFile(kSessions), kSessions, "as made");
}

// The halves meet after the first line end at or past the file's middle. A
// line put in front moves the middle onto each kind of place: the CR and
// the LF of a CR LF, a lone CR, a lone LF, a kept line, a header.
TEST(SettingsStore, TheStartsTwoHalvesMeetAtAnyKindOfPlace) {
    TempConfigFolder folder;
    constexpr int kSessions = 400;  // about 6 million characters: read in two halves
    const std::u16string text = LargeCardsFile(kSessions);
    // before() takes the last match that starts at or before this point, a little short of the
    // middle. A line put in front moves the middle back within the text, so the place must lie
    // ahead of it.
    const std::size_t half = text.size() / 2 - 8;
    // add steps from the start of the match to the character wanted: in viewOnly=0 with its CR,
    // ten characters come before the CR, so add is 10.
    const auto before = [&](std::u16string_view what, std::size_t add) { return text.rfind(what, half) + add; };
    struct Place {
        const char* name;
        std::size_t at;  // a character of the file without the line in front
    };
    for (const Place& place : {Place{"the CR of a CR LF", before(u"\r\n", 0)}, Place{"the LF of a CR LF", before(u"\r\n", 1)},
                               Place{"a lone CR", before(u"viewOnly=0\r", 10)}, Place{"a lone LF", before(u"viewOnly=1\n", 10)},
                               Place{"inside a kept line", before(u"host=host", 7)}, Place{"a header", before(u"[Session", 0)}}) {
        // With p characters in front, the middle of the whole is at place.at + p.
        const std::size_t front = text.size() - 2 * place.at;
        ASSERT_GE(front, 6u) << place.name;
        // pad= takes 4 characters and CR LF 2, so the filler is front - 6 and the line is front
        // long. It stands before any header and so adds no section.
        const std::u16string moved = u"pad=" + std::u16string(front - 6, u'x') + u"\r\n" + text;
        ASSERT_EQ(moved.size() / 2, place.at + front) << place.name;
        ExpectCardsAsFromTheWholeFile(folder, moved, kSessions, place.name);
    }
}

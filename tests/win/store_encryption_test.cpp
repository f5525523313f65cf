// The encrypted form of the configuration file and re-keying it.

#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "common/AppError.h"
#include "common/Utf.h"
#include "storage/AnsiCodePage.h"
#include "storage/EncryptedValue.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"

namespace {

std::u16string Decimal(long long value) { return AsciiToUtf16(std::to_string(value)); }

// The store takes the password with each call; a save under a non-empty one writes the texts
// encrypted.
void Save(std::u16string_view name, const SessionSettings& settings, std::u16string_view password = u"") {
    SettingsManager store;
    store.Settings() = settings;
    store.SaveSession(name, password);
}

// Gives the settings as a load reports them: saving ignores the name field, and loading fills in
// the section's name. Works on a copy, so the caller's settings stay as they are.
SessionSettings Named(SessionSettings settings, std::u16string_view name) {
    settings.name = name;
    return settings;
}

// Reads the raw value past the SettingsManager, so nothing is decrypted or replaced by a default;
// <missing> tells an absent key from an empty one. The value is copied because doc ends with the
// function.
std::u16string Stored(const TempConfigFolder& folder, std::u16string_view section, std::u16string_view key) {
    const IniDocument doc = IniDocument::Parse(ReadUtf16LEFile(folder.ConfigPath()));
    return std::u16string(doc.Get(section, key).value_or(u"<missing>"));
}

// 2048 upper-case hex digits stand for 1024 bytes. The length does not shrink with the text: an
// empty one has 2048 digits too, as tested below.
bool IsEncryptedValue(const std::u16string& value) {
    return value.size() == 2048 && value.find_first_not_of(u"0123456789ABCDEF") == std::u16string::npos;
}

const std::u16string_view kTextKeys[] = {u"host", u"repeater", u"idNumber", u"encryptionPlugin",
                                         u"user", u"password", u"encoder", u"notification"};

}  // namespace

TEST(StoreEncryption, SavedUnderAPasswordTextsAreEncryptedAndTheRestPlain) {
    TempConfigFolder folder;
    const SessionSettings lab = SampleSession(u"lab");
    Save(u"Lab", lab, u"m@ster");

    for (std::u16string_view key : kTextKeys) EXPECT_TRUE(IsEncryptedValue(Stored(folder, u"Lab", key))) << "key";
    // The marker is encrypted like the texts, where a plain store holds the readable kMarkerText.
    EXPECT_TRUE(IsEncryptedValue(Stored(folder, u"ZeltoViewer", u"e")));
    EXPECT_EQ(Stored(folder, u"Lab", u"viewOnly"), u"1");
    EXPECT_EQ(Stored(folder, u"Lab", u"cursorType"), u"3");
    EXPECT_EQ(Stored(folder, u"Lab", u"useRepeater"), u"0");

    SettingsManager store;
    EXPECT_TRUE(store.IsEncrypted());
    EXPECT_TRUE(store.CheckPassword(u"m@ster"));
    EXPECT_FALSE(store.CheckPassword(u"M@ster"));
    EXPECT_FALSE(store.CheckPassword(u""));
    ASSERT_TRUE(store.LoadSession(u"Lab", u"m@ster"));
    EXPECT_EQ(store.Settings(), Named(lab, u"Lab"));
}

TEST(StoreEncryption, AWrongOrEmptyPasswordLoadsNothing) {
    TempConfigFolder folder;
    Save(u"Lab", SampleSession(u"lab"), u"right");
    SettingsManager store;
    // A value set in memory only, so a failed load that cleared or half filled the settings would
    // show.
    store.Settings().host = u"untouched";
    EXPECT_FALSE(store.LoadSession(u"Lab", u"wrong"));
    EXPECT_FALSE(store.LoadSession(u"Lab", u""));
    EXPECT_EQ(store.Settings().host, u"untouched");
}

TEST(StoreEncryption, PlainFilesOpenWithNoPassword) {
    TempConfigFolder folder;
    // Checked with no file at all first, then with a plain one: in neither case does a password
    // count as right, the marker's own text included.
    SettingsManager empty;
    EXPECT_FALSE(empty.CheckPassword(u"anything"));
    Save(u"Plain", SampleSession(u"p"));
    SettingsManager store;
    EXPECT_FALSE(store.IsEncrypted());
    EXPECT_FALSE(store.CheckPassword(u"anything"));
    EXPECT_FALSE(store.CheckPassword(std::u16string(kMarkerText)));
}

TEST(StoreEncryption, PasswordsSharingTheFirst56CharactersOpenTheSameFile) {
    TempConfigFolder folder;
    std::u16string common;
    // 56 bytes is the longest key Blowfish takes. The characters run from ! to X, all ASCII and so
    // one byte each, and all different.
    for (int i = 0; i < 56; ++i) common += static_cast<char16_t>(u'!' + i);
    Save(u"Long", SampleSession(u"long"), common + u"-first");
    SettingsManager store;
    EXPECT_TRUE(store.CheckPassword(common + u"-second"));
    // This drops the first character and leaves 55, all shifted by one, so the key is another.
    EXPECT_FALSE(store.CheckPassword(common.substr(1)));
    ASSERT_TRUE(store.LoadSession(u"Long", common));
    EXPECT_EQ(store.Settings().host, u"long.example.net:5901");
}

TEST(StoreEncryption, EncryptValueFollowsTheStoredForm) {
    TempConfigFolder folder;
    SettingsManager store;
    const std::u16string empty = store.EncryptValue(u"", u"pw");
    ASSERT_EQ(empty.size(), 2048u);
    // 16 digits are one Blowfish block of 8 bytes, and 2048 digits are 128 such blocks. All equal
    // the first because an empty text fills each block alike and each block is encrypted by
    // itself.
    for (std::size_t group = 1; group < 128; ++group) EXPECT_EQ(empty.substr(group * 16, 16), empty.substr(0, 16));
    EXPECT_EQ(store.DecryptValue(store.EncryptValue(u"Caf\u00E9 cr\u00E8me", u"pw"), u"pw"), u"Caf\u00E9 cr\u00E8me");
    // Text the ANSI code page cannot hold becomes its replacement character.
    EXPECT_EQ(store.DecryptValue(store.EncryptValue(u"\u4E2D", u"pw"), u"pw"), u"?");
}

TEST(StoreEncryption, DamagedValuesDecryptAsTheirAnsiBytesDo) {
    // Characters beyond ASCII among the digits read as the code page makes
    // them; the text's own digits are read straight from the text.
    TempConfigFolder folder;
    SettingsManager store;
    // The reference path: convert the whole stored text to ANSI and decrypt that with a cipher
    // keyed here. DecryptValue must agree with it for every text in the list.
    BlowfishCipher cipher;
    encrypted_value::KeyCipher(cipher, "pw");
    const std::u16string value = store.EncryptValue(u"a text of more than one block", u"pw");
    // In order: the value intact; cut to 40 digits, two and a half blocks; its first digit
    // replaced; digits 17 and 18, counted from 0, replaced with the length kept; and two
    // characters that are no hex digits put in front, which shifts all the rest.
    const std::u16string damaged[] = {value, value.substr(0, 40), u"\u00C9" + value.substr(1),
                                      value.substr(0, 17) + u"\uFF21\u00E9" + value.substr(19), u"zz" + value};
    for (const std::u16string& stored : damaged) {
        EXPECT_EQ(store.DecryptValue(stored, u"pw"), FromAnsi(encrypted_value::Decrypt(ToAnsi(stored), cipher)));
    }
    EXPECT_EQ(store.DecryptValue(value, u"pw"), u"a text of more than one block");
}

TEST(StoreEncryption, SettingAFirstPasswordEncryptsEverySection) {
    TempConfigFolder folder;
    const SessionSettings a = SampleSession(u"a");
    SessionSettings b = SampleSession(u"b");
    b.useRepeater = true;
    Save(u"A", a);
    Save(u"B", b);
    SettingsManager().WriteTheme(u"Tablet Light");

    // The new password comes first, then the present one, which is empty for a plain file.
    SettingsManager().ChangePassword(u"first", u"");

    SettingsManager store;
    EXPECT_TRUE(store.IsEncrypted());
    EXPECT_TRUE(store.CheckPassword(u"first"));
    ASSERT_TRUE(store.LoadSession(u"A", u"first"));
    EXPECT_EQ(store.Settings(), Named(a, u"A"));
    ASSERT_TRUE(store.LoadSession(u"B", u"first"));
    EXPECT_EQ(store.Settings(), Named(b, u"B"));
    EXPECT_FALSE(store.LoadSession(u"A", u""));
    EXPECT_EQ(store.ReadTheme(), u"Tablet Light");  // the style stays plain
    // The reserved sections were re-saved like sessions, as the format has it.
    EXPECT_TRUE(IsEncryptedValue(Stored(folder, u"theme", u"host")));
    // The theme section had no cursorType; it was loaded like a session, got the load default 2,
    // and was written with it.
    EXPECT_EQ(Stored(folder, u"theme", u"cursorType"), u"2");
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"A", u"B", u"theme"};
    EXPECT_EQ(store.ReadSections(), sections);
}

TEST(StoreEncryption, ChangingThePasswordRekeysEverything) {
    TempConfigFolder folder;
    const SessionSettings a = SampleSession(u"a");
    Save(u"A", a, u"old");
    Save(u"B", SampleSession(u"b"), u"old");

    SettingsManager().ChangePassword(u"new", u"old");
    SettingsManager store;
    EXPECT_TRUE(store.CheckPassword(u"new"));
    EXPECT_FALSE(store.CheckPassword(u"old"));
    EXPECT_FALSE(store.LoadSession(u"A", u"old"));
    ASSERT_TRUE(store.LoadSession(u"A", u"new"));
    EXPECT_EQ(store.Settings(), Named(a, u"A"));

    // The same password again rewrites under it and succeeds.
    SettingsManager().ChangePassword(u"new", u"new");
    SettingsManager again;
    ASSERT_TRUE(again.LoadSession(u"B", u"new"));
    EXPECT_EQ(again.Settings().user, u"admin-b");
}

TEST(StoreEncryption, ChangingWithAPasswordThatDoesNotOpenTheFileWritesNothing) {
    TempConfigFolder folder;
    Save(u"A", SampleSession(u"a"), u"right");
    Save(u"B", SampleSession(u"b"), u"right");
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());

    EXPECT_THROW(SettingsManager().ChangePassword(u"new", u"wrong"), AppError);
    // After a cancelled start-up prompt the program holds no password.
    EXPECT_THROW(SettingsManager().ChangePassword(u"new", u""), AppError);
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    // No temporary file may be left beside the configuration either.
    EXPECT_TRUE(folder.OtherFiles().empty());
}

TEST(StoreEncryption, AFileWithoutSectionsGetsNothingWrittenByAPasswordChange) {
    TempConfigFolder folder;
    // This is no error, though there is nothing to encrypt.
    SettingsManager().ChangePassword(u"first", u"");
    EXPECT_FALSE(FileExists(folder.ConfigPath()));
    EXPECT_FALSE(SettingsManager().IsEncrypted());

    // The marker then comes with the first session saved under the password.
    Save(u"New", SampleSession(u"n"), u"first");
    EXPECT_TRUE(SettingsManager().IsEncrypted());
}

// A re-key encodes the sections in batches as the file is written: every
// session of many batches comes back with its own values, in file order.
TEST(StoreEncryption, ARekeyOfManySessionsKeepsEachSessionsOwnValues) {
    TempConfigFolder folder;
    constexpr int kSessions = 600;  // more than two batches
    std::vector<SettingsManager::SessionToSave> sessions;
    for (int i = 0; i < kSessions; ++i) {
        const std::u16string n = Decimal(i);
        SessionSettings settings = SampleSession(u"s" + n);
        settings.name = u"Session " + n;
        // Neighbours differ in viewOnly and in the number within their texts, so values that slip
        // by one session in a batch are noticed.
        settings.viewOnly = i % 2 == 0;
        sessions.push_back({settings, false});
    }
    SettingsManager().SaveSessions(sessions, u"old");
    const std::vector<std::u16string> before = SettingsManager().ReadSections();

    SettingsManager().ChangePassword(u"new", u"old");

    SettingsManager store;
    EXPECT_EQ(store.ReadSections(), before);
    for (const SettingsManager::SessionToSave& session : sessions) {
        ASSERT_TRUE(store.LoadSession(session.settings.name, u"new"));
        // Stops at the first session that differs and prints its name, rather than reporting
        // hundreds.
        ASSERT_EQ(store.Settings(), session.settings) << Utf16ToUtf8(session.settings.name);
    }
}

// The configuration file on disk: interchange with the Windows profile
// functions, character encodings, atomic replacement and write failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

#include "WinTestSupport.h"
#include "common/AppError.h"
#include "storage/BackgroundFileWriter.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"

namespace {

void Save(std::u16string_view name, const SessionSettings& settings, std::u16string_view password = u"") {
    SettingsManager store;
    store.Settings() = settings;
    store.SaveSession(name, password);
}

// The default text tells a missing key from an empty value. 8192 characters leave room for an
// encrypted value of 2048 digits; a buffer too small would cut it without an error here. The
// returned length leaves out the final null.
std::wstring ProfileString(const std::wstring& path, const std::u16string& section, std::u16string_view key) {
    std::vector<wchar_t> buffer(8192);
    const DWORD length = ::GetPrivateProfileStringW(WidePtr(section), ToWide(key).c_str(), L"<default>", buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), path.c_str());
    return std::wstring(buffer.data(), length);
}

std::vector<std::wstring> ProfileSectionNames(const std::wstring& path) {
    std::vector<wchar_t> buffer(65536);
    const DWORD length = ::GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::wstring> names;
    // The names come one after another, each ended by a null, with one more null at the end. For A
    // and BC, p stands at 0, then at 2, and at 5 the loop ends.
    for (const wchar_t* p = buffer.data(); p < buffer.data() + length && *p; p += wcslen(p) + 1) names.emplace_back(p);
    return names;
}

// The profile functions cache files; make them read the disk again.
void FlushProfileCache(const std::wstring& path) { ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()); }

// A refused write names the file and Windows' reason for it.
std::u16string UnableToWrite(const std::wstring& path, DWORD reason) {
    // Tests compare the whole message, so the punctuation here must match what the store throws.
    return u"Unable to write to " + ToU16(path) + u": " + WindowsErrorText(reason) + u".";
}

// For refusals that Windows may report with more than one code; the message must match one of them
// in full.
bool IsUnableToWriteWithOneOf(const std::u16string& message, const std::wstring& path,
                              std::initializer_list<DWORD> reasons) {
    return std::any_of(reasons.begin(), reasons.end(),
                       [&](DWORD reason) { return message == UnableToWrite(path, reason); });
}

}  // namespace

TEST(StoreFiles, FilesWeWriteReadTheSameThroughTheProfileFunctions) {
    TempConfigFolder folder;
    SessionSettings plain = SampleSession(u"plain");
    // The profile functions trim blanks around a value and take off a pair of quotes. This value
    // and the next therefore come back whole below only if the store writes them with quotes of
    // its own around them.
    plain.host = u"  blanks around  ";
    plain.user = u"\"quoted\"";
    plain.notification = u"caf\u00E9 \u4E2D\u6587";
    Save(u"Plain \u00C4", plain);
    Save(u"Second", SampleSession(u"second"));
    SettingsManager().WriteTheme(u"Glossy");
    FlushProfileCache(folder.ConfigPath());

    const std::wstring path = folder.ConfigPath();
    EXPECT_EQ(ProfileSectionNames(path), (std::vector<std::wstring>{L"ZeltoViewer", L"Plain \u00C4", L"Second", L"theme"}));
    EXPECT_EQ(ProfileString(path, u"Plain \u00C4", u"host"), L"  blanks around  ");
    EXPECT_EQ(ProfileString(path, u"SECOND", u"user"), L"admin-second");
    EXPECT_EQ(ProfileString(path, u"Plain \u00C4", u"user"), L"\"quoted\"");
    EXPECT_EQ(ProfileString(path, u"Plain \u00C4", u"notification"), L"caf\u00E9 \u4E2D\u6587");
    EXPECT_EQ(ProfileString(path, u"Plain \u00C4", u"cursorType"), L"3");
    EXPECT_EQ(ProfileString(path, u"theme", u"theme"), L"Glossy");
    EXPECT_EQ(ProfileString(path, u"ZeltoViewer", u"e"), ToWide(kMarkerText));

    // Encrypted values come back whole, all 2048 digits.
    SettingsManager().ChangePassword(u"pw", u"");
    // ChangePassword has rewritten the file since the last read, so the cache must be dropped once
    // more.
    FlushProfileCache(path);
    const std::wstring value = ProfileString(path, u"Second", u"host");
    EXPECT_EQ(value.size(), 2048u);
    EXPECT_EQ(SettingsManager().DecryptValue(ToU16(value), u"pw"), u"second.example.net:5901");
}

TEST(StoreFiles, FilesTheProfileFunctionsWriteReadTheSameThroughTheStore) {
    TempConfigFolder folder;
    const std::wstring path = folder.ConfigPath();
    ::WritePrivateProfileStringW(L"theme", L"theme", L"Windows10 SlateGray", path.c_str());
    ::WritePrivateProfileStringW(L"Legacy", L"host", L"legacy.example:5902", path.c_str());
    ::WritePrivateProfileStringW(L"Legacy", L"password", L"clear", path.c_str());
    ::WritePrivateProfileStringW(L"Legacy", L"notification", L"Caf\u00E9", path.c_str());
    ::WritePrivateProfileStringW(L"Legacy", L"viewOnly", L"1", path.c_str());
    // Also makes sure the lines just written are on disk before the store reads the file itself.
    FlushProfileCache(path);

    SettingsManager store;
    EXPECT_EQ(store.ReadTheme(), u"Windows10 SlateGray");
    ASSERT_TRUE(store.LoadSession(u"Legacy", u""));
    EXPECT_EQ(store.Settings().host, u"legacy.example:5902");
    EXPECT_EQ(store.Settings().password, u"clear");
    // The profile functions create a new file in the ANSI code page, so this letter has been
    // converted from a single byte on the way in.
    EXPECT_EQ(store.Settings().notification, u"Caf\u00E9");
    EXPECT_TRUE(store.Settings().viewOnly);

    // After the store rewrites it, the profile functions still read it all.
    Save(u"Added", SampleSession(u"added"));
    FlushProfileCache(path);
    EXPECT_EQ(ProfileString(path, u"Legacy", u"notification"), L"Caf\u00E9");
    EXPECT_EQ(ProfileString(path, u"Added", u"user"), L"admin-added");
    EXPECT_EQ(ProfileString(path, u"theme", u"theme"), L"Windows10 SlateGray");
}

TEST(StoreFiles, AnsiAndUtf8FilesAreReadAndWrittenBackAsUtf16) {
    TempConfigFolder folder;
    // Windows-1252, the ANSI code page here.
    const std::string ansi = "[Caf\xE9]\r\nhost=h\xF4te:5900\r\n";
    WriteBytes(folder.ConfigPath(), std::vector<std::uint8_t>(ansi.begin(), ansi.end()));
    {
        SettingsManager store;
        EXPECT_EQ(store.ReadSections(), std::vector<std::u16string>{u"Caf\u00E9"});
        // The name matches with the accented letter in the other case as well, so the comparison
        // ignores case beyond ASCII.
        ASSERT_TRUE(store.LoadSession(u"CAF\u00C9", u""));
        EXPECT_EQ(store.Settings().host, u"h\u00F4te:5900");
    }
    // The new name has no place in the ANSI code page; the file can hold it only because the save
    // writes the whole of it as UTF-16, the old lines too.
    Save(u"\u4E2D", SampleSession(u"cn"));
    const std::u16string text = ReadUtf16LEFile(folder.ConfigPath());
    // 24 characters are the first two lines: 8 for the header and 16 for the host, each with its
    // CR LF.
    EXPECT_EQ(text.substr(0, 24), u"[Caf\u00E9]\r\nhost=h\u00F4te:5900\r\n");
    EXPECT_NE(text.find(u"[\u4E2D]"), std::u16string::npos);

    // The three bytes EF BB BF are the UTF-8 mark; E4 B8 AD is one character, U+4E2D.
    const std::string utf8 = "\xEF\xBB\xBF[Caf\xC3\xA9]\r\nhost=\xE4\xB8\xAD\r\n";
    WriteBytes(folder.ConfigPath(), std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Caf\u00E9", u""));
    EXPECT_EQ(store.Settings().host, u"\u4E2D");
}

TEST(StoreFiles, ACrOnlyFileReadsAsTheProfileFunctionsReadIt) {
    TempConfigFolder folder;
    // Lines ended by a lone CR, as classic Mac editors save them (ANSI).
    const std::string text = std::string("[ZeltoViewer]\re=") + "ZeltoVNC Manager configuration" +
                             "\r[Office]\rhost=office.lan:5901\ruser=anna\r[Lab]\rhost=lab\r";
    WriteBytes(folder.ConfigPath(), std::vector<std::uint8_t>(text.begin(), text.end()));
    FlushProfileCache(folder.ConfigPath());

    SettingsManager store;
    const std::vector<std::u16string> sections = store.ReadSections();
    std::vector<std::wstring> wide;
    for (const std::u16string& name : sections) wide.push_back(ToWide(name));
    EXPECT_EQ(wide, ProfileSectionNames(folder.ConfigPath()));
    EXPECT_EQ(sections, (std::vector<std::u16string>{u"ZeltoViewer", u"Office", u"Lab"}));
    EXPECT_FALSE(store.IsEncrypted());
    ASSERT_TRUE(store.LoadSession(u"Office", u""));
    EXPECT_EQ(ToWide(store.Settings().host), ProfileString(folder.ConfigPath(), u"Office", u"host"));
    EXPECT_EQ(store.Settings().user, u"anna");

    // Removing one session keeps the others, written back with CR LF.
    store.DeleteSession(u"Lab");
    const std::u16string written = ReadUtf16LEFile(folder.ConfigPath());
    EXPECT_NE(written.find(u"[Office]\r\nhost=office.lan:5901\r\nuser=anna\r\n"), std::u16string::npos);
    EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"ZeltoViewer", u"Office"}));
}

TEST(StoreFiles, Utf8WithoutItsMarkIsReadAsUtf8) {
    TempConfigFolder folder;
    // As a modern editor saves it: UTF-8 with no byte-order mark.
    const std::string utf8 = "[Caf\xC3\xA9]\r\nhost=z\xC3\xBCrich.example\r\n";
    WriteBytes(folder.ConfigPath(), std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
    SettingsManager store;
    EXPECT_EQ(store.ReadSections(), std::vector<std::u16string>{u"Caf\u00E9"});
    ASSERT_TRUE(store.LoadSession(u"Caf\u00E9", u""));
    EXPECT_EQ(store.Settings().host, u"z\u00FCrich.example");
}

TEST(StoreFiles, AKilledSaveLeavesEitherTheOldOrTheNewFile) {
    TempConfigFolder folder;
    // Many sessions make every save long enough to be killed in the middle.
    IniDocument base;
    // Each session has a notification of 1000 characters, so 3000 of them make a file of over 6
    // million bytes. The number in the name keeps the names apart.
    for (int i = 0; i < 3000; ++i) {
        const std::u16string name = u"Session " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    ToU16(std::to_wstring(i));
        base.Set(name, u"host", name + u".example.net");
        base.Set(name, u"notification", std::u16string(1000, u'n'));
    }
    WriteBytes(folder.ConfigPath(), Utf16LEFile(base.ToText()));
    // Makes the two whole files a save may leave, through the store itself. The rounds compare
    // complete contents, so saving the same target over either file must give the same bytes. A is
    // saved last, so the first round starts from it.
    Save(u"Target", AtomicityTarget(u'B'));
    const std::vector<std::uint8_t> contentB = ReadBytes(folder.ConfigPath());
    Save(u"Target", AtomicityTarget(u'A'));
    const std::vector<std::uint8_t> contentA = ReadBytes(folder.ConfigPath());
    // Were they equal, the rounds could not tell which save they see.
    ASSERT_NE(contentA, contentB);

    const std::wstring writer = ExecutableFolder() + L"\\store_writer.exe";
    std::random_device seedSource;
    // Printed with a failure, so the pauses of a failed run can be made again.
    const unsigned seed = seedSource();
    std::mt19937 random(seed);
    // Kill points spread over the saves that follow the first one.
    std::uniform_int_distribution<int> pause(0, 400);
    int seenA = 0;
    int seenB = 0;
    for (int round = 0; round < 12; ++round) {
        // The process id and the round keep the event apart from those of other rounds and of
        // another test run at the same time.
        const std::wstring eventName = L"ZeltoStoreWriter-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(round);
        // Made before the child starts, which gets its name on the command line. It is a
        // manual-reset event that starts unset.
        UniqueHandle firstSaveDone(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        ASSERT_TRUE(firstSaveDone);
        // CreateProcessW may write to the command line, so it needs a buffer of its own that can
        // change. The quotes keep paths with blanks whole.
        std::wstring commandLine = L"\"" + writer + L"\" \"" + folder.Folder() + L"\" " + eventName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(writer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &process))
            << "error " << ::GetLastError() << " starting " << std::string(writer.begin(), writer.end());
        // The two handles get their owners at once, so they are closed at the end of the round
        // whatever the checks say.
        UniqueHandle processHandle(process.hProcess);
        UniqueHandle threadHandle(process.hThread);
        // Started and saving: the kill then lands at a random point of the saves.
        EXPECT_EQ(::WaitForSingleObject(firstSaveDone.Get(), 20000), WAIT_OBJECT_0) << "round " << round;
        ::Sleep(static_cast<DWORD>(pause(random)));
        ::TerminateProcess(processHandle.Get(), 1);
        ::WaitForSingleObject(processHandle.Get(), 10000);

        // The wait above lets the killed process end before the file is read. Each round goes on
        // from the file the last kill left.
        const std::vector<std::uint8_t> content = ReadBytes(folder.ConfigPath());
        const bool isA = content == contentA;
        const bool isB = content == contentB;
        EXPECT_TRUE(isA || isB) << "round " << round << ", seed " << seed << ", " << content.size() << " bytes";
        seenA += isA;
        seenB += isB;
    }
    // Saves really ran between the kills: both contents turned up.
    EXPECT_GT(seenA, 0) << "seed " << seed;
    EXPECT_GT(seenB, 0) << "seed " << seed;
}

TEST(StoreFiles, AFileHeldOpenByAnotherProgramFailsTheWriteAndStaysAsItWas) {
    TempConfigFolder folder;
    Save(u"Kept", SampleSession(u"kept"));
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    {
        // Open without delete sharing: the file cannot be replaced.
        UniqueHandle holder(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        // A try block and not EXPECT_THROW, since the text of the error is checked as well.
        try {
            Save(u"Other", SampleSession(u"other"));
            ADD_FAILURE() << "the save should fail";
        } catch (const AppError& error) {
            EXPECT_TRUE(IsUnableToWriteWithOneOf(error.Message(), folder.ConfigPath(),
                                                 {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}))
                << Utf16ToUtf8(error.Message());
        }
    }
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    EXPECT_TRUE(folder.OtherFiles().empty());
    Save(u"Other", SampleSession(u"other"));  // works again once the file is free
    EXPECT_EQ(SettingsManager().ReadSections().size(), 3u);
}

TEST(StoreFiles, AFileThatCannotBeReadIsNeverOverwritten) {
    TempConfigFolder folder;
    Save(u"Precious", SampleSession(u"precious"));
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    {
        // Share mode 0: while this handle is open, no one else can open the file, not even to
        // read.
        UniqueHandle exclusive(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(exclusive);
        SettingsManager store;
        EXPECT_TRUE(store.ReadSections().empty());  // read like a missing file
        store.Settings() = SampleSession(u"new");
        // The store found no sections. If it saved now, a file with New alone would take the place
        // of Precious.
        EXPECT_THROW(store.SaveSession(u"New", u""), AppError);
    }
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
}

TEST(StoreFiles, APasswordSetBeforeAnySessionWritesNothingButNeedsAPlaceForTheFile) {
    TempConfigFolder root;
    // False says that nothing was written; once a section exists, the same call returns true
    // further down.
    EXPECT_FALSE(SettingsManager().ChangePassword(u"P", u""));
    EXPECT_FALSE(FileExists(root.ConfigPath()));
    EXPECT_TRUE(root.OtherFiles().empty());  // the probe of the folder is gone
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"a");
        store.SaveSession(u"A", u"");
    }
    EXPECT_TRUE(SettingsManager().ChangePassword(u"P", u""));

    // A plain file stands where the folder should be, so no path below it can exist, and the probe
    // must fail even though there would be a password change with nothing to write.
    const std::wstring blocker = root.Folder() + L"\\blocker";
    WriteBytes(blocker, {'x'});
    SetConfigFolderForTesting(blocker);
    // Stays empty if nothing is thrown, so the comparison below then fails.
    std::u16string message;
    try {
        SettingsManager().ChangePassword(u"P", u"");
    } catch (const AppError& error) {
        message = error.Message();
    }
    // Set back before the checks, so it happens however they turn out.
    SetConfigFolderForTesting(root.Folder());
    EXPECT_EQ(message, UnableToWrite(blocker + L"\\config.ini", ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ReadBytes(blocker), (std::vector<std::uint8_t>{'x'}));
}

TEST(StoreFiles, AFolderThatCannotBeCreatedFailsTheFirstWrite) {
    TempConfigFolder root;
    const std::wstring blocker = root.Folder() + L"\\blocker";
    WriteBytes(blocker, {'x'});
    const std::wstring folder = blocker + L"\\ZeltoVNCManager";
    SetConfigFolderForTesting(folder);
    // The outer try sets the folder back when something unexpected is thrown, then passes the
    // error on; the normal path does it at the end.
    try {
        // Opening the store and reading from it do not fail; the missing folder shows only at the
        // first write.
        SettingsManager store;
        EXPECT_EQ(store.ReadTheme(), u"Windows10");
        try {
            store.WriteTheme(u"Glossy");
            ADD_FAILURE() << "the write should fail";
        } catch (const AppError& error) {
            EXPECT_EQ(error.Message(), UnableToWrite(folder + L"\\config.ini", ERROR_PATH_NOT_FOUND));
        }
    } catch (...) {
        SetConfigFolderForTesting(root.Folder());
        throw;
    }
    SetConfigFolderForTesting(root.Folder());
}

// The save's writer thread: chunks reach the file in order, and a write the
// system refuses ends the save with the system's error instead of hanging
// the chunks that follow.
TEST(BackgroundFileWriterTest, WritesInOrderAndReportsARefusedWrite) {
    TempConfigFolder folder;
    const std::wstring path = folder.ConfigPath() + L".chunks";
    {
        UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        // Declared after file, so it is destroyed before the handle it writes to is closed.
        BackgroundFileWriter writer(file.Get());
        // 26 chunks of 100,000 characters, each of one letter, so the letter tells which chunk
        // lies where.
        for (char16_t c = u'a'; c <= u'z'; ++c) writer.Put(std::u16string(100000, c));
        EXPECT_TRUE(writer.Finish());
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 26u * 100000 * 2);
    // A chunk is 200,000 bytes, and its first byte is the low half of its letter: the letter c
    // stands at 400,000, for example.
    for (std::size_t c = 0; c < 26; ++c) ASSERT_EQ(bytes[c * 200000], 'a' + c) << c;

    // A handle opened without write access makes the writes below fail.
    UniqueHandle readOnly(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(readOnly);
    BackgroundFileWriter refused(readOnly.Get());
    for (int i = 0; i < 10; ++i) refused.Put(std::u16string(1000, u'x'));  // more than may wait
    EXPECT_FALSE(refused.Finish());
    // Windows keeps the last error for each thread, and the write failed on the writer's own;
    // Finish must carry the code over to this one.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The start's look at the file's two ends: only whole lines count, and the
// last piece's lines before a header belong to no section.
TEST(StoreFiles, TheEndsOfAFileReadOnlyWholeLines) {
    TempConfigFolder folder;
    const std::wstring path = folder.ConfigPath();
    constexpr std::size_t kPiece = 64u << 10;  // characters at each end
    const std::u16string head = u"[ZeltoViewer]\r\ne=marker\r\n[Big]\r\nuser=";
    // A text of `size` characters: `before` ends a long value, `tail` is the
    // file's last piece.
    const auto file = [&](std::u16string_view before, std::u16string_view tail) {
        std::u16string text = head;
        // Fills up so that head, the a's and before come to exactly 2 * kPiece characters. With
        // last brought to kPiece, tail starts exactly where the last of three pieces does.
        text.append(2 * kPiece - head.size() - before.size(), u'a');
        text += before;
        std::u16string last(tail);
        last.append(kPiece - last.size() - 2, u'b');
        return text + last + u"\r\n";
    };
    struct Case {
        const char* what;
        std::u16string before;
        std::u16string tail;
        std::optional<std::u16string> theme;
    };
    // Where before is empty, the a's run on into [theme], which then does not start a line. In the
    // third case the CR closes one piece and the LF opens the next. The closing z= takes the b's
    // as its value, so the filler makes no stray line.
    const Case cases[] = {
        {"a header cut off its line", u"", u"[theme]\r\ntheme=Glossy\r\nz=", std::nullopt},
        {"a header on a line of its own", u"\r\n", u"x\r\n[theme]\r\ntheme=Glossy\r\nz=", u"Glossy"},
        {"a line end split in two", u"\r", u"\n[theme]\r\ntheme=Glossy\r\nz=", u"Glossy"},
        {"an entry before any header", u"\r\n", u"x\r\ntheme=Glossy\r\n[other]\r\nz=", std::nullopt},
    };
    for (const Case& c : cases) {
        WriteBytes(path, Utf16LEFile(file(c.before, c.tail)));
        const std::optional<ConfigEnds> ends = ReadConfigEnds(path);
        ASSERT_TRUE(ends) << c.what;
        EXPECT_EQ(ends->first.Get(u"ZeltoViewer", u"e"), std::optional<std::u16string_view>(u"marker")) << c.what;
        // The long value runs past the first piece: it is not read as cut.
        EXPECT_FALSE(ends->first.Get(u"Big", u"user")) << c.what;
        const std::optional<std::u16string_view> theme = ends->last.Get(u"theme", u"theme");
        EXPECT_EQ(theme ? std::optional<std::u16string>(*theme) : std::nullopt, c.theme) << c.what;
    }

    // Nothing from a file too small for two pieces, or one in another encoding.
    WriteBytes(path, Utf16LEFile(u"[theme]\r\ntheme=Glossy\r\n"));
    // 23 characters, far fewer than two pieces of 65,536.
    EXPECT_FALSE(ReadConfigEnds(path));
    std::string utf8 = "[theme]\r\ntheme=Glossy\r\n";
    // Long enough for two pieces of 65,536 two-byte characters, 262,144 bytes, so it is the
    // encoding and not the size that rules it out.
    utf8.append(4 * kPiece, 'a');
    WriteBytes(path, std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
    EXPECT_FALSE(ReadConfigEnds(path));
    ::DeleteFileW(path.c_str());
    EXPECT_FALSE(ReadConfigEnds(path));
}

// The store against hostile and unlucky use: reserved names, other copies of
// the program writing the same file, left-over temporary files, a file that
// cannot be read.

#include <gtest/gtest.h>

#include <set>

#include "WinTestSupport.h"
#include "common/AppError.h"
#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "storage/ConfigFile.h"
#include "storage/Settingsmanager.h"

namespace {

// Each call builds its own SettingsManager, so two calls in a row stand for two copies of the
// program, not for one that remembers its earlier save. The default empty password saves to a
// plain, unencrypted file.
void Save(std::u16string_view name, const SessionSettings& settings, std::u16string_view password = u"") {
    SettingsManager store;
    store.Settings() = settings;
    store.SaveSession(name, password);
}

// Turns a refusal into text that a test can compare, so the test goes on after it. An action that
// succeeds gives "(no error)", which makes a comparison with an expected message fail readably.
// Exceptions other than AppError pass through and fail the test.
std::u16string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.Message();
    }
    return u"(no error)";
}

// Share mode 0 makes other attempts to open the file fail until the returned handle is closed, so
// its scope sets how long the file is unreadable. It needs a file that exists already, and the
// open itself fails while someone else has that file open.
UniqueHandle HoldExclusively(const std::wstring& path) {
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

TEST(StoreIntegrity, TheReservedSectionsNeverTakeOrLoseASessionInAnyLetterCase) {
    TempConfigFolder folder;
    // Written by hand because a save would not produce it: the marker section is in lower case and
    // comes after [Theme]. That way the loop also shows that the sections are found whatever their
    // case.
    const std::u16string file = u"[Theme]\r\ntheme=Glossy\r\n[zeltoviewer]\r\ne=ZeltoVNC Manager configuration\r\n"
                                u"[Real]\r\nhost=r\r\n";
    WriteBytes(folder.ConfigPath(), Utf16LEFile(file));
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    // Both reserved names in several spellings; the last one has blanks around it, so a padded
    // name must not slip past the check.
    for (const std::u16string name : {u"ZeltoViewer", u"zeltoviewer", u"ZELTOVIEWER", u"theme", u"THEME", u" Theme "}) {
        SCOPED_TRACE(ToWide(name).c_str());
        EXPECT_TRUE(IsReservedSectionName(name));
        // If the save went through, MessageOf would give "(no error)", which lacks this phrase,
        // and the check would fail.
        EXPECT_NE(MessageOf([&] { Save(name, SampleSession(u"x")); }).find(u"keeps its own settings"),
                  std::u16string::npos);
        // Unlike a save, deleting a reserved name is silent: an exception here would end the test.
        // The byte comparison below then covers both the refused save and the ignored deletion.
        SettingsManager().DeleteSession(name);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    }
    // The whole name is compared, not its beginning, so a session may be called "Themes".
    EXPECT_FALSE(IsReservedSectionName(u"Themes"));
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Glossy");
}

TEST(StoreIntegrity, ASaveMatchesAStoredNameInAnyLetterCase) {
    TempConfigFolder folder;
    Save(u"Alpha", SampleSession(u"a"));
    SettingsManager store;
    // The answer is the spelling held by the file, not the one asked for.
    EXPECT_EQ(store.StoredSessionName(u"alpha"), u"Alpha");
    // Trailing blanks do not count either, while a longer name such as "Alphas" is a different
    // session and gives no value.
    EXPECT_EQ(store.StoredSessionName(u"ALPHA  "), u"Alpha");
    EXPECT_EQ(store.StoredSessionName(u"Alpha"), u"Alpha");
    EXPECT_EQ(store.StoredSessionName(u"Alphas"), std::nullopt);
    EXPECT_EQ(store.StoredSessionName(u"ZeltoViewer"), std::nullopt);  // the marker is no session
}

TEST(StoreIntegrity, AStoreThatReadTheFileEarlierKeepsWhatAnotherCopySavedSince) {
    TempConfigFolder folder;
    Save(u"First", SampleSession(u"first"));
    // This store's view of the file dates from before "Second" exists. Its save has to add to the
    // file as it is by then; writing back its own older view would drop "Second".
    SettingsManager early;
    ASSERT_TRUE(early.LoadSession(u"First", u""));  // reads the file now
    Save(u"Second", SampleSession(u"second"));        // another copy saves meanwhile
    early.Settings() = SampleSession(u"third");
    early.SaveSession(u"Third", u"");
    // The order matters as well: the marker comes first, then the sessions in the order in which
    // they were saved.
    EXPECT_EQ(SettingsManager().ReadSections(),
              (std::vector<std::u16string>{u"ZeltoViewer", u"First", u"Second", u"Third"}));
}

TEST(StoreIntegrity, ACopyWhosePasswordNoLongerOpensTheFileWritesNothing) {
    const std::u16string changed = std::u16string(kChangedByAnotherCopyMessage);
    // In both rows this copy starts with the right password, since thisCopy equals before; only
    // the change to after makes it wrong.
    struct Case {
        const char* what;
        std::u16string thisCopy;  // the master password this copy holds
        std::u16string before;    // the file's password when this copy read it
        std::u16string after;     // ... after another copy changed it
    };
    const Case cases[] = {
        {"changed from P1 to P2", u"P1", u"P1", u"P2"},
        {"set on a plain file", u"", u"", u"P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempConfigFolder folder;
        Save(u"Shared", SampleSession(u"shared"), c.before);
        SettingsManager thisCopy;
        // The load must succeed before the password changes, so that the refusal further down can
        // only come from that change.
        ASSERT_TRUE(thisCopy.LoadSession(u"Shared", c.thisCopy));
        // The new password comes first, the current one second.
        SettingsManager().ChangePassword(c.after, c.before);
        // Taken after the re-key, so a later difference can only come from one of the two attempts
        // that must be refused.
        const std::vector<std::uint8_t> rekeyed = ReadBytes(folder.ConfigPath());

        thisCopy.Settings() = SampleSession(u"mine");
        EXPECT_EQ(MessageOf([&] { thisCopy.SaveSession(u"Mine", c.thisCopy); }), changed);
        // Here a new store, which has no earlier view of the file, gets the outdated password. It
        // must be refused with the same message, or P3 would replace the other copy's password.
        EXPECT_EQ(MessageOf([&] { SettingsManager().ChangePassword(u"P3", c.thisCopy); }), changed);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), rekeyed);
        // The password set by the other copy still opens the session after both refusals.
        SettingsManager after;
        EXPECT_TRUE(after.LoadSession(u"Shared", c.after));
    }
}

TEST(StoreIntegrity, ACopyWhosePasswordNoLongerOpensTheFileNeitherRemovesNorPutsBack) {
    const std::u16string changed = std::u16string(kChangedByAnotherCopyMessage);
    // One password fewer than in the test above: both sessions are saved under the password this
    // copy holds.
    struct Case {
        const char* what;
        std::u16string thisCopy;  // the master password this copy holds
        std::u16string after;     // the file's password after another copy changed it
    };
    const Case cases[] = {
        {"changed from P1 to P2", u"P1", u"P2"},
        {"set on a plain file", u"", u"P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempConfigFolder folder;
        Save(u"Kept", SampleSession(u"kept"), c.thisCopy);
        Save(u"Gone", SampleSession(u"gone"), c.thisCopy);
        SettingsManager thisCopy;
        ASSERT_TRUE(thisCopy.LoadSession(u"Gone", c.thisCopy));
        SettingsManager().ChangePassword(c.after, c.thisCopy);  // the other copy
        const std::vector<std::uint8_t> rekeyed = ReadBytes(folder.ConfigPath());

        // A removal needs the file's current password just as a save does, even though it adds no
        // data of its own.
        EXPECT_EQ(MessageOf([&] { thisCopy.RemoveSession(u"Gone", c.thisCopy); }), changed);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), rekeyed);

        // A removal the other copy made, offered for undo here: the marker
        // it was removed under is the file's, but this copy's password is
        // not the file's.
        std::optional<SettingsManager::RemovedSession> removed = SettingsManager().RemoveSession(u"Gone", c.after);
        // The next steps dereference the optional, so the test must stop here if nothing was
        // removed.
        ASSERT_TRUE(removed.has_value());
        const std::vector<std::uint8_t> withoutGone = ReadBytes(folder.ConfigPath());
        EXPECT_EQ(MessageOf([&] { thisCopy.RestoreSession(*removed, c.thisCopy); }), changed);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), withoutGone);
        // The copy that holds the file's password puts it back.
        SettingsManager().RestoreSession(*removed, c.after);
        // Comparing with the bytes from before the removal is stricter than loading the session: a
        // section whose stored text differed would fail even if it gave the same settings.
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), rekeyed);
    }
}

TEST(StoreIntegrity, APasswordSetOnAnEmptyFileStillSavesAfterAnotherCopyChangedOnlyTheStyle) {
    TempConfigFolder folder;
    SettingsManager().ChangePassword(u"P", u"");  // nothing to re-key: the marker comes with the first save
    SettingsManager().WriteTheme(u"Glossy");      // another copy stores a style
    // The file now has a style but no marker. The save must not take that for a change of password
    // by another copy, and it must keep the style, as the last check shows.
    Save(u"First", SampleSession(u"first"), u"P");
    SettingsManager store;
    EXPECT_TRUE(store.CheckPassword(u"P"));
    EXPECT_TRUE(store.LoadSession(u"First", u"P"));
    EXPECT_EQ(store.ReadTheme(), u"Glossy");
}

TEST(StoreIntegrity, TwoProcessesSavingAtOnceLoseNoSession) {
    TempConfigFolder folder;
    const std::wstring writer = ExecutableFolder() + L"\\store_writer.exe";
    // The process id in the name keeps two test runs at the same time from sharing one event.
    const std::wstring eventName = L"ZeltoStoreStart-" + std::to_wstring(::GetCurrentProcessId());
    // Manual reset and not yet signalled: one SetEvent lets both writers go, including one that
    // starts to wait later. An auto-reset event would release only one of them.
    UniqueHandle start(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(start);
    constexpr int kEach = 200;
    std::vector<UniqueHandle> processes;
    for (const wchar_t* prefix : {L"left", L"right"}) {
        // The paths are quoted because they may contain blanks. The string is not const because
        // CreateProcessW may write to the command line buffer it is given.
        std::wstring commandLine = L"\"" + writer + L"\" \"" + folder.Folder() + L"\" " + eventName + L" " + prefix +
                                   L" " + std::to_wstring(kEach);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(writer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &process));
        ::CloseHandle(process.hThread);
        // The process handle is kept for the wait and the exit code below; the thread handle is
        // not needed for either.
        processes.emplace_back(process.hProcess);
    }
    ::SetEvent(start.Get());
    for (UniqueHandle& process : processes) {
        // Up to four minutes for each process.
        ASSERT_EQ(::WaitForSingleObject(process.Get(), 240000), WAIT_OBJECT_0);
        // Starts as a failure, so a query that fails does not count as success.
        DWORD exitCode = 1;
        ::GetExitCodeProcess(process.Get(), &exitCode);
        EXPECT_EQ(exitCode, 0u);
    }
    const std::vector<std::u16string> sections = SettingsManager().ReadSections();
    const std::set<std::u16string> names(sections.begin(), sections.end());
    // With 200 saves by each process this is 401 names. The set counts a repeated name once, so a
    // duplicate cannot make up for a lost session.
    EXPECT_EQ(names.size(), 2u * kEach + 1);  // and the marker
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(names.count(u"left" + ToU16(std::to_wstring(i)))) << i;
        EXPECT_TRUE(names.count(u"right" + ToU16(std::to_wstring(i)))) << i;
    }
    // A temporary file left behind by one of the 400 saves would show up here.
    EXPECT_TRUE(folder.OtherFiles().empty());
}

TEST(StoreIntegrity, ASaveDeletesTempFilesKilledSavesLeftButNotOneASaveHoldsOpen) {
    TempConfigFolder folder;
    Save(u"First", SampleSession(u"first"));
    // The first three names have the form a save uses: three hexadecimal numbers joined by
    // hyphens, then .tmp, in either letter case. The fourth lies beside them but does not have
    // that form, so it has to survive.
    const std::wstring stale1 = folder.ConfigPath() + L".1f4-2b7c9a-0.tmp";
    const std::wstring stale2 = folder.ConfigPath() + L".A0-FFFF-12.TMP";
    const std::wstring running = folder.ConfigPath() + L".2a8-2b7d00-3.tmp";
    const std::wstring notOurs = folder.ConfigPath() + L".backup.tmp";
    for (const std::wstring& path : {stale1, stale2, running, notOurs}) WriteBytes(path, {'x'});
    {
        // A save in progress holds its temporary file without delete sharing.
        UniqueHandle inProgress(::CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(inProgress);
        // The save has to succeed although one of the matching files cannot be deleted; an
        // exception here would end the test.
        Save(u"Second", SampleSession(u"second"));
    }
    EXPECT_FALSE(FileExists(stale1));
    EXPECT_FALSE(FileExists(stale2));
    EXPECT_TRUE(FileExists(running));
    EXPECT_TRUE(FileExists(notOurs));
    // The marker, First and Second.
    EXPECT_EQ(SettingsManager().ReadSections().size(), 3u);
}

TEST(StoreIntegrity, SaveTempFileNames) {
    // The longest accepted name has groups of 8, 16 and 8 digits. A pattern that is too loose
    // would delete files of other origin, one that is too strict would leave old temporary files
    // lying about.
    const struct {
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"config.ini.1f4-2b7c9a-0.tmp", true},
        {L"CONFIG.INI.a-b-c.TMP", true},
        {L"config.ini.ffffffff-ffffffffffffffff-ffffffff.tmp", true},
        {L"config.ini.1f4-2b7c9a.tmp", false},       // two numbers
        {L"config.ini.1f4-2b7c9a-0-1.tmp", false},   // four
        {L"config.ini.1f4--0.tmp", false},           // an empty one
        {L"config.ini.1g4-2b-0.tmp", false},         // not hexadecimal
        {L"config.ini.backup.tmp", false},
        {L"config.ini.tmp", false},
        {L"other.ini.1-2-3.tmp", false},
        {L"config.ini.1-2-3.tmp.bak", false},
        {L"config.ini.11111111111111111-2-3.tmp", false},  // longer than any number it writes
    };
    for (const auto& c : cases) EXPECT_EQ(IsSaveTempFileName(c.name, L"config.ini"), c.matches) << c.name;
}

TEST(StoreIntegrity, AFileThatCannotBeReadSaysWhyAndRefusesEveryWriteIncludingARekey) {
    TempConfigFolder folder;
    Save(u"Precious", SampleSession(u"precious"));
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    {
        // Held only within this block: the handle has to be closed before the file is read again
        // and compared below.
        UniqueHandle exclusive = HoldExclusively(folder.ConfigPath());
        ASSERT_TRUE(exclusive);
        SettingsManager store;
        const std::optional<std::u16string> problem = store.ReadProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_FALSE(problem->empty());
        const std::u16string unableToWrite = u"Unable to write to " + ToU16(folder.ConfigPath());
        // A file that cannot be read must not be taken for an empty one. Otherwise a re-key would
        // find no sessions to convert and could replace the file, losing "Precious".
        EXPECT_EQ(MessageOf([&] { store.ChangePassword(u"new", u""); }), unableToWrite);
        EXPECT_EQ(MessageOf([&] { store.WriteTheme(u"Glossy"); }), unableToWrite);
    }
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    EXPECT_EQ(SettingsManager().ReadProblem(), std::nullopt);

    // Refused for the rest of the run, once the program started without it.
    SettingsManager::RefuseWritesForThisRun(u"refused for this run");
    // The refusal was set through the class, not through an object, so it reaches stores created
    // afterwards, and its text becomes the error message.
    EXPECT_EQ(MessageOf([] { SettingsManager().WriteTheme(u"Glossy"); }), u"refused for this run");
    EXPECT_EQ(MessageOf([] { SettingsManager().ChangePassword(u"new", u""); }), u"refused for this run");
    // An empty text lifts the refusal. Without this the state would last beyond this test and make
    // writes in later tests of the same process fail.
    SettingsManager::RefuseWritesForThisRun(u"");
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    // Throws, and so fails the test, if writes were still refused.
    SettingsManager().WriteTheme(u"Glossy");
}

TEST(StoreIntegrity, TheLockIsTheSameForEverySpellingOfThePath) {
    EXPECT_EQ(ConfigFileLockName(L"C:\\Users\\Ann\\config.ini"), ConfigFileLockName(L"c:\\users\\ANN\\CONFIG.INI"));
    EXPECT_NE(ConfigFileLockName(L"C:\\Users\\Ann\\config.ini"), ConfigFileLockName(L"C:\\Users\\Bob\\config.ini"));
    // "Local\" takes up positions 0 to 5, so the search starts at 6. Windows allows a backslash in
    // the name of a kernel object only after such a prefix, so those of the path have to be
    // replaced.
    EXPECT_EQ(ConfigFileLockName(L"C:\\x").find(L'\\', 6), std::wstring::npos);  // no backslash after "Local\"
}

TEST(StoreIntegrity, ARemovedSessionIsNotPutBackUnderAnotherPasswordOrOverANewOne) {
    TempConfigFolder folder;
    Save(u"Gone", SampleSession(u"gone"), u"P1");
    Save(u"Kept", SampleSession(u"kept"), u"P1");
    std::optional<SettingsManager::RemovedSession> removed = SettingsManager().RemoveSession(u"Gone", u"P1");
    ASSERT_TRUE(removed.has_value());
    // A name that is not stored, and likewise the marker, gives an empty result instead of an
    // error.
    EXPECT_FALSE(SettingsManager().RemoveSession(u"Nowhere", u"P1").has_value());
    EXPECT_FALSE(SettingsManager().RemoveSession(u"ZeltoViewer", u"P1").has_value());

    SettingsManager().ChangePassword(u"P2", u"P1");  // another copy re-keys meanwhile
    const std::vector<std::uint8_t> rekeyed = ReadBytes(folder.ConfigPath());
    // Neither this copy nor the one that re-keyed can put it back.
    for (const std::u16string password : {u"P1", u"P2"}) {
        // P1 no longer opens the file. P2 does, but the removed session was taken out under P1, so
        // putting it back would leave a section that the file's password cannot read.
        EXPECT_EQ(MessageOf([&] { SettingsManager().RestoreSession(*removed, password); }),
                  std::u16string(kChangedByAnotherCopyMessage));
    }
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), rekeyed);

    TempConfigFolder other;
    Save(u"Gone", SampleSession(u"first"));
    removed = SettingsManager().RemoveSession(u"Gone", u"");
    // The different letter case is deliberate: "GONE" occupies the name "Gone" too, so the restore
    // must refuse instead of adding a second section or replacing the new session.
    Save(u"GONE", SampleSession(u"new"));  // a new session took the name
    EXPECT_NE(MessageOf([&] { SettingsManager().RestoreSession(*removed, u""); }).find(u"exists again"),
              std::u16string::npos);
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Gone", u""));
    EXPECT_EQ(store.Settings().host, SampleSession(u"new").host);
}

// Two copies of the program editing one configuration file: an edit goes
// onto the session as the file holds it at the save, never over what the
// other copy saved meanwhile.

#include <gtest/gtest.h>

#include <functional>

#include "TurnTakingEditor.h"
#include "WinTestSupport.h"
#include "common/AppError.h"
#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "storage/Settingsmanager.h"

namespace {

using Outcome = SettingsManager::EditSave::Outcome;
using Conflicts = SettingsManager::Conflicts;

// Saves under the name inside the settings, so a caller has to set name first.
void Save(const SessionSettings& settings, std::u16string_view password) {
    SettingsManager store;
    store.Settings() = settings;
    store.SaveSession(settings.name, password);
}

// EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. After a failed load
// the test therefore goes on with whatever settings the store holds.
SessionSettings Load(std::u16string_view name, std::u16string_view password) {
    SettingsManager store;
    EXPECT_TRUE(store.LoadSession(name, password));
    return store.Settings();
}

// One row of a three-way merge. Both edits are applied to the same starting session, neither sees
// the other, and inFile describes the result from that same start. A null inFile means that the
// session must be absent afterwards.
struct EditCase {
    const char* what;
    std::function<void(SessionSettings&)> mine;    // this copy's edit
    std::function<void(SessionSettings&)> theirs;  // the other copy's save meanwhile; null: it removed the session
    Conflicts conflicts;
    Outcome outcome;
    // Filled only when the conflict is reported. It stays empty for KeepEdited and TakeStored,
    // although both sides changed the host there too.
    std::vector<std::u16string_view> conflicting;
    std::function<void(SessionSettings&)> inFile;  // the file's session after the save, from the start's
};

}  // namespace

TEST(StoreTwoCopies, AnEditGoesOntoWhatAnotherCopySavedMeanwhile) {
    // These small edits serve both as the changes made and as the building blocks of the expected
    // result.
    const auto host = [](SessionSettings& s) { s.host = u"moved.lan:2"; };
    const auto password = [](SessionSettings& s) { s.password = u"changed-elsewhere"; };
    const auto otherHost = [](SessionSettings& s) { s.host = u"elsewhere.lan"; };
    // The choice settles only the fields that both sides changed. In the KeepEdited row the host
    // becomes moved.lan:2, yet the other copy's password stays; in the TakeStored row the host
    // becomes elsewhere.lan, yet this copy's user "me" stays. A missing session wins over
    // KeepEdited.
    const EditCase cases[] = {
        {"different fields: both kept", host, password, Conflicts::Report, Outcome::Saved, {},
         [&](SessionSettings& s) { host(s); password(s); }},
        {"the same field: reported, nothing written", host, otherHost, Conflicts::Report, Outcome::Conflict,
         {u"host"}, otherHost},
        {"the same field, the user keeps theirs", [&](SessionSettings& s) { host(s); s.user = u"me"; },
         [&](SessionSettings& s) { otherHost(s); password(s); }, Conflicts::KeepEdited, Outcome::Saved, {},
         [&](SessionSettings& s) { host(s); s.user = u"me"; password(s); }},
        {"the same field, the user takes the other", [&](SessionSettings& s) { host(s); s.user = u"me"; },
         otherHost, Conflicts::TakeStored, Outcome::Saved, {},
         [&](SessionSettings& s) { otherHost(s); s.user = u"me"; }},
        {"removed meanwhile: not re-created", host, nullptr, Conflicts::KeepEdited, Outcome::Removed, {}, nullptr},
    };
    // Each row runs twice, on a plain file and on an encrypted one, with a new folder each time.
    for (const std::u16string master : {u"", u"master"}) {
        for (const EditCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (master.empty() ? "" : ", encrypted"));
            TempConfigFolder folder;
            SessionSettings start = SampleSession(u"start");
            start.name = u"Office";
            Save(start, master);
            // A second session that nobody edits; the end of the loop checks that the merge left
            // it alone.
            Save([] { SessionSettings other = SampleSession(u"other"); other.name = u"Other"; return other; }(), master);
            // This copy's editor opens on the session ...
            const SessionSettings started = Load(u"Office", master);
            // The edit goes to a copy, because the unchanged start is needed later as the base
            // that shows which fields were edited.
            SessionSettings edited = started;
            c.mine(edited);
            // ... the other copy saves or removes it ...
            if (c.theirs) {
                // Starts from the same base, not from edited, just as a second copy of the program
                // would.
                SessionSettings theirs = started;
                c.theirs(theirs);
                Save(theirs, master);
            } else {
                ASSERT_TRUE(SettingsManager().RemoveSession(u"Office", master));
            }
            // Taken after the other copy's change, so it is the state that a reported conflict or
            // a removed session must leave as it is.
            const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
            // ... and this copy saves.
            SettingsManager store;
            // The base and the edit come as arguments, so a new store that has loaded nothing can
            // still tell the user's changes from those in the file.
            const SettingsManager::EditSave saved = store.SaveSessionEdit(started, edited, master, c.conflicts);
            EXPECT_EQ(saved.outcome, c.outcome);
            EXPECT_EQ(saved.conflicts, c.conflicting);
            if (c.outcome != Outcome::Saved) {
                EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);  // nothing written
            }
            SettingsManager after;
            if (!c.inFile) {
                EXPECT_FALSE(after.StoredSessionName(u"Office"));
            } else {
                SessionSettings expected = started;
                c.inFile(expected);
                ASSERT_TRUE(after.LoadSession(u"Office", master));
                EXPECT_EQ(after.Settings(), expected);
                if (c.outcome == Outcome::Saved) {
                    // The caller gets the merged session back, not just its own edit, so it can go
                    // on from what the file now holds.
                    EXPECT_EQ(saved.saved, expected);
                }
            }
            ASSERT_TRUE(after.LoadSession(u"Other", master));
            EXPECT_EQ(after.Settings().host, SampleSession(u"other").host);
        }
    }
}

TEST(StoreTwoCopies, AnEditUnderAPasswordThatNoLongerOpensTheFileWritesNothing) {
    TempConfigFolder folder;
    SessionSettings start = SampleSession(u"s");
    start.name = u"Office";
    Save(start, u"old");
    const SessionSettings started = Load(u"Office", u"old");
    // The new password comes first. The result is checked because without a real re-key the save
    // below would succeed.
    ASSERT_TRUE(SettingsManager().ChangePassword(u"new", u"old"));  // another copy re-keyed the file
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    SessionSettings edited = started;
    edited.host = u"moved";
    SettingsManager store;
    // KeepEdited settles conflicts between fields only; it does not get past a password that no
    // longer fits.
    EXPECT_THROW(store.SaveSessionEdit(started, edited, u"old", Conflicts::KeepEdited), AppError);
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
}

// 200 saves, each starting from what its copy read before the other's last
// save: every change of either copy is still there at the other's next turn.
TEST(StoreTwoCopies, TwoHundredAlternatingEditsOfOneSessionLoseNoChange) {
    TempConfigFolder folder;
    SessionSettings shared = SampleSession(u"shared");
    shared.name = std::u16string(kSharedSession);
    Save(shared, u"");
    // Two editors in one process, each with its own letter, so a lost change can be traced to the
    // copy that made it.
    TurnTakingEditor a(u'A');
    TurnTakingEditor b(u'B');
    constexpr int kSavesEach = 100;
    // Turns 0 to 100 make 101 calls for each editor. The first one only reads, which leaves 100
    // saves each.
    for (int turn = 0; turn <= kSavesEach; ++turn) {  // the first turns only read
        // A turn returns an empty text when all is well. ASSERT stops at the first lost change and
        // prints it, before later turns can cover it up.
        ASSERT_EQ(a.Turn(), u"");
        ASSERT_EQ(b.Turn(), u"");
    }
    const SessionSettings last = Load(kSharedSession, u"");
    // Each editor's last values have to be there together; if one copy had overwritten the session
    // as a whole, the other's fields would be out of date.
    for (const char16_t copy : {u'A', u'B'}) {
        for (const auto& [field, value] : TurnTakingEditor::LastValues(copy, kSavesEach)) EXPECT_EQ(last.*field, value);
    }
    EXPECT_EQ(last.cursorType, shared.cursorType);  // untouched fields stay
    EXPECT_EQ(last.viewOnly, shared.viewOnly);
}

// The same with two processes, fewer saves: each process checks at each of
// its turns that its own changes are still in the file.
TEST(StoreTwoCopies, TwoProcessesTakingTurnsLoseNoChange) {
    TempConfigFolder folder;
    SessionSettings shared = SampleSession(u"shared");
    shared.name = std::u16string(kSharedSession);
    Save(shared, u"");
    constexpr int kSavesEach = 30;
    const std::wstring writer = ExecutableFolder() + L"\\store_writer.exe";
    const std::wstring prefix = L"ZeltoTurns-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    const std::wstring turnOf[] = {prefix + L"A", prefix + L"B"};
    // Auto-reset, unlike a start signal meant for several waiters: each signal lets one wait
    // through and then clears itself, so a turn cannot be taken twice. Both start unsignalled, so
    // nobody goes before turnA is set.
    UniqueHandle turnA(::CreateEventW(nullptr, FALSE, FALSE, turnOf[0].c_str()));
    UniqueHandle turnB(::CreateEventW(nullptr, FALSE, FALSE, turnOf[1].c_str()));
    ASSERT_TRUE(turnA && turnB);
    UniqueHandle processes[2];
    for (int i = 0; i < 2; ++i) {
        // Each process gets its own event first and the other's second: process 0 gets A then B,
        // process 1 gets B then A.
        std::wstring commandLine = L"\"" + writer + L"\" \"" + folder.Folder() + L"\" " + turnOf[i] + L" " +
                                   turnOf[1 - i] + L" " + (i == 0 ? L"A" : L"B") + L" " + std::to_wstring(kSavesEach);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(writer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &process))
            << "error " << ::GetLastError();
        processes[i] = UniqueHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    ::SetEvent(turnA.Get());
    for (UniqueHandle& process : processes) {
        // After two minutes a stuck process is ended, so that it does not outlive the test. This
        // also leaves an exit code other than 0.
        if (::WaitForSingleObject(process.Get(), 120000) != WAIT_OBJECT_0) ::TerminateProcess(process.Get(), 5);
        // Starts at a value that fails the check, in case the exit code cannot be read.
        DWORD code = 99;
        ::GetExitCodeProcess(process.Get(), &code);
        EXPECT_EQ(code, 0u) << "4: a copy found a change of its own lost (its standard error says which)";
    }
    // Each process checks its changes during its own turns; this last look from outside also
    // covers the final save, after which no turn follows.
    const SessionSettings last = Load(kSharedSession, u"");
    for (const char16_t copy : {u'A', u'B'}) {
        for (const auto& [field, value] : TurnTakingEditor::LastValues(copy, kSavesEach)) EXPECT_EQ(last.*field, value);
    }
}

// Exporting sessions through the main window: a card's menu and the side
// panel's button, the save dialog's choice given by the test, the written
// files read back through the import; names that must stay inside the
// chosen folder; the notice on success and on failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/ExportDialog.h"
#include "app/uMainForm.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "import/ImportParsers.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"

namespace {

// Each test stores sessions first, builds a TMainForm after that, exports through a menu, a button
// or a direct call to ExportSessions, and then judges the files and the dashboard's notice. Hooks
// stand in for the question box, the save dialog and the popup menu, so nothing waits for a
// person. The question and dialog hooks capture the fixture and record into questions and shown.
// Import reads a written file back into sessions, and Listing shows what else was left in a
// folder.
struct ExportTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    std::wstring out = NewTempFolder();
    std::vector<std::u16string> questions;
    // Read when a question comes, not when the hook is set, so a test can change it between two
    // clicks.
    bool answer = true;

    void SetUp() override {
        StyleManager::Instance().SetStyle(u"Windows10 Blue");
        SetQuestionAnswerForTesting([this](const std::u16string& question) {
            questions.push_back(question);
            return answer;
        });
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT has ended the test early. The fixture object is
        // destroyed right after, and a hook left behind would hold a dangling this.
        SetQuestionAnswerForTesting(nullptr);
        SetExportChooserForTesting(nullptr);
        SetPopupMenuChooserForTesting(nullptr);
        Form::SetModalHookForTesting(nullptr);
        DeleteFolderTree(out);
    }

    // Only host and password are set here; the other fields keep SampleSession's values, so a test
    // can compare them with a fresh SampleSession.
    static SessionSettings Session(std::u16string_view name, std::u16string_view host, std::u16string_view password) {
        SessionSettings settings = SampleSession(name);
        settings.host = std::u16string(host);
        settings.password = std::u16string(password);
        return settings;
    }
    static void Store(const SessionSettings& settings, std::u16string_view name, std::u16string_view master = u"") {
        SettingsManager store;
        store.Settings() = settings;
        store.SaveSession(name, master);
    }

    // The dialog's answer, once; records what it was shown with.
    struct Shown {
        std::u16string suggestedName;
        bool several = false;
        int times = 0;
    };
    Shown shown;
    // The hook stays set after its first use: a second click gets the same choice and raises
    // shown.times again, until Choose is called anew or TearDown clears it.
    void Choose(ExportChoice choice) {
        SetExportChooserForTesting([this, choice](const std::u16string& suggestedName, bool several) {
            // The right side is built in full before the assignment, so times goes on from its old
            // value while the other two fields are replaced.
            shown = {suggestedName, several, shown.times + 1};
            return std::optional<ExportChoice>(choice);
        });
    }

    static ImportResult Import(const std::wstring& path) {
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        // A path without a backslash works as well: find_last_of gives npos, npos + 1 wraps to 0,
        // and the whole path is taken as the name.
        const std::size_t slash = path.find_last_of(L'\\');
        return ParseImportFile(ToU16(path.substr(slash + 1)), std::string(bytes.begin(), bytes.end()));
    }

    // Folders are listed beside files. A folder that cannot be searched gives an empty list, not
    // an error.
    static std::vector<std::wstring> Listing(const std::wstring& in) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = ::FindFirstFileW((in + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        // FindNextFileW promises no order, so the names are sorted by code unit; expected lists
        // must be written in that order.
        std::sort(names.begin(), names.end());
        return names;
    }

    static Control* SidePanelButton(TMainForm& form, std::u16string_view caption) {
        for (const auto& control : form.Controls()) {
            if (control->Kind() == ControlKind::PushButton && control->Text() == caption) return control.get();
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(ExportTest, ACardsMenuExportsItsSessionAsAVncFileTheImportReadsBack) {
    const SessionSettings office = Session(u"Office", u"office.example:5901", u"Pw!1234");
    Store(office, u"Office");
    TMainForm form;
    form.Show();
    const std::wstring path = out + L"\\Office.vnc";
    // The third value asks for passwords. The fourth is true only in the folder test, where the
    // path is a folder that receives one file per session; here the path is the file itself.
    Choose({path, ExportForm::VncFiles, true, false});
    SetPopupMenuChooserForTesting([](const std::vector<MenuItem>&) { return std::vector<std::u16string>{u"Export\u2026"}; });
    form.Dashboard().ShowCardMenu(*CardList::Instance().Find(u"Office"), POINT{100, 100});

    EXPECT_EQ(shown.times, 1);
    EXPECT_EQ(shown.suggestedName, u"Office");
    EXPECT_FALSE(shown.several);
    // ASSERT rather than EXPECT, because the next line reads questions[0], which does not exist in
    // an empty vector.
    ASSERT_EQ(questions.size(), 1u);  // passwords only after a warning
    EXPECT_NE(questions[0].find(u"anyone who gets the file can read"), std::u16string::npos);
    const ImportResult read = Import(path);
    ASSERT_EQ(read.sessions.size(), 1u);
    const SessionSettings& back = read.sessions[0].settings;
    EXPECT_EQ(back.name, u"Office");
    EXPECT_EQ(back.host, office.host);
    EXPECT_EQ(back.user, office.user);
    EXPECT_EQ(back.password, office.password);
    EXPECT_EQ(back.viewOnly, office.viewOnly);
    EXPECT_EQ(back.disableClipboard, office.disableClipboard);
    EXPECT_EQ(back.encoder, office.encoder);
    EXPECT_EQ(form.Dashboard().Notice(), u"1 session exported to " + ToU16(path) + u".");
    EXPECT_EQ(Listing(out), std::vector<std::wstring>{L"Office.vnc"});  // no temporary file left
    EXPECT_TRUE(ui.shownErrors.empty());
}

// Three exports go to one path in turn: without passwords, with passwords refused, with passwords
// confirmed. Each step starts from the file the step before left, so their order matters.
TEST_F(ExportTest, TheSidePanelExportsAnEncryptedStoresSessionsDecryptedAndPasswordsOnlyWhenConfirmed) {
    Store(Session(u"Alpha", u"alpha.example", u"alpha-secret"), u"Alpha", u"master");
    // Semicolon, quote, equals sign and bracket have a meaning in CSV or INI text, and the host
    // has a letter outside ASCII, so this session comes back whole only if writer and reader agree
    // on quoting and encoding.
    Store(Session(u"Beta; \"B\" = [b", u"b\u00E9ta.example:6000", u"beta-secret"), u"Beta; \"B\" = [b", u"master");
    // Must be set before the form is built, since the password dialog runs inside the TMainForm
    // constructor. The cast to a reference throws std::bad_cast if another dialog comes up
    // instead.
    Form::SetModalHookForTesting([](Form& dialog) {
        auto& prompt = dynamic_cast<TPasswordDialog&>(dialog);  // at start-up
        prompt.EditNewPass->SetText(u"master");
        prompt.ButtonOK->Click();
    });
    TMainForm form;
    Form::SetModalHookForTesting(nullptr);
    ASSERT_EQ(form.MasterPassword, u"master");
    form.Show();
    Control* button = SidePanelButton(form, u"Export\u2026");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent()->Parent(), &form.SplitView());

    // Without passwords: no question, no password, no master password.
    const std::wstring table = out + L"\\sessions.csv";
    Choose({table, ExportForm::Table, false, false});
    button->Click();
    EXPECT_TRUE(shown.several);
    EXPECT_TRUE(questions.empty());
    const std::vector<std::uint8_t> plain = ReadBytes(table);
    const std::string text(plain.begin(), plain.end());
    // The raw text is searched, not the parsed sessions, so a secret in a column the import passes
    // over would show too.
    for (const char* secret : {"alpha-secret", "beta-secret", "master"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    ImportResult read = Import(table);
    ASSERT_EQ(read.sessions.size(), 2u);
    EXPECT_EQ(read.sessions[0].settings.name, u"Alpha");
    EXPECT_EQ(read.sessions[0].settings.host, u"alpha.example");
    EXPECT_EQ(read.sessions[1].settings.name, u"Beta; \"B\" = [b");
    EXPECT_EQ(read.sessions[1].settings.host, u"b\u00E9ta.example:6000");
    EXPECT_EQ(read.sessions[1].settings.user, SampleSession(u"Beta; \"B\" = [b").user);
    EXPECT_TRUE(read.sessions[0].settings.password.empty());
    EXPECT_EQ(form.Dashboard().Notice(), u"2 sessions exported to " + ToU16(table) + u".");

    // With passwords, refused at the warning: the file stays as it was.
    Choose({table, ExportForm::Table, true, false});
    answer = false;
    button->Click();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(ReadBytes(table), plain);

    // Confirmed: the passwords in the clear, the master password still nowhere.
    answer = true;
    button->Click();
    read = Import(table);
    ASSERT_EQ(read.sessions.size(), 2u);
    EXPECT_EQ(read.sessions[0].settings.password, u"alpha-secret");
    EXPECT_EQ(read.sessions[1].settings.password, u"beta-secret");
    const std::vector<std::uint8_t> withPasswords = ReadBytes(table);
    EXPECT_EQ(std::string(withPasswords.begin(), withPasswords.end()).find("master"), std::string::npos);
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(ExportTest, SessionFilesStayInsideTheChosenFolderWhateverTheirNames) {
    const std::u16string names[] = {u"..\\..\\evil", u"CON", u"x:y", u"x?y", u"..", u"C:\\Windows\\win"};
    for (const std::u16string& name : names) Store(Session(name, u"h.example", u""), name);
    TMainForm form;
    const std::wstring nested = out + L"\\a";
    // Two levels below out, so that ..\..\evil taken literally from here would land in out; the
    // listings of nested and out would then show it.
    const std::wstring target = nested + L"\\b";
    ASSERT_TRUE(::CreateDirectoryW(nested.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
    form.ExportSessions(std::vector<std::u16string>(std::begin(names), std::end(names)),
                        ExportChoice{target, ExportForm::VncFiles, false, true});

    // x:y and x?y both turn into x_y, so one gets " (2)"; C:\Windows\win turns into
    // C__Windows_win. The order is by code unit: the space before (2) comes before the dot of
    // .vnc, and capitals before the underscore.
    const std::vector<std::wstring> files{L".._.._evil.vnc", L"C__Windows_win.vnc", L"Session.vnc", L"_CON.vnc",
                                          L"x_y (2).vnc", L"x_y.vnc"};
    EXPECT_EQ(Listing(target), files);
    EXPECT_EQ(Listing(nested), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(Listing(out), std::vector<std::wstring>{L"a"});
    std::vector<std::u16string> readNames;
    for (const std::wstring& file : files) {
        const ImportResult read = Import(target + L"\\" + file);
        ASSERT_EQ(read.sessions.size(), 1u) << Utf16ToUtf8(ToU16(file));
        // The session's own name is read from inside the file, so it survives although the file
        // name was changed. Both lists are sorted first, which leaves open whether x:y or x?y got
        // the number.
        readNames.push_back(read.sessions[0].settings.name);
    }
    std::vector<std::u16string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    std::sort(readNames.begin(), readNames.end());
    EXPECT_EQ(readNames, expected);
    EXPECT_EQ(form.Dashboard().Notice(), u"6 sessions exported to " + ToU16(target) + u".");
}

TEST_F(ExportTest, ATargetThatCannotBeWrittenIsSaidInTheNoticeAndLeftAsItWas) {
    Store(Session(u"Kept", u"kept.example", u""), u"Kept");
    TMainForm form;
    // A folder that is not there.
    const std::wstring missing = out + L"\\missing\\kept.vnc";
    form.ExportSessions({u"Kept"}, ExportChoice{missing, ExportForm::VncFiles, false, false});
    // A missing parent folder gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND. The text comes
    // from WindowsErrorText, so no system wording is fixed in the test.
    EXPECT_EQ(form.Dashboard().Notice(),
              u"Unable to write to " + ToU16(missing) + u": " + WindowsErrorText(ERROR_PATH_NOT_FOUND) + u".");
    // A read-only file in the way: kept whole, no temporary file beside it.
    const std::wstring locked = out + L"\\kept.csv";
    WriteBytes(locked, {'o', 'l', 'd'});
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    form.ExportSessions({u"Kept"}, ExportChoice{locked, ExportForm::Table, false, false});
    EXPECT_EQ(form.Dashboard().Notice(),
              u"Unable to write to " + ToU16(locked) + u": " + WindowsErrorText(ERROR_ACCESS_DENIED) + u".");
    EXPECT_EQ(ReadBytes(locked), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A file another program holds open without sharing.
    {
        // Share mode 0 refuses any other open of the file while held lives. Read-only was cleared
        // just before, so sharing alone is in the way, and the block ends before ReadBytes has to
        // open the file.
        UniqueHandle held(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        form.ExportSessions({u"Kept"}, ExportChoice{locked, ExportForm::Table, false, false});
    }
    EXPECT_EQ(form.Dashboard().Notice().find(u"Unable to write to " + ToU16(locked) + u": "), 0u);
    EXPECT_EQ(ReadBytes(locked), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(out), std::vector<std::wstring>{L"kept.csv"});
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(ExportTest, TheTableLeavesOutARepeaterSessionAndTheNoticeSaysSo) {
    SessionSettings viaRepeater = Session(u"Via repeater", u"", u"");
    viaRepeater.useRepeater = true;
    viaRepeater.repeater = u"rep.example:5500";
    Store(viaRepeater, u"Via repeater");
    Store(Session(u"Direct", u"direct.example", u""), u"Direct");
    TMainForm form;
    const std::wstring table = out + L"\\sessions.csv";
    form.ExportSessions({u"Via repeater", u"Direct"}, ExportChoice{table, ExportForm::Table, false, false});
    // The count covers the sessions written, so two names give "1 session" and one left out.
    EXPECT_EQ(form.Dashboard().Notice(), u"1 session exported to " + ToU16(table) +
                                             u". 1 repeater session was left out: the table has no place for a "
                                             u"repeater; export them as .vnc files.");
    const ImportResult read = Import(table);
    ASSERT_EQ(read.sessions.size(), 1u);
    EXPECT_EQ(read.sessions[0].settings.name, u"Direct");

    // As a .vnc file it goes through its repeater again.
    const std::wstring file = out + L"\\via.vnc";
    form.ExportSessions({u"Via repeater"}, ExportChoice{file, ExportForm::VncFiles, false, false});
    const ImportResult again = Import(file);
    ASSERT_EQ(again.sessions.size(), 1u);
    EXPECT_TRUE(again.sessions[0].settings.useRepeater);
    EXPECT_EQ(again.sessions[0].settings.repeater, viaRepeater.repeater);
    EXPECT_EQ(again.sessions[0].settings.idNumber, u"123456789");  // stored as "ID:123456789"
}

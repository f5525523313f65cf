// Importing sessions through the main window: the preview, the one write
// that commits it, and the undo the dashboard offers after it; files dropped
// on the dashboard; the command line's "--import <file>"; the store's batch
// save and its undo.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
// clang-format on

#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/CommandLine.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/DroppedFiles.h"
#include "dashboard/uImportPreview.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

// The SettingsManager and the main form in these tests are given no path, yet work on the file at
// folder.ConfigPath(), so each test starts with a configuration of its own.
struct ImportTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;

    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10 Blue"); }

    // A file to import, beside the configuration file.
    std::wstring WriteImportFile(const std::wstring& name, const std::string& bytes) {
        const std::wstring path = folder.Folder() + L"\\" + name;
        // The bytes go to the file unchanged, so line ends and encoding are exactly those of the
        // test's literal.
        WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return path;
    }

    // Writes straight through the storage, so it must be called before the main form is built if
    // the session is to have a card from the start. An empty password stores the texts
    // unencrypted.
    void Store(std::u16string_view name, std::u16string_view host, std::u16string_view password = u"") {
        SettingsManager store;
        store.Settings() = SampleSession(name);
        store.Settings().host = std::u16string(host);
        store.SaveSession(name, password);
    }

    // Gives the names in the order the dashboard shows them, so comparing the list also checks the
    // order of the cards.
    static std::vector<std::u16string> CardNames(TMainForm& form) {
        std::vector<std::u16string> names;
        DashboardView& view = form.Dashboard();
        for (std::size_t i = 0; i < view.FlowCount(); ++i) names.push_back(view.CardAt(i).SessionName());
        return names;
    }
};

// Acts on the preview the program shows, once.
class PreviewScript {
public:
    // The hook keeps a pointer to this object, so the destructor has to take it out again. The
    // form is cast by reference, which throws for any other dialog, so an unexpected one cannot
    // pass as the preview.
    explicit PreviewScript(std::function<void(TImportPreview&)> act) : act_(std::move(act)) {
        Form::SetModalHookForTesting([this](Form& form) {
            ++shown_;
            act_(dynamic_cast<TImportPreview&>(form));
        });
    }
    ~PreviewScript() { Form::SetModalHookForTesting(nullptr); }
    int Shown() const { return shown_; }

private:
    std::function<void(TImportPreview&)> act_;
    int shown_ = 0;
};

const std::string kTable =
    "Name;Hostname;Port;Protocol;Username;Password;Description\r\n"
    "office;office.new;5901;VNC;alice;s3cret;\r\n"     // "Office" is stored: other letter case
    "Lab;lab.new;;VNC;;;\r\n"                            // so is "Lab"
    "Fresh;fresh.example;;VNC;bob;;\r\n"
    "Unwanted;unwanted.example;;VNC;;;\r\n"
    "Terminal;ts.example;3389;RDP;;;\r\n";

}  // namespace

TEST_F(ImportTest, ThePreviewShowsEveryRowAndOneWriteCommitsWhatWasChosen) {
    Store(u"Office", u"office.old");
    Store(u"Lab", u"lab.old");
    const std::wstring path = WriteImportFile(L"sessions.csv", kTable);
    // Kept as bytes, since the undo has to restore the file exactly and not just its sessions.
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    TMainForm form;
    form.Show();
    PreviewScript script([&](TImportPreview& preview) {
        const std::vector<PlannedRow>& rows = preview.Rows();
        // An ASSERT inside this lambda leaves the lambda and not the test, so the import then goes
        // on without the click on Import.
        ASSERT_EQ(rows.size(), 4u);
        ASSERT_EQ(preview.SkippedLines().size(), 1u);
        EXPECT_EQ(ListView_GetItemCount(preview.List()), 5);
        EXPECT_EQ(preview.CellText(0, 0), u"office");
        // Host and port come from separate columns and are joined here; this is also the form in
        // which the host is stored.
        EXPECT_EQ(preview.CellText(0, 1), u"office.new:5901");
        EXPECT_EQ(preview.CellText(0, 2), u"office (2)");  // kept beside "Office" unless chosen otherwise
        EXPECT_EQ(preview.CellText(0, 3), u"name, host, port, user name, password");
        EXPECT_EQ(preview.CellText(4, 0), u"Line 6");
        EXPECT_EQ(preview.CellText(4, 4), u"protocol RDP: not a VNC session");
        EXPECT_TRUE(ListView_GetCheckState(preview.List(), 0));
        // A state image index of zero means that the list draws no check box for the item, which
        // is different from an unchecked one.
        EXPECT_EQ(ListView_GetItemState(preview.List(), 4, LVIS_STATEIMAGEMASK), 0u);  // a line that gave none has no box
        EXPECT_EQ(preview.ImportButton->Text(), u"Import 4 sessions");

        preview.SelectRow(0);
        EXPECT_TRUE(preview.Choice->Enabled());
        EXPECT_EQ(preview.Choice->Text(), u"Keep both as office (2)");
        preview.ChooseForSelectedRow(NameChoice::Replace);
        EXPECT_EQ(preview.CellText(0, 2), u"Replaces Office");
        preview.SelectRow(1);
        preview.ChooseForSelectedRow(NameChoice::Skip);
        EXPECT_EQ(preview.CellText(1, 2), u"Skipped: Lab exists");
        preview.SelectRow(2);
        EXPECT_FALSE(preview.Choice->Enabled());  // a free name needs no choice
        preview.SetRowChecked(3, false);
        EXPECT_EQ(preview.CellText(3, 2), u"Not imported");
        // Four less the skipped Lab and the unchecked Unwanted leaves two. Replacing Office still
        // counts as an import.
        EXPECT_EQ(preview.ImportButton->Text(), u"Import 2 sessions");
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);  // nothing written before Import
        preview.ImportButton->Click();
    });
    form.ImportFiles({path});
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_TRUE(ui.shownErrors.empty());

    // The replaced session keeps its place and its stored spelling, Office and not office; the new
    // one is added at the end.
    EXPECT_EQ(SettingsManager().ReadSections(),
              (std::vector<std::u16string>{u"ZeltoViewer", u"Office", u"Lab", u"Fresh"}));
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Office", u""));
    EXPECT_EQ(store.Settings().host, u"office.new:5901");
    EXPECT_EQ(store.Settings().password, u"s3cret");
    EXPECT_EQ(store.Settings().encoder, u"video");
    EXPECT_EQ(store.Settings().cursorType, 2);
    // Skipped in the preview, so the stored host must be untouched by the write that changed its
    // neighbour.
    ASSERT_TRUE(store.LoadSession(u"Lab", u""));
    EXPECT_EQ(store.Settings().host, u"lab.old");
    ASSERT_TRUE(store.LoadSession(u"Fresh", u""));
    EXPECT_EQ(store.Settings().user, u"bob");
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office", u"Lab", u"Fresh"}));
    EXPECT_EQ(CardList::Instance().Find(u"Office")->CardSettings.host, u"office.new:5901");

    ASSERT_TRUE(form.Dashboard().UndoOffered());
    EXPECT_EQ(form.Dashboard().UndoText(), u"2 sessions imported.");
    // One undo takes back the whole import, both the added session and the replaced one.
    form.Dashboard().Undo();
    PumpMessages();
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);  // the replaced session back as it was, byte for byte
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office", u"Lab"}));
    EXPECT_EQ(CardList::Instance().Find(u"Office")->CardSettings.host, u"office.old");
    EXPECT_EQ(CardList::Instance().Find(u"Fresh"), nullptr);
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(ImportTest, UnderAMasterPasswordTheImportedTextsAreStoredEncrypted) {
    Store(u"Kept", u"kept.example", u"master");
    const std::wstring path = WriteImportFile(L"list.txt", "Box\tbox.example:5902\n");
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    int previews = 0;
    // Set directly instead of through PreviewScript because two different dialogs come up: the
    // password prompt while the form is constructed and the preview later. The cast by pointer
    // gives null for the preview, which tells them apart.
    Form::SetModalHookForTesting([&](Form& form) {
        if (auto* prompt = dynamic_cast<TPasswordDialog*>(&form)) {  // at start-up
            prompt->EditNewPass->SetText(u"master");
            prompt->ButtonOK->Click();
            return;
        }
        ++previews;
        dynamic_cast<TImportPreview&>(form).ImportButton->Click();
    });
    TMainForm form;
    // Stops the test unless the prompt was answered, because the import encrypts with the password
    // the form holds.
    ASSERT_EQ(form.MasterPassword, u"master");
    form.ImportFiles({path});
    Form::SetModalHookForTesting(nullptr);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(ui.shownErrors.empty());
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Box", u"master"));
    EXPECT_EQ(store.Settings().host, u"box.example:5902");
    const std::u16string file = ReadUtf16LEFile(folder.ConfigPath());
    // Searches the raw text of the file. The host was readable through LoadSession just above, so
    // its absence here shows that it is stored encrypted.
    EXPECT_EQ(file.find(u"box.example"), std::u16string::npos);
    form.Dashboard().Undo();
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
}

TEST_F(ImportTest, FilesDroppedOnTheDashboardOpenThePreviewAndCancelWritesNothing) {
    Store(u"Kept", u"kept.example");
    const std::wstring first = WriteImportFile(L"a.vnc", "[connection]\r\nhost=a.example\r\n");
    const std::wstring second = WriteImportFile(L"b.remmina", "[remmina]\nprotocol=VNC\nserver=b.example\npassword=x\n");
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    TMainForm form;
    form.Show();
    std::vector<std::u16string> names;
    PreviewScript script([&](TImportPreview& preview) {
        for (const PlannedRow& row : preview.Rows()) names.push_back(row.session.settings.name);
        // Row 1 is the Remmina file. Its password cannot be taken over, and the row's last column
        // has to say so.
        EXPECT_NE(preview.CellText(1, 4).find(u"password: encrypted by the Remmina installation"), std::u16string::npos);
        preview.CancelButton->Click();
    });
    ::SendMessageW(form.Dashboard().Hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({first, second})), 0);
    // Both files arrive in one drop and share one preview. The drop message is sent, so the
    // preview is over by the time this line runs.
    EXPECT_EQ(script.Shown(), 1);
    // Neither file gives its session a name, so the host serves as one; the file names a and b are
    // not used.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.example", u"b.example"}));
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Kept"}));
    EXPECT_FALSE(form.Dashboard().UndoOffered());
}

TEST_F(ImportTest, TheSidePanelOffersImport) {
    TMainForm form;
    Control* button = nullptr;
    for (const auto& control : form.Controls()) {
        // The button is found by its kind and caption, so the test does not depend on a member of
        // the form. The caption ends in the single ellipsis character, not in three dots.
        if (control->Kind() == ControlKind::PushButton && control->Text() == u"Import\u2026") button = control.get();
    }
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent()->Parent(), &form.SplitView());
}

TEST_F(ImportTest, AFileThatCannotBeReadIsSaidAndNothingOpens) {
    TMainForm form;
    // Does nothing with a preview; it is there to count, so that zero shown can be checked.
    PreviewScript script([](TImportPreview&) {});
    // The file is never created in this test's own folder, so the read is certain to fail. The
    // error leaves ImportFiles as an exception before a preview opens.
    EXPECT_THROW(form.ImportFiles({folder.Folder() + L"\\missing.csv"}), AppError);
    EXPECT_EQ(script.Shown(), 0);
}

TEST(ImportCommandLine, FindsTheFileAfterImport) {
    // An empty file means that the line is no import request. The cases cover another letter case,
    // quoted paths with blanks, the option without a file and the word without its dashes.
    const struct {
        const wchar_t* commandLine;
        std::optional<std::u16string> file;
    } cases[] = {
        {L"ZeltoVNCManager.exe --import C:\\s.csv", u"C:\\s.csv"},
        {L"\"C:\\Program Files\\Z\\ZeltoVNCManager.exe\" --IMPORT \"C:\\My files\\s.vnc\"", u"C:\\My files\\s.vnc"},
        {L"ZeltoVNCManager.exe --import", std::nullopt},
        {L"ZeltoVNCManager.exe", std::nullopt},
        {L"ZeltoVNCManager.exe import x", std::nullopt},
    };
    for (const auto& c : cases) {
        // The words as the program gets them from Windows.
        int count = 0;
        // Returns the words in one block that a single LocalFree releases. The first word is the
        // program itself, so the loop below starts at 1.
        LPWSTR* words = ::CommandLineToArgvW(c.commandLine, &count);
        ASSERT_NE(words, nullptr);
        std::vector<std::u16string> arguments;
        for (int i = 1; i < count; ++i) arguments.push_back(ToU16(words[i]));
        ::LocalFree(words);
        const LaunchRequest request = ParseLaunchArguments(arguments);
        const std::optional<std::u16string> file =
            request.kind == LaunchKind::Import ? std::optional<std::u16string>(request.text) : std::nullopt;
        EXPECT_EQ(file, c.file) << ToU16(c.commandLine).size();
    }
}

TEST(StoreBatch, SavesManyInOneWriteAndUndoesToTheSameBytes) {
    TempConfigFolder folder;
    // The same steps run once unencrypted and once encrypted. The file is deleted at the end of
    // each round, so the second starts without one.
    for (const std::u16string password : {u"", u"master"}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        {
            SettingsManager store;
            store.Settings() = SampleSession(u"A");
            store.SaveSession(u"A", password);
            store.Settings() = SampleSession(u"B");
            store.SaveSession(u"B", password);
            // Puts a section that is no session after the two sessions, so the batch has to add
            // behind it and the undo has to leave it in place.
            store.WriteTheme(u"Glossy");
        }
        const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
        std::vector<SettingsManager::SessionToSave> sessions;
        for (const char16_t* name : {u"a", u"C", u"D"}) {
            SettingsManager::SessionToSave session{SampleSession(name), std::u16string_view(name) == u"a"};
            // The sample made for "a" is saved under the stored name A. Its host differs from the
            // one stored before, so the replacement can be seen.
            session.settings.name = name == std::u16string_view(u"a") ? u"A" : name;
            sessions.push_back(session);
        }
        // The result records the names added and the sessions replaced; UndoSaveSessions needs it
        // below to find its way back.
        SettingsManager::SavedSessions saved = SettingsManager().SaveSessions(sessions, password);
        EXPECT_EQ(saved.added, (std::vector<std::u16string>{u"C", u"D"}));
        ASSERT_EQ(saved.replaced.size(), 1u);
        SettingsManager store;
        // A keeps its place although it was replaced, while C and D follow the theme section in
        // the order they were given.
        EXPECT_EQ(store.ReadSections(), (std::vector<std::u16string>{u"ZeltoViewer", u"A", u"B", u"theme", u"C", u"D"}));
        ASSERT_TRUE(store.LoadSession(u"A", password));
        EXPECT_EQ(store.Settings().host, SampleSession(u"a").host);
        ASSERT_TRUE(store.LoadSession(u"D", password));
        EXPECT_EQ(store.Settings().password, SampleSession(u"D").password);
        if (!password.empty()) {
            // Encryption gives the same digits each time: the one write holds
            // exactly what saving the sessions one by one writes.
            const std::vector<std::uint8_t> batch = ReadBytes(folder.ConfigPath());
            // Goes back to the starting file so that the single saves begin from the same state as
            // the batch. The batch file is put back afterwards, because the undo at the end
            // belongs to it.
            WriteBytes(folder.ConfigPath(), before);
            for (const SettingsManager::SessionToSave& session : sessions) {
                SettingsManager one;
                one.Settings() = session.settings;
                one.SaveSession(session.settings.name, password);
            }
            EXPECT_EQ(ReadBytes(folder.ConfigPath()), batch);
            WriteBytes(folder.ConfigPath(), batch);
        }

        // A name taken meanwhile that was not to be replaced: nothing is written.
        const std::vector<std::uint8_t> after = ReadBytes(folder.ConfigPath());
        SettingsManager::SessionToSave clash{SampleSession(u"x"), false};
        // Differs from the stored B in letter case alone, which already counts as the same name.
        clash.settings.name = u"b";
        SettingsManager::SessionToSave fine{SampleSession(u"E"), false};
        fine.settings.name = u"E";
        // The acceptable session comes first, so a store that wrote while it was still checking
        // would leave E in the file.
        EXPECT_THROW(SettingsManager().SaveSessions({fine, clash}, password), AppError);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), after);

        SettingsManager().UndoSaveSessions(saved, password);
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
        ::DeleteFileW(folder.ConfigPath().c_str());
    }
}

// Ways into the program from outside: a session's name or a vnc:// link
// (from the command line, or handed over by a second copy), the user's
// handler of vnc:// links in the registry, and a session's desktop shortcut.
// The contract viewer stands in for "vncviewer.exe".

#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ContractViewer.h"
#include "LoopbackOnlyProbe.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/CommandLine.h"
#include "app/DesktopShortcut.h"
#include "app/SingleInstance.h"
#include "app/VncLinkHandler.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uAddCard.h"
#include "dashboard/uImportPreview.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheetlist.h"

using namespace std::chrono_literals;

namespace {

// Session names are this file's own ("Outside ..."): viewer windows are found
// by class name, and other test programs start contract viewers too.
struct OpenOutsideTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;
    ContractViewerSetup viewers;

    void SetUp() override {
        StyleManager::Instance().SetStyle(u"Windows10 Blue");
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    void TearDown() override {
        SetPopupMenuChooserForTesting(nullptr);
        SetQuestionAnswerForTesting(nullptr);
        SetCheckAnswerForTesting(nullptr);
        Form::SetModalHookForTesting(nullptr);
        EndStartedViewers(viewers);
        ::CoUninitialize();
    }

    static void Save(std::u16string_view name, std::u16string host) {
        SettingsManager store;
        store.Settings() = SessionSettings{};
        store.Settings().host = std::move(host);
        store.SaveSession(name, u"");
    }

    static std::wstring RegistryText(const wchar_t* path, const wchar_t* name) {
        wchar_t value[1024]{};
        DWORD size = sizeof value - sizeof(wchar_t);
        if (::RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
            return L"<none>";
        }
        return value;
    }

    static bool KeyExists(const wchar_t* path) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        ::RegCloseKey(key);
        return true;
    }

    // The options a viewer logged, found by the server it was given.
    std::vector<std::wstring> OptionsOfViewerFor(const std::wstring& server) const {
        for (const ContractEvent& start : viewers.Events("start")) {
            const std::vector<std::wstring> argv = viewers.Argv(start.pid);
            if (argv.size() < 2 || argv[1] != server) continue;
            std::vector<std::wstring> options;
            for (const ContractEvent& option : viewers.Events("option", start.pid)) options.push_back(option.text);
            return options;
        }
        return {};
    }

    static bool Holds(const std::vector<std::wstring>& words, const std::wstring& word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    }

    std::vector<std::u16string> MenuCaptions(const std::function<void()>& open) {
        std::vector<std::u16string> captions;
        SetPopupMenuChooserForTesting([&](const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) captions.push_back(item.caption);
            return std::vector<std::u16string>{};
        });
        open();
        SetPopupMenuChooserForTesting(nullptr);
        return captions;
    }
};

struct ShortcutRead {
    std::wstring target;
    std::wstring arguments;
};

ShortcutRead ReadShortcut(const std::wstring& path) {
    ShortcutRead read;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                  reinterpret_cast<void**>(&link)))) {
        return read;
    }
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            wchar_t text[2048]{};
            if (SUCCEEDED(link->GetPath(text, 2048, nullptr, SLGP_RAWPATH))) read.target = text;
            text[0] = L'\0';
            if (SUCCEEDED(link->GetArguments(text, 2048))) read.arguments = text;
        }
        file->Release();
    }
    link->Release();
    return read;
}

}  // namespace

TEST_F(OpenOutsideTest, ANameFromOutsideOpensItsSessionInAnyLetterCaseAndAnUnknownOneIsSaid) {
    Save(u"Outside Clock", u"clock.lan:5902");
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();

    form.OpenFromOutside(u"outside CLOCK", false);
    ASSERT_TRUE(WaitUntil([] { return TabSheetList::Instance().Contains(u"Outside Clock"); }, 10s));
    EXPECT_EQ(viewers.Events("start").size(), 1u);
    EXPECT_EQ(viewers.Events("option").front().text, L"server clock.lan:5902");

    // Again, while it is open: its tab, no second viewer.
    form.Pages().SelectByUser(0);
    form.OpenFromOutside(u"Outside Clock", true);
    PumpMessagesFor(200);
    EXPECT_EQ(viewers.Events("start").size(), 1u);
    EXPECT_EQ(form.Pages().ActivePage(), TabSheetList::Instance().Get(u"Outside Clock")->PageIndex());

    form.OpenFromOutside(u"Outside Sundial", false);
    PumpMessagesFor(200);
    EXPECT_EQ(form.Dashboard().Notice(), u"There is no session named \"Outside Sundial\".");
    EXPECT_EQ(viewers.Events("start").size(), 1u);
    form.FormClose();
}

TEST_F(OpenOutsideTest, AVncLinkOpensAnUnstoredSessionWithOnlyItsServerAndItsTabOffersToSaveIt) {
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    SetQuestionAnswerForTesting([](const std::u16string&) { return true; });

    form.OpenFromOutside(u"vnc://anna:secret@outside.lan:5907/path?VncPassword=x", false);
    const std::u16string name = u"vnc://outside.lan:5907";
    ASSERT_TRUE(WaitUntil([&] { return TabSheetList::Instance().Contains(name); }, 10s));
    EXPECT_TRUE(form.IsUnstoredSession(name));
    EXPECT_EQ(form.Dashboard().Notice(), kLinkPartsIgnored);
    // Only the server reaches the viewer: no user, no password, no path.
    const std::vector<std::wstring> argv = viewers.Argv();
    ASSERT_GE(argv.size(), 2u);
    EXPECT_EQ(argv[1], L"outside.lan:5907");
    for (const std::wstring& word : std::vector<std::wstring>(argv.begin() + 1, argv.end())) {  // after the program's path
        EXPECT_EQ(word.find(L"anna"), std::wstring::npos);
        EXPECT_EQ(word.find(L"secret"), std::wstring::npos);
        EXPECT_EQ(word.find(L"VncPassword"), std::wstring::npos);
    }
    // Nothing was stored.
    EXPECT_FALSE(SettingsManager().StoredSessionName(u"outside.lan").has_value());
    EXPECT_EQ(CardList::Instance().Find(name), nullptr);

    // The tab menu of the unstored session offers "Save as session…".
    TabSheet& sheet = *TabSheetList::Instance().Get(name);
    PageControl& pages = form.Pages();
    const auto pressMark = [&] {
        const Rect tab = pages.TabRect(pages.VisiblePositionOfPage(sheet.PageIndex()));
        const LPARAM at = MAKELPARAM(tab.right - pages.MarkSize() / 2, tab.top + tab.Height() / 2);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONUP, 0, at);
    };
    const std::vector<std::u16string> captions = MenuCaptions(pressMark);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Save as session\u2026"), 1);
    form.FormClose();
}

TEST_F(OpenOutsideTest, HostileLinksAreRefusedAndNothingRuns) {
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    const std::u16string hostile[] = {
        u"vnc://host\" -dsmplugin evil.dsm",
        u"vnc://host%20-dsmplugin%20evil",
        u"vnc://host%0d%0acalc",
        u"vnc://" + std::u16string(10000, u'a'),
        u"vnc://host;calc",
    };
    for (const std::u16string& link : hostile) {
        form.Dashboard().SetNotice(u"");
        form.OpenFromOutside(link, false);
        EXPECT_FALSE(form.Dashboard().Notice().empty());
    }
    PumpMessagesFor(300);
    EXPECT_TRUE(viewers.Events("start").empty());
    EXPECT_EQ(form.StartingSessions(), 0u);
    form.FormClose();
}

TEST_F(OpenOutsideTest, AHandOverReachesTheReceiverOnlyWhenItIsOursAndWhole) {
    std::vector<HandOver> received;
    HandOverReceiver receiver([&](const HandOver& handOver) { received.push_back(handOver); });
    ASSERT_TRUE(HandOverToRunningCopy(HandOver{HandOverKind::NameOrLink, u"Outside Clock"}));
    PumpMessages();
    EXPECT_EQ(received, (std::vector<HandOver>{{HandOverKind::NameOrLink, u"Outside Clock"}}));

    // Foreign or broken data is answered FALSE and never reaches the program.
    const HWND window = receiver.Hwnd();
    const auto send = [&](ULONG_PTR dwData, const void* data, DWORD size) {
        COPYDATASTRUCT copy{dwData, size, const_cast<void*>(data)};
        return ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    };
    const wchar_t unterminated[] = {L'a', L'b'};
    const std::wstring tooLong(kLongestLaunchText + 1, L'x');
    EXPECT_EQ(send(kHandOverData + 1, L"Clock", 12), FALSE);
    EXPECT_EQ(send(kHandOverData, unterminated, sizeof unterminated), FALSE);
    EXPECT_EQ(send(kHandOverData, tooLong.c_str(), static_cast<DWORD>((tooLong.size() + 1) * 2)), FALSE);
    EXPECT_EQ(send(kHandOverData, nullptr, 0), FALSE);
    EXPECT_EQ(send(kHandOverImportData, L"Clock", 12), FALSE);  // a file to import is a full path
    EXPECT_EQ(send(kHandOverData, L"Clock", 12), TRUE);
    EXPECT_EQ(send(kHandOverImportData, L"C:\\Clock.vnc", 26), TRUE);
    PumpMessages();
    EXPECT_EQ(received, (std::vector<HandOver>{{HandOverKind::NameOrLink, u"Outside Clock"},
                                               {HandOverKind::NameOrLink, u"Clock"},
                                               {HandOverKind::Import, u"C:\\Clock.vnc"}}));
}

TEST_F(OpenOutsideTest, TheVncLinkHandlerIsRegisteredPerUserReadsBackAndGoesWithoutATrace) {
    const std::wstring program = L"C:\\Program Files\\ZeltoVNC Manager\\ZeltoVNCManager.exe";
    ASSERT_FALSE(KeyExists(L"Software\\Classes\\vnc")) << "the test prefix has a vnc handler already";
    EXPECT_FALSE(VncLinksOpenWith(program));

    RegisterVncLinks(program);
    EXPECT_TRUE(VncLinksOpenWith(program));
    EXPECT_FALSE(VncLinksOpenWith(L"C:\\Other\\viewer.exe"));
    EXPECT_EQ(RegistryText(L"Software\\Classes\\vnc", L"URL Protocol"), L"");
    EXPECT_EQ(RegistryText(L"Software\\Classes\\vnc\\shell\\open\\command", nullptr),
              L"\"C:\\Program Files\\ZeltoVNC Manager\\ZeltoVNCManager.exe\" \"%1\"");

    // Another program's handler is left alone.
    UnregisterVncLinks(L"C:\\Other\\viewer.exe");
    EXPECT_TRUE(KeyExists(L"Software\\Classes\\vnc"));

    UnregisterVncLinks(program);
    EXPECT_FALSE(KeyExists(L"Software\\Classes\\vnc"));
    EXPECT_FALSE(VncLinksOpenWith(program));
}

TEST_F(OpenOutsideTest, TheSidePanelButtonRegistersTheProgramAndOffersToUndoIt) {
    TMainForm form;
    form.Show();
    Control& button = form.VncLinksButton();
    EXPECT_EQ(button.Text(), u"Open vnc:// links with ZeltoVNC Manager");
    button.Click();
    EXPECT_TRUE(VncLinksOpenWith(ThisProgramPath()));
    EXPECT_EQ(button.Text(), u"Stop opening vnc:// links with ZeltoVNC Manager");

    std::vector<std::u16string> questions;
    SetQuestionAnswerForTesting([&](const std::u16string& question) {
        questions.push_back(question);
        return questions.size() > 1;  // no the first time, yes the second
    });
    button.Click();
    EXPECT_TRUE(VncLinksOpenWith(ThisProgramPath()));
    button.Click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_FALSE(KeyExists(L"Software\\Classes\\vnc"));
    EXPECT_EQ(button.Text(), u"Open vnc:// links with ZeltoVNC Manager");
}

TEST_F(OpenOutsideTest, ADesktopShortcutRunsTheProgramWithTheSessionsNameQuoted) {
    const std::wstring program = L"C:\\Program Files\\ZeltoVNC Manager\\ZeltoVNCManager.exe";
    const std::wstring shortcuts = NewTempFolder();
    const std::wstring plain = CreateSessionShortcut(u"Outside Clock", program, shortcuts);
    EXPECT_EQ(plain, shortcuts + L"\\Outside Clock.lnk");
    ShortcutRead read = ReadShortcut(plain);
    EXPECT_EQ(read.target, program);
    EXPECT_EQ(read.arguments, L"\"Outside Clock\"");

    // A name Windows does not take as a file name gets a safe one; the
    // arguments keep the name as it is.
    const std::wstring odd = CreateSessionShortcut(u"Outside a/b:c?", program, shortcuts);
    EXPECT_EQ(odd, shortcuts + L"\\Outside a_b_c_.lnk");
    read = ReadShortcut(odd);
    EXPECT_EQ(read.arguments, L"\"Outside a/b:c?\"");
    EXPECT_THROW(CreateSessionShortcut(u"Say \"hi\"", program, shortcuts), AppError);
    DeleteFolderTree(shortcuts);

    // From the card's menu, onto the desktop.
    Save(u"Outside Desk", u"desk.lan");
    TMainForm form;
    form.Show();
    SetPopupMenuChooserForTesting(
        [](const std::vector<MenuItem>&) { return std::vector<std::u16string>{u"Create desktop shortcut"}; });
    form.Dashboard().ShowCardMenu(*CardList::Instance().Find(u"Outside Desk"), POINT{100, 100});
    PWSTR desktop = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(kDesktopFolder, 0, nullptr, &desktop)));
    const std::wstring onDesktop = std::wstring(desktop) + L"\\Outside Desk.lnk";
    ::CoTaskMemFree(desktop);
    read = ReadShortcut(onDesktop);
    EXPECT_EQ(read.target, ThisProgramPath());
    EXPECT_EQ(read.arguments, L"\"Outside Desk\"");
    EXPECT_NE(form.Dashboard().Notice().find(u"Outside Desk.lnk"), std::u16string::npos);
    ::DeleteFileW(onDesktop.c_str());
}

TEST_F(OpenOutsideTest, ALinkToAnotherServerAsksFirstAndOpensWithTheClipboardOffUnlessTheUserSharesIt) {
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    const struct {
        const char16_t* link;
        bool open;
        bool share;
        const wchar_t* server;
    } cases[] = {
        {u"vnc://far.lan:5911", false, false, L"far.lan:5911"},  // Cancel: nothing runs
        {u"vnc://far.lan:5912", false, true, L"far.lan:5912"},   // Cancel with the box ticked too
        {u"vnc://far.lan:5913", true, false, L"far.lan:5913"},
        {u"vnc://far.lan:5914", true, true, L"far.lan:5914"},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> questions;
        std::vector<std::u16string> boxes;
        SetQuestionAnswerForTesting([&](const std::u16string& question) {
            questions.push_back(question);
            return c.open;
        });
        SetCheckAnswerForTesting([&](const std::u16string& box) {
            boxes.push_back(box);
            return c.share;
        });
        form.OpenFromOutside(c.link, false);
        const std::u16string name = u"vnc://" + ToU16(c.server);
        EXPECT_EQ(questions, std::vector<std::u16string>{u"Open a connection to " + ToU16(c.server) +
                                                          u"? The link came from another program."});
        if (!c.open) {
            PumpMessagesFor(300);
            EXPECT_TRUE(OptionsOfViewerFor(c.server).empty()) << ToWide(name);
            EXPECT_FALSE(TabSheetList::Instance().Contains(name));
            continue;
        }
        EXPECT_EQ(boxes, std::vector<std::u16string>{u"Share the clipboard with this connection"});
        ASSERT_TRUE(WaitUntil([&] { return TabSheetList::Instance().Contains(name); }, 10s)) << ToWide(name);
        EXPECT_EQ(Holds(OptionsOfViewerFor(c.server), L"disableclipboard"), !c.share) << ToWide(name);
    }
    EXPECT_EQ(viewers.Events("start").size(), 2u);
    form.FormClose();
}

TEST_F(OpenOutsideTest, ALinkToAStoredSessionsServerOpensThatSessionWithoutAsking) {
    SessionSettings clock;
    clock.host = u"Clock.LAN:5902";
    clock.viewOnly = true;
    clock.password = u"tick";
    {
        SettingsManager store;
        store.Settings() = clock;
        store.SaveSession(u"Outside Clock", u"");
    }
    Save(u"Outside Clock Repeated", u"clock.lan:5902");  // the same server, later in the order
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    std::vector<std::u16string> questions;
    SetQuestionAnswerForTesting([&](const std::u16string& question) {
        questions.push_back(question);
        return false;
    });

    form.OpenFromOutside(u"vnc://user:pw@clock.lan:5902", false);
    ASSERT_TRUE(WaitUntil([] { return TabSheetList::Instance().Contains(u"Outside Clock"); }, 10s));
    EXPECT_TRUE(questions.empty());
    // The stored session's own settings, nothing of the link's.
    const std::vector<std::wstring> options = OptionsOfViewerFor(L"Clock.LAN:5902");
    EXPECT_TRUE(Holds(options, L"viewonly"));
    EXPECT_TRUE(Holds(options, L"password tick"));
    EXPECT_FALSE(Holds(options, L"password pw"));
    EXPECT_FALSE(Holds(options, L"user user"));
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"vnc://clock.lan:5902"));
    EXPECT_EQ(viewers.Events("start").size(), 1u);

    // Another port of the same host is another server: asked, and refused here.
    form.OpenFromOutside(u"vnc://clock.lan:5903", false);
    PumpMessagesFor(300);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(viewers.Events("start").size(), 1u);
    form.FormClose();
}

TEST_F(OpenOutsideTest, ALinkSavedAsSessionKeepsItsPortInTheNameAndItsTabThenRunsWithWhatWasSaved) {
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    int questions = 0;
    SetQuestionAnswerForTesting([&](const std::u16string&) {
        ++questions;
        return true;
    });
    form.OpenFromOutside(u"vnc://anna:linkword@outside.lan:5907", false);
    const std::u16string link = u"vnc://outside.lan:5907";
    ASSERT_TRUE(WaitUntil([&] { return TabSheetList::Instance().Contains(link); }, 10s));
    ASSERT_EQ(questions, 1);

    std::u16string proposed;
    int editors = 0;
    Form::SetModalHookForTesting([&](Form& dialog) {
        ++editors;
        auto& editor = dynamic_cast<TAddCard&>(dialog);
        proposed = editor.CustomName->Text();
        editor.Password->SetText(u"saved word");
        editor.Save->Click();
    });
    form.SaveUnstoredSession(link);
    Form::SetModalHookForTesting(nullptr);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(proposed, u"outside.lan:5907");
    const std::u16string saved = u"outside.lan:5907";
    ASSERT_TRUE(SettingsManager().StoredSessionName(saved).has_value());

    // The tab now runs the stored session: the saved password, and the
    // link's viewer is gone.
    ASSERT_TRUE(WaitUntil([&] { return TabSheetList::Instance().Contains(saved); }, 10s));
    EXPECT_FALSE(TabSheetList::Instance().Contains(link));
    EXPECT_FALSE(form.IsUnstoredSession(link));
    const std::vector<ContractEvent> starts = viewers.Events("start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(WaitForProcessExit(starts.front().pid, 10s));
    std::vector<std::wstring> options;
    for (const ContractEvent& option : viewers.Events("option", starts.back().pid)) options.push_back(option.text);
    EXPECT_TRUE(Holds(options, L"password saved word"));
    EXPECT_FALSE(Holds(options, L"password linkword"));

    // A later link to it opens the stored session without asking.
    TabSheetList::Instance().Get(saved)->Close();
    ASSERT_TRUE(WaitUntil([&] { return !TabSheetList::Instance().Contains(saved); }, 5s));
    form.OpenFromOutside(u"vnc://outside.lan:5907", false);
    ASSERT_TRUE(WaitUntil([&] { return TabSheetList::Instance().Contains(saved); }, 10s));
    EXPECT_EQ(questions, 1);
    form.FormClose();
}

TEST_F(OpenOutsideTest, AnOutsideRequestThatCannotBeDoneIsSaidOverThePageShown) {
    Save(u"Outside Clock", u"clock.lan:5902");
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();

    // On the dashboard: its notice.
    form.OpenFromOutside(u"Outside Sundial", true);
    EXPECT_EQ(form.Dashboard().Notice(), u"There is no session named \"Outside Sundial\".");
    EXPECT_TRUE(ui.shownErrors.empty());

    // On a session's tab the dashboard is out of sight: a message over the tab,
    // and the tab stays shown.
    form.OpenFromOutside(u"Outside Clock", false);
    ASSERT_TRUE(WaitUntil([] { return TabSheetList::Instance().Contains(u"Outside Clock"); }, 10s));
    const int tab = TabSheetList::Instance().Get(u"Outside Clock")->PageIndex();
    ASSERT_EQ(form.Pages().ActivePage(), tab);
    const std::u16string said[] = {u"There is no session named \"Outside Hourglass\".",
                                   std::u16string(ParseVncLink(u"vnc://host;calc").refusal)};
    form.OpenFromOutside(u"Outside Hourglass", true);
    form.OpenFromOutside(u"vnc://host;calc", true);
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>(std::begin(said), std::end(said)));
    EXPECT_EQ(form.Pages().ActivePage(), tab);
    form.FormClose();
}

TEST_F(OpenOutsideTest, AnImportHandedOverReachesTheRunningCopyByItsFullPathAndOpensItsPreview) {
    const std::wstring folder = NewTempFolder();
    {
        std::ofstream file(std::filesystem::path(folder) / L"handed.vnc");
        file << "[connection]\nhost=imported.lan\nport=5903\n";
    }
    // A second copy of the program started with --import in that folder
    // hands the file to the running copy (here this test's receiver) and ends.
    std::vector<HandOver> received;
    HandOverReceiver receiver([&](const HandOver& handOver) { received.push_back(handOver); });
    wchar_t self[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path program = std::filesystem::path(self).parent_path().parent_path().parent_path() /
                                          L"ZeltoVNCManager.exe";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    std::wstring commandLine = L"\"" + program.wstring() + L"\" --import handed.vnc";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 folder.c_str(), &startup, &started));
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    const bool ended = WaitUntil([&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; }, 20s);
    if (!ended) ::TerminateProcess(process.Get(), 1);
    ASSERT_TRUE(ended) << "the second copy did not end";
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    PumpMessagesFor(200);
    ASSERT_EQ(received, (std::vector<HandOver>{{HandOverKind::Import, ToU16(folder + L"\\handed.vnc")}}));

    // The running copy shows the file's preview, as for a file dropped on it.
    TMainForm form;
    form.Show();
    std::vector<std::u16string> hosts;
    Form::SetModalHookForTesting([&](Form& dialog) {
        auto& preview = dynamic_cast<TImportPreview&>(dialog);
        for (const PlannedRow& row : preview.Rows()) hosts.push_back(row.session.settings.host);
        preview.EndModal(Form::ModalResult::Cancel);
    });
    form.TakeHandOver(received.front());
    Form::SetModalHookForTesting(nullptr);
    EXPECT_EQ(hosts, std::vector<std::u16string>{u"imported.lan:5903"});
    form.FormClose();
    DeleteFolderTree(folder);
}

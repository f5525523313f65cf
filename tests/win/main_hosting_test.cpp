// The main window hosting viewers, with the contract viewer standing in for
// "vncviewer.exe": a click opens a session in a tab, the viewer moves into
// its card and back as the user switches, the tab menu acts on it, closing
// the program closes every viewer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "ContractViewer.h"
#include "ScreenCapture.h"
#include "LoopbackOnlyProbe.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "common/WinString.h"
#include "common/WineFrameFormat.h"
#include "dashboard/CardLayout.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardPage.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uFrmCard.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/FitGeometry.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/Topbarpanel.h"
#include "viewer/ViewerCommandLine.h"

using namespace std::chrono_literals;

// Session names here are this file's own ("Host ..."): viewer windows are
// found by class name, and other test programs running at the same time
// start contract viewers of their own.

namespace {

struct HostingTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;
    ContractViewerSetup viewers;

    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10 Blue"); }

    void TearDown() override {
        SetPopupMenuChooserForTesting(nullptr);
        // Every viewer a test started ends with it.
        EndStartedViewers(viewers);
    }

    static void Save(std::u16string_view name, const SessionSettings& settings, std::u16string_view password = u"") {
        SettingsManager store;
        store.Settings() = settings;
        store.SaveSession(name, password);
    }

    static SessionSettings Direct(std::u16string host) {
        SessionSettings s;
        s.host = std::move(host);
        s.encoder = u"Tight";
        s.cursorType = 2;
        return s;
    }

    static TfrmCard& Card(std::u16string_view name) { return *CardList::Instance().Find(std::u16string(name)); }

    // The viewer processes that logged their start, in order.
    std::vector<unsigned long> Started() const {
        std::vector<unsigned long> pids;
        for (const ContractEvent& start : viewers.Events("start")) pids.push_back(start.pid);
        return pids;
    }

    static TabSheet& Sheet(std::u16string_view name) {
        TabSheet* sheet = TabSheetList::Instance().Get(std::u16string(name));
        EXPECT_NE(sheet, nullptr) << "no open tab";
        return *sheet;
    }

    static HWND ParentOf(HWND window) { return ::GetAncestor(window, GA_PARENT); }

    // The user presses on the mark at the right end of a session's tab.
    static void PressTabMark(TMainForm& form, const TabSheet& sheet) {
        PageControl& pages = form.Pages();
        const Rect tab = pages.TabRect(pages.VisiblePositionOfPage(sheet.PageIndex()));
        const LPARAM at = MAKELPARAM(tab.right - pages.MarkSize() / 2, tab.top + tab.Height() / 2);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONUP, 0, at);
    }

    void ChooseFromMenus(std::vector<std::u16string> path) {
        SetPopupMenuChooserForTesting([path](const std::vector<MenuItem>&) { return path; });
    }
};

}  // namespace

TEST_F(HostingTest, AClickOpensTheSessionInATabWithItsCommandLineAndASecondClickStartsNothing) {
    SessionSettings office = Direct(u"office.lan:5901");
    office.user = u"anna";
    office.password = u"pass word";
    office.notification = u"Say \"hi\" -dsmplugin evil.dsm";
    office.viewOnly = true;
    Save(u"Host Office", office);
    TMainForm form;
    form.Show();

    Card(u"Host Office").RelativePanel2Click();
    ASSERT_TRUE(TabSheetList::Instance().Contains(u"Host Office"));
    TabSheet& sheet = Sheet(u"Host Office");
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr);

    // The line as the viewer read it: every value one word, the user once,
    // the notification unable to add an option.
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Host Office", u""));
    // The viewer beside the program by its full path; the stand-in is not
    // ours, so it gets the password as the contract says.
    const std::wstring besideProgram = ExecutableFolder() + L"\\vncviewer.exe";
    const std::vector<std::wstring> argv = viewers.Argv();
    EXPECT_EQ(argv, SplitCommandLine(ToWide(
                        ViewerStartFor(store.Settings(), u"Host Office", ViewerHandOver{ToU16(besideProgram), false, {}})
                            .commandLine)));
    const std::vector<std::wstring> expected = {
        besideProgram, L"office.lan:5901", L"-password", L"pass word", L"-nostatus", L"-directx", L"-noborder",
        L"-notoolbar", L"-classname", L"vnc_Host%20Office", L"-viewOnly", L"-encoding", L"Tight", L"-user", L"anna",
        L"-InfoMsg", L"Say \"hi\" -dsmplugin evil.dsm"};
    EXPECT_EQ(argv, expected);

    // In its tab's host panel, without its caption, everything else kept.
    EXPECT_EQ(ParentOf(viewer), sheet.Panel().Hwnd());
    const LONG style = ::GetWindowLongW(viewer, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_NE(style & WS_THICKFRAME, 0);
    EXPECT_EQ(form.Pages().ActivePage(), sheet.PageIndex());
    EXPECT_EQ(form.Pages().Caption(sheet.PageIndex()), u"Host Office   ");
    EXPECT_TRUE(viewers.WaitForEvent("setfocus").has_value());  // the keyboard goes to the remote machine

    form.Pages().SelectByUser(0);  // to the dashboard
    Card(u"Host Office").RelativePanel2Click();  // the open session's card leads to its tab
    PumpMessages();
    EXPECT_EQ(Started().size(), 1u);
    EXPECT_EQ(form.Pages().ActivePage(), sheet.PageIndex());
    EXPECT_EQ(ParentOf(viewer), sheet.Panel().Hwnd());
    form.FormClose();
}

TEST_F(HostingTest, TheViewerRunsOnInItsCardOnTheDashboardAndIsBackWhenItsTabIsEnteredByAnyRoute) {
    Save(u"Host A", Direct(u"a.lan"));
    Save(u"Host B", Direct(u"b.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    const HWND viewerA = a.ViewerWindow();

    form.Pages().SelectByUser(0);  // A's tab to the dashboard
    EXPECT_TRUE(Card(u"Host A").InPreview());
    EXPECT_EQ(ParentOf(viewerA), Card(u"Host A").PreviewPanel());
    RECT shown;
    ::GetWindowRect(viewerA, &shown);
    EXPECT_EQ(shown.right - shown.left, form.Scale(185));

    form.Pages().SelectByUser(a.PageIndex());  // and back
    EXPECT_FALSE(Card(u"Host A").InPreview());
    EXPECT_EQ(ParentOf(viewerA), a.Panel().Hwnd());
    EXPECT_EQ(Card(u"Host A").PreviewPanel(), nullptr);

    form.Pages().SelectByUser(0);
    Card(u"Host B").RelativePanel2Click();  // leaving the dashboard by opening another session
    TabSheet& b = Sheet(u"Host B");
    EXPECT_EQ(form.Pages().ActivePage(), b.PageIndex());
    EXPECT_TRUE(Card(u"Host A").InPreview());  // A's viewer stays in its card meanwhile
    EXPECT_EQ(ParentOf(viewerA), Card(u"Host A").PreviewPanel());

    form.Pages().SelectByUser(a.PageIndex());  // from B's tab straight to A's: A's tab is never empty
    EXPECT_FALSE(Card(u"Host A").InPreview());
    EXPECT_EQ(ParentOf(viewerA), a.Panel().Hwnd());
    EXPECT_EQ(ParentOf(b.ViewerWindow()), b.Panel().Hwnd());
    const FitResult fit = FitViewer(a.Panel().ClientSize().width, a.Panel().ClientSize().height, a.Panel().AspectRatio);
    ::GetWindowRect(viewerA, &shown);
    EXPECT_EQ(shown.right - shown.left, fit.cx);
    EXPECT_EQ(shown.bottom - shown.top, fit.cy);
    form.FormClose();
}

TEST_F(HostingTest, TheTabMenuMovesTheToolbarAndClosesTheSessionWhoseCardStays) {
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    const unsigned long pid = Started().at(0);

    ChooseFromMenus({u"Add toolbar", u"Left"});
    PressTabMark(form, a);
    RECT toolbar;
    ::GetWindowRect(a.ToolbarPanel(), &toolbar);
    EXPECT_EQ(toolbar.right - toolbar.left, form.Scale(120));
    EXPECT_EQ(a.Placement(), ToolbarPlacement::Left);

    ChooseFromMenus({u"Remove toolbar"});
    PressTabMark(form, a);
    EXPECT_FALSE(::IsWindowVisible(a.ToolbarPanel()));

    // On the dashboard's tab the menu does nothing.
    ChooseFromMenus({u"Close"});
    const Rect dashboardTab = form.Pages().TabRect(0);
    const LPARAM onMark = MAKELPARAM(dashboardTab.right - 4, dashboardTab.top + 4);
    ::SendMessageW(form.Pages().Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, onMark);
    EXPECT_TRUE(TabSheetList::Instance().Contains(u"Host A"));

    PressTabMark(form, a);  // "Close" on A's tab
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Host A"));
    EXPECT_FALSE(form.Pages().TabVisible(a.PageIndex()));
    EXPECT_TRUE(viewers.WaitForEvent("close").has_value());
    EXPECT_TRUE(WaitForProcessExit(pid, 5000ms));
    EXPECT_NE(CardList::Instance().Find(u"Host A"), nullptr);  // the card stays

    Card(u"Host A").RelativePanel2Click();  // opening it again: a new viewer in a new tab
    EXPECT_EQ(Started().size(), 2u);
    EXPECT_NE(&Sheet(u"Host A"), &a);
    form.FormClose();
}

TEST_F(HostingTest, ToolbarButtonsReachTheViewer) {
    ContractBehaviour behaviour;
    behaviour.screens = 3;
    viewers.SetBehaviour(behaviour);
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    EXPECT_TRUE(a.Toolbar().ButtonShown(ViewerButton::Mon3));
    for (ViewerButton button : {ViewerButton::CtrlAltDel, ViewerButton::Settings, ViewerButton::Chat,
                                ViewerButton::FileTransfer, ViewerButton::Snapshot, ViewerButton::Mon3}) {
        a.Toolbar().Click(button);
    }
    std::vector<long long> codes;
    for (const ContractEvent& event : viewers.Events("syscommand")) codes.push_back(*event.Number(0));
    EXPECT_EQ(codes, (std::vector<long long>{110, 1007, 50112, 50100, 50110}));
    ASSERT_EQ(viewers.Events("screen").size(), 1u);
    EXPECT_EQ(viewers.Events("screen")[0].Number(0), 3);
    form.FormClose();
}

TEST_F(HostingTest, RemovingTheCardOfAPreviewedSessionKeepsItsViewerInItsTab) {
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    form.Pages().SelectByUser(0);
    ASSERT_TRUE(Card(u"Host A").InPreview());
    Card(u"Host A").imgRemoveClick();
    PumpMessages();  // the card is gone
    EXPECT_EQ(CardList::Instance().Find(u"Host A"), nullptr);
    EXPECT_TRUE(::IsWindow(a.ViewerWindow()));
    EXPECT_EQ(ParentOf(a.ViewerWindow()), a.Panel().Hwnd());
    EXPECT_TRUE(TabSheetList::Instance().Contains(u"Host A"));  // the tab stays open
    form.FormClose();
}

TEST_F(HostingTest, SessionsAnotherCopyChangedOrRemovedKeepTheirOpenTabs) {
    Save(u"Host A", Direct(u"a.lan"));
    Save(u"Host B", Direct(u"b.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    Card(u"Host B").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    TabSheet& b = Sheet(u"Host B");
    form.Pages().SelectByUser(0);
    ASSERT_TRUE(Card(u"Host B").InPreview());
    // Another program's write: A moved to another host, B gone.
    WriteBytes(folder.ConfigPath(), Utf16LEFile(u"[Host A]\r\nhost=moved.lan\r\nencoder=Tight\r\n"));
    ASSERT_TRUE(WaitUntil([] { return CardList::Instance().Find(u"Host B") == nullptr; }, 15000ms));
    EXPECT_EQ(Card(u"Host A").CardSettings.host, u"moved.lan");
    EXPECT_TRUE(Card(u"Host A").SessionOpen());
    for (TabSheet* sheet : {&a, &b}) {
        EXPECT_TRUE(TabSheetList::Instance().Contains(sheet->SessionName()));
        EXPECT_TRUE(::IsWindow(sheet->ViewerWindow()));
        EXPECT_EQ(ParentOf(sheet->ViewerWindow()), sheet->Panel().Hwnd());  // B's is back from its card
    }
    form.FormClose();
}

TEST_F(HostingTest, ClosingTheProgramClosesEveryViewerAndAHungOneDoesNotHoldIt) {
    Save(u"Host A", Direct(u"a.lan"));
    Save(u"Host B", Direct(u"b.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    ContractBehaviour hangs;
    hangs.hangOnCloseMs = 60000;  // far longer than a close request may take
    viewers.SetBehaviour(hangs);
    form.Pages().SelectByUser(0);
    Card(u"Host B").RelativePanel2Click();

    // The style chooser is locked while viewers are open.
    form.FormCreate();
    form.VCLStylesCBMouseEnter();
    EXPECT_FALSE(form.VCLStylesCB().Enabled());
    form.VCLStylesCBMouseLeave();

    form.SetHungViewerExitForTesting([] {});
    form.FormClose();
    EXPECT_EQ(viewers.Events("close").size(), 2u);
    // Both are gone when the program ends: B, hung in its close for a
    // minute, was ended rather than left running.
    const std::vector<unsigned long> pids = Started();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(WaitForProcessExit(pids[0], 5000ms));
    EXPECT_TRUE(WaitForProcessExit(pids[1], 10000ms)) << "the hung viewer outlived the program";
    EXPECT_TRUE(viewers.Events("exit", pids[1]).empty()) << "it ended before its hang was over";
}

TEST_F(HostingTest, ClosingTheProgramWithNineHungViewersEndsThemAllTogether) {
    // Nine viewers whose servers hold them in their close for a minute: the
    // program waits for them once, all together, and none outlives it.
    std::vector<std::u16string> names;
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        names.push_back(std::u16string(u"Hostile ") + digit);
        Save(names.back(), Direct(std::u16string(u"hostile") + digit + u".lan"));
    }
    ContractBehaviour hangs;
    hangs.hangOnCloseMs = 60000;
    viewers.SetBehaviour(hangs);
    TMainForm form;
    form.Show();
    for (const std::u16string& name : names) {
        form.Pages().SelectByUser(0);
        Card(name).RelativePanel2Click();
    }
    const std::vector<unsigned long> pids = Started();
    ASSERT_EQ(pids.size(), names.size());

    form.SetHungViewerExitForTesting([] {});
    const auto start = std::chrono::steady_clock::now();
    form.FormClose();
    std::printf("FormClose with nine viewers hung in their close returned after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start).count()));
    EXPECT_EQ(viewers.Events("close").size(), names.size());
    for (unsigned long pid : pids) EXPECT_TRUE(WaitForProcessExit(pid, 10000ms)) << "viewer " << pid << " outlived the program";
    EXPECT_TRUE(viewers.Events("exit").empty()) << "a viewer's hang was over before it was ended";
}

TEST_F(HostingTest, ASessionThatDoesNotLoadOrAViewerThatComesTooLateLeavesNothingOpen) {
    Save(u"Host Secret", Direct(u"s.lan"), u"pw");
    {
        // After a cancelled prompt nothing loads: no viewer with empty values.
        Form::SetModalHookForTesting([](Form& dialog) { dialog.EndModal(Form::ModalResult::Cancel); });
        TMainForm form;
        Form::SetModalHookForTesting(nullptr);
        form.LaunchViewer(u"Host Secret");
        EXPECT_TRUE(Started().empty());
        EXPECT_TRUE(TabSheetList::Instance().IsEmpty());
    }
    ::DeleteFileW(folder.ConfigPath().c_str());
    Save(u"Host Late", Direct(u"l.lan"));
    ContractBehaviour late;
    late.delayMs = 1500;
    viewers.SetBehaviour(late);
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{3, 50ms});
    Card(u"Host Late").RelativePanel2Click();
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Host Late"));
    ASSERT_EQ(form.TabSheets().size(), 1u);
    EXPECT_FALSE(form.Pages().TabVisible(form.TabSheets()[0]->PageIndex()));
    EXPECT_EQ(form.Pages().ActivePage(), 0);
    Card(u"Host Late").RelativePanel2Click();  // a second click starts a second viewer
    // Each viewer notes its start as its process begins, which a loaded
    // machine may leave until after the short search has given up.
    EXPECT_TRUE(WaitUntil([&] { return Started().size() == 2u; }, 10000ms)) << Started().size();
    // The late windows stay top-level; end them.
    for (unsigned long pid : Started()) {
        UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        if (process) ::TerminateProcess(process.Get(), 0);
    }
}

TEST_F(HostingTest, ClosingASessionFromItsTabMenuWhileItsViewerIsInItsCard) {
    ContractBehaviour lingers;
    lingers.hangOnCloseMs = 300;  // still alive for a moment after the request
    viewers.SetBehaviour(lingers);
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    const HWND viewer = a.ViewerWindow();
    form.Pages().SelectByUser(0);
    ASSERT_EQ(ParentOf(viewer), Card(u"Host A").PreviewPanel());

    ChooseFromMenus({u"Close"});
    PressTabMark(form, a);  // from the dashboard, the menu of A's tab
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Host A"));
    EXPECT_FALSE(Card(u"Host A").InPreview());
    EXPECT_EQ(Card(u"Host A").PreviewPanel(), nullptr);
    EXPECT_EQ(form.Pages().ActivePage(), 0);
    // Released, not destroyed with the panel: the viewer ends by itself.
    EXPECT_TRUE(viewers.WaitForEvent("exit").has_value());
    form.FormClose();
}

TEST_F(HostingTest, TheWindowGoesAwayWithSessionTabsActiveAndItsViewersSurviveIt) {
    Save(u"Host A", Direct(u"a.lan"));
    Save(u"Host B", Direct(u"b.lan"));
    HWND viewerA = nullptr;
    HWND viewerB = nullptr;
    {
        TMainForm form;
        form.Show();
        Card(u"Host A").RelativePanel2Click();
        Card(u"Host B").RelativePanel2Click();  // B's tab is active; A's is its neighbour
        viewerA = Sheet(u"Host A").ViewerWindow();
        viewerB = Sheet(u"Host B").ViewerWindow();
        form.Pages().SelectByUser(0);
        form.Pages().SelectByUser(Sheet(u"Host B").PageIndex());
    }
    // The window went without closing them: they are released, not destroyed with it.
    EXPECT_TRUE(::IsWindow(viewerA));
    EXPECT_TRUE(::IsWindow(viewerB));
    EXPECT_EQ(ParentOf(viewerA), ::GetDesktopWindow());
    EXPECT_TRUE(TabSheetList::Instance().IsEmpty());
    SendViewerClose(viewerA);
    SendViewerClose(viewerB);
}

namespace {

// The tests below type and click through the system's input queue, as the
// user does: the window system, not the test, decides which window (ours or
// a viewer's) gets each key and click.
struct InputRoutingTest : HostingTest {
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        HostingTest::SetUp();
        Save(u"Host A", Direct(u"a.lan"));
        Save(u"Host B", Direct(u"b.lan"));
        form = std::make_unique<TMainForm>();
        form->Show();
        ::SetForegroundWindow(form->Hwnd());
        PumpMessages();
    }
    void TearDown() override {
        if (form) form->FormClose();
        form.reset();
        HostingTest::TearDown();
    }

    // What reached the viewers: keys, characters and mouse buttons.
    std::size_t InputSeenByViewers() const {
        return viewers.Events("key").size() + viewers.Events("char").size() + viewers.Events("mouse").size();
    }
    bool ViewerSawKey(WORD key) const {
        for (const ContractEvent& event : viewers.Events("key")) {
            if (event.Number(0) == key) return true;
        }
        return false;
    }
    void Open(std::u16string_view name) {
        Card(name).RelativePanel2Click();
        ASSERT_TRUE(viewers.WaitForEvent("setfocus").has_value());
        PumpMessagesFor(100);
    }
    int ActivePage() const { return form->Pages().ActivePage(); }
};

}  // namespace

TEST_F(InputRoutingTest, KeysTypedOnTheDashboardAfterLeavingASessionStayInTheProgram) {
    Open(u"Host A");
    PressChord({'Q'});  // the session has the keyboard
    PumpMessagesFor(300);
    ASSERT_TRUE(ViewerSawKey('Q'));
    const std::size_t before = InputSeenByViewers();

    form->Pages().SelectByUser(0);  // back to the dashboard; A's viewer runs on in its card
    ASSERT_TRUE(Card(u"Host A").InPreview());
    PressChord({'X'});
    PressChord({VK_RETURN});
    PumpMessagesFor(300);
    EXPECT_EQ(InputSeenByViewers(), before);
    EXPECT_EQ(form->Dashboard().SearchText(), u"x");  // typing on the dashboard finds sessions
    EXPECT_TRUE(IsOwnWindow(::GetFocus()));
}

TEST_F(InputRoutingTest, APreviewIsAPictureThatLeadsToItsSession) {
    Open(u"Host A");
    const HWND viewer = Sheet(u"Host A").ViewerWindow();
    form->Pages().SelectByUser(0);
    ASSERT_TRUE(Card(u"Host A").InPreview());
    const std::size_t before = InputSeenByViewers();
    const POINT preview = CentreOf(Card(u"Host A").PreviewPanel());

    // The wheel and the right button: the dashboard's, not the remote's.
    MouseAt(preview, MouseAction::WheelDown);
    std::vector<std::u16string> menu;
    SetPopupMenuChooserForTesting([&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) menu.push_back(item.caption);
        return std::vector<std::u16string>{};
    });
    MouseAt(preview, MouseAction::RightClick);
    PumpMessagesFor(300);
    EXPECT_EQ(menu, (std::vector<std::u16string>{u"Open", u"Edit", u"Duplicate", u"Remove", u"Create desktop shortcut",
                                                 u"Export\u2026"}));
    EXPECT_TRUE(Card(u"Host A").InPreview());

    // A click enters the session's tab, which takes its viewer back.
    MouseAt(preview, MouseAction::LeftClick);
    PumpMessagesFor(300);
    EXPECT_EQ(InputSeenByViewers(), before);
    EXPECT_EQ(ActivePage(), Sheet(u"Host A").PageIndex());
    EXPECT_EQ(ParentOf(viewer), Sheet(u"Host A").Panel().Hwnd());
    EXPECT_FALSE(Card(u"Host A").InPreview());

    // Enter on the card in preview does the same.
    form->Pages().SelectByUser(0);
    ASSERT_TRUE(Card(u"Host A").InPreview());
    form->Dashboard().SetFocusedItem(1);
    PressChord({VK_RETURN});
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), Sheet(u"Host A").PageIndex());
    EXPECT_EQ(Started().size(), 1u);
}

TEST_F(InputRoutingTest, ACardWhoseSessionIsOpenInItsTabSaysSoAndLeadsThere) {
    Open(u"Host A");
    EXPECT_TRUE(Card(u"Host A").State().openMark);
    form->Pages().SelectByUser(0);
    EXPECT_FALSE(Card(u"Host A").State().openMark);  // the preview shows it
    Open(u"Host B");
    form->Pages().SelectByUser(Sheet(u"Host A").PageIndex());
    form->Pages().SelectByUser(0);  // A in its card, B's viewer in its tab
    ASSERT_TRUE(Card(u"Host A").InPreview());
    ASSERT_FALSE(Card(u"Host B").InPreview());
    EXPECT_TRUE(Card(u"Host B").State().openMark);

    const Rect b = form->Dashboard().CardBounds(Card(u"Host B"));
    POINT name{b.left + b.Width() / 2, b.top + form->Scale(40)};
    ::ClientToScreen(form->Dashboard().Hwnd(), &name);
    MouseAt(name, MouseAction::LeftClick);
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), Sheet(u"Host B").PageIndex());
    EXPECT_EQ(Started().size(), 2u);

    ChooseFromMenus({u"Close"});
    PressTabMark(*form, Sheet(u"Host B"));
    EXPECT_FALSE(Card(u"Host B").State().openMark);
}

TEST_F(InputRoutingTest, TheProgramsOwnKeysWorkFromInsideASessionAndNoOtherKeyIsTaken) {
    Open(u"Host A");
    const int pageA = Sheet(u"Host A").PageIndex();
    PressChord({VK_CONTROL, VK_TAB});  // the remote machine's key while the session has the keyboard
    PressChord({VK_CONTROL, VK_NEXT});
    PumpMessagesFor(300);
    EXPECT_TRUE(ViewerSawKey(VK_TAB));
    EXPECT_TRUE(ViewerSawKey(VK_NEXT));
    EXPECT_EQ(ActivePage(), pageA);

    PressChord({VK_CONTROL, VK_MENU, VK_HOME});
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), 0);
    EXPECT_FALSE(ViewerSawKey(VK_HOME));
    EXPECT_TRUE(IsOwnWindow(::GetFocus()));

    // Into the session with Ctrl+Tab from the dashboard (past the wall of
    // the two sessions, the tab after the dashboard's), and on with the
    // program's key from there.
    Open(u"Host B");
    form->Pages().SelectByUser(0);
    PressChord({VK_CONTROL, VK_TAB});
    PumpMessagesFor(300);
    ASSERT_EQ(ActivePage(), form->WallPageIndex());
    PressChord({VK_CONTROL, VK_TAB});
    PumpMessagesFor(300);
    ASSERT_EQ(ActivePage(), pageA);
    PressChord({VK_CONTROL, VK_MENU, VK_NEXT});
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), Sheet(u"Host B").PageIndex());
    PressChord({VK_CONTROL, VK_MENU, VK_PRIOR});
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), pageA);
    const std::vector<ContractEvent> keys = viewers.Events("key");
    for (const ContractEvent& key : keys) {
        EXPECT_NE(key.Number(0), VK_HOME);
        EXPECT_NE(key.Number(0), VK_PRIOR);
    }

    // The tab menu names them.
    std::vector<std::u16string> menu;
    SetPopupMenuChooserForTesting([&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) menu.push_back(item.caption);
        return std::vector<std::u16string>{u"Sessions\tCtrl+Alt+Home"};
    });
    PressTabMark(*form, Sheet(u"Host A"));
    EXPECT_NE(std::find(menu.begin(), menu.end(), u"Next tab\tCtrl+Alt+PageDown"), menu.end());
    EXPECT_EQ(ActivePage(), 0);
}

TEST_F(InputRoutingTest, AViewerThatTakesTheKeyboardWhileItIsAPreviewGetsNoKey) {
    Open(u"Host A");
    const HWND viewer = Sheet(u"Host A").ViewerWindow();
    form->Pages().SelectByUser(0);
    const std::size_t before = InputSeenByViewers();
    ::SetFocus(viewer);  // as a viewer may do on its own
    PressChord({'Z'});
    PumpMessagesFor(300);
    EXPECT_EQ(InputSeenByViewers(), before);
    EXPECT_TRUE(IsOwnWindow(::GetFocus()));
}

TEST_F(HostingTest, ClosingTheProgramWithASessionInItsTabAndOneInItsCardClosesBothEveryTime) {
    Save(u"Host A", Direct(u"a.lan"));
    Save(u"Host B", Direct(u"b.lan"));
    for (int round = 0; round < 20; ++round) {
        ContractViewerSetup log;  // a fresh log for each round
        std::vector<unsigned long> pids;
        {
            TMainForm form;
            form.Show();
            Card(u"Host A").RelativePanel2Click();
            form.Pages().SelectByUser(0);  // A runs on in its card
            Card(u"Host B").RelativePanel2Click();
            ASSERT_TRUE(Card(u"Host A").InPreview());
            for (const ContractEvent& start : log.Events("start")) pids.push_back(start.pid);
            ASSERT_EQ(pids.size(), 2u);
            // As the title bar's close button does it.
            ::SendMessageW(form.Hwnd(), WM_CLOSE, 0, 0);
            MSG quit;
            ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        for (unsigned long pid : pids) {
            EXPECT_TRUE(log.WaitForEvent("close", 3000ms, [pid](const ContractEvent& e) { return e.pid == pid; }))
                << "round " << round << ": viewer " << pid << " was not asked to close; it logged:" << [&] {
                       std::string events;
                       for (const ContractEvent& e : log.Events(pid)) (events += ' ') += e.name;
                       return events;
                   }();
            EXPECT_TRUE(WaitForProcessExit(pid, 3000ms)) << "round " << round;
        }
        EndStartedViewers(log);  // the fixture's log does not name this round's viewers
    }
}

TEST_F(HostingTest, AHungViewerNeitherFreezesTheProgramNorIsLostOnceItAnswersAgain) {
    ContractBehaviour hangs;
    hangs.hang = ContractBehaviour::Later{5000, ContractBehaviour::Moment{300, true}};
    viewers.SetBehaviour(hangs);
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    TabSheet& a = Sheet(u"Host A");
    const HWND viewer = a.ViewerWindow();
    ASSERT_TRUE(viewers.WaitForEvent("hang").has_value());

    // Everything the user does meanwhile is answered without waiting for it:
    // the side panel (which resizes the tab), the dashboard (which would move
    // the viewer into its card), the tabs.
    // Each step's time is printed for the record (the assertion below is
    // that none of them waited for the viewer).
    long long longest = 0;
    const auto timed = [&](const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        longest = std::max<long long>(longest, took.count());
    };
    timed([&] { form.MenuVirtualImageClick(); });
    timed([&] { form.MenuVirtualImageClick(); });
    timed([&] { form.Pages().SelectByUser(0); });
    EXPECT_TRUE(Card(u"Host A").InPreview());
    timed([&] { form.Pages().SelectByUser(a.PageIndex()); });
    timed([&] { form.Pages().SelectByUser(0); });
    std::printf("longest step while the viewer hung: %lld ms\n", longest);
    EXPECT_TRUE(WaitUntil([&] { return a.ShowsNotRespondingNote(); }, 2500ms));
    EXPECT_TRUE(viewers.Events("hang_end").empty()) << "the program waited for the hung viewer";

    // Once it answers again it is where the user left it: in its card.
    ASSERT_TRUE(viewers.WaitForEvent("hang_end", 8000ms).has_value());
    EXPECT_TRUE(WaitUntil([&] { return !a.ShowsNotRespondingNote(); }, 3000ms));
    EXPECT_EQ(ParentOf(viewer), Card(u"Host A").PreviewPanel());
    form.Pages().SelectByUser(a.PageIndex());
    EXPECT_EQ(ParentOf(viewer), a.Panel().Hwnd());
    form.FormClose();
    EXPECT_TRUE(viewers.WaitForEvent("close").has_value());
}

TEST_F(HostingTest, AViewerThatEndsByItselfEndsItsSessionAndTheCardOpensItAnew) {
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    const auto kill = [](HWND window) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        ::TerminateProcess(process.Get(), 9);
    };
    const auto ended = [&] {
        return WaitUntil([&] { return !TabSheetList::Instance().Contains(u"Host A"); }, 3000ms);
    };

    // Killed in its tab.
    Card(u"Host A").RelativePanel2Click();
    kill(Sheet(u"Host A").ViewerWindow());
    EXPECT_TRUE(ended());
    EXPECT_FALSE(Card(u"Host A").State().openMark);
    EXPECT_EQ(form.Pages().ActivePage(), 0);
    EXPECT_EQ(form.Dashboard().Notice(), u"The viewer for Host A ended.");  // it ended at once

    // Killed in its card's preview.
    Card(u"Host A").RelativePanel2Click();
    EXPECT_EQ(Started().size(), 2u);
    EXPECT_TRUE(form.Dashboard().Notice().empty());
    form.Pages().SelectByUser(0);
    ASSERT_TRUE(Card(u"Host A").InPreview());
    kill(Sheet(u"Host A").ViewerWindow());
    EXPECT_TRUE(ended());
    EXPECT_FALSE(Card(u"Host A").InPreview());
    EXPECT_EQ(Card(u"Host A").PreviewPanel(), nullptr);

    // Ends by itself (its window goes).
    ContractBehaviour quits;
    quits.exitAt = ContractBehaviour::Moment{500, true};
    viewers.SetBehaviour(quits);
    Card(u"Host A").RelativePanel2Click();
    EXPECT_TRUE(ended());
    Card(u"Host A").RelativePanel2Click();  // and a click opens it anew
    EXPECT_EQ(Started().size(), 4u);
    form.FormClose();
}

TEST_F(HostingTest, UndoingTheRemovalOfAnOpenSessionsCardShowsItOpen) {
    Save(u"Host A", Direct(u"a.lan"));
    TMainForm form;
    form.Show();
    Card(u"Host A").RelativePanel2Click();
    form.Pages().SelectByUser(0);
    Card(u"Host A").imgRemoveClick();
    PumpMessages();
    ASSERT_TRUE(form.Dashboard().UndoOffered());
    form.Dashboard().Undo();
    ASSERT_NE(CardList::Instance().Find(u"Host A"), nullptr);
    EXPECT_TRUE(Card(u"Host A").State().openMark);
    form.FormClose();
}

// ---- scrolling past a live preview -------------------------------------------

namespace {

// The screen's pixels over a window's client area, 0x00RRGGBB row by row:
// what the user sees there, child windows and leftovers alike.
std::vector<std::uint32_t> ScreenPixels(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(client.right, client.bottom, &bits);
    MemoryDc memory;
    if (!bitmap || !memory.Get()) return {};
    {
        SelectInDc select(memory.Get(), bitmap.Get());
        WindowDc screen(nullptr);
        ::BitBlt(memory.Get(), 0, 0, client.right, client.bottom, screen.Get(), origin.x, origin.y, SRCCOPY);
        ::GdiFlush();
    }
    std::vector<std::uint32_t> pixels(bits, bits + static_cast<std::size_t>(client.right) * client.bottom);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// Once two captures a moment apart agree (Wine hands drawing to the X
// server in its own time).
std::vector<std::uint32_t> SettledScreenPixels(HWND window) {
    PumpMessages();
    std::vector<std::uint32_t> last = ScreenPixels(window);
    for (int round = 0; round < 20; ++round) {
        PumpMessages();
        ::Sleep(50);
        std::vector<std::uint32_t> now = ScreenPixels(window);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

// The rows [top, bottom) of a capture `width` pixels wide.
std::vector<std::uint32_t> Rows(const std::vector<std::uint32_t>& pixels, int width, int top, int bottom) {
    return std::vector<std::uint32_t>(pixels.begin() + static_cast<std::ptrdiff_t>(top) * width,
                                      pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * width);
}

// Under Wine, what our viewer shares with its host: a frame of the viewer
// window's client size, all of one colour, announced to the window's parent,
// whose mirror then draws it (common/WineFrameFormat.h). Stands in for a
// live picture, which Wine would not show from the contract viewer itself.
class OneColourFrame {
public:
    OneColourFrame(HWND viewer, std::uint32_t rrggbb) {
        RECT client{};
        ::GetClientRect(viewer, &client);
        const std::size_t bytes = FrameSectionBytes(client.right, client.bottom);
        section_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes),
                                            FrameSectionName(viewer, client.right, client.bottom).c_str()));
        if (!section_) return;
        view_ = ::MapViewOfFile(section_.Get(), FILE_MAP_WRITE, 0, 0, 0);
        if (!view_) return;
        auto* header = static_cast<FrameHeader*>(view_);
        header->magic = kFrameMagic;
        header->width = client.right;
        header->height = client.bottom;
        header->stride = client.right * 4;
        auto* pixels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(view_) + kFramePixelOffset);
        std::fill(pixels, pixels + static_cast<std::size_t>(client.right) * client.bottom, rrggbb);
        header->changed[1] = client;
        header->sequence = 1;
        ::PostMessageW(::GetAncestor(viewer, GA_PARENT), FrameUpdatedMessage(), reinterpret_cast<WPARAM>(viewer), 0);
    }
    ~OneColourFrame() {
        if (view_) ::UnmapViewOfFile(view_);
    }
    OneColourFrame(const OneColourFrame&) = delete;
    OneColourFrame& operator=(const OneColourFrame&) = delete;

private:
    UniqueHandle section_;
    void* view_ = nullptr;
};

}  // namespace

// A session's viewer runs on in its card while the wheel scrolls the card
// under the heading and out of view: the window then shows what a fresh
// paint shows (no preview bars left over the heading or the tab strip), and
// the heading shows the dashboard's own paint, never the preview.
TEST_F(HostingTest, ScrollingPastALivePreviewLeavesNoPreviewPixelsBehind) {
    for (int i = 1; i <= 30; ++i) Save(u"Host " + ToU16(std::to_wstring(100 + i)), Direct(u"10.1.0." + ToU16(std::to_wstring(i))));
    TMainForm form;
    form.Show();
    ::SetCursorPos(0, 0);
    Card(u"Host 101").RelativePanel2Click();
    form.Pages().SelectByUser(0);  // back to the dashboard: the viewer runs on in the card
    TfrmCard& card = Card(u"Host 101");
    ASSERT_TRUE(card.InPreview());
    DashboardView& view = form.Dashboard();
    ASSERT_TRUE(view.ScrollBarShown());
    // A green picture in the card, where the viewer shares one (under Wine).
    std::optional<OneColourFrame> picture;
    if (RunningUnderWine()) picture.emplace(Sheet(u"Host 101").ViewerWindow(), 0x20C040u);
    PumpMessages();
    const int headingBottom = view.ScrollBar().track.top;
    const int previewTop = ScaleForDpi(CardPartRect(CardPart::Preview).top, view.Dpi());
    const int previewBottom = ScaleForDpi(CardPartRect(CardPart::Preview).bottom, view.Dpi());
    RECT searchBox{};
    ::GetWindowRect(form.DashboardPageWindow().SearchBox(), &searchBox);
    ::MapWindowPoints(nullptr, view.Hwnd(), reinterpret_cast<POINT*>(&searchBox), 2);
    RECT viewClient{};
    ::GetClientRect(view.Hwnd(), &viewClient);
    RECT formClient{};
    ::GetClientRect(form.Hwnd(), &formClient);

    if (picture) {  // the picture shows in the card before anything scrolls
        const Rect at = view.CardBounds(card);
        const int x = at.left + ScaleForDpi(CardPartRect(CardPart::Preview).left + CardPartRect(CardPart::Preview).Width() / 2, view.Dpi());
        const int y = at.top + (previewTop + previewBottom) / 2;
        ASSERT_TRUE(WaitUntil([&] { return ScreenPixels(view.Hwnd())[static_cast<std::size_t>(y) * viewClient.right + x] == 0x20C040u; },
                              3000ms));
    }

    const auto wheel = [&] {
        ::SendMessageW(view.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 3)), 0);
        PumpMessages();
    };
    // Half the preview under the heading, then the whole card out of view.
    for (const bool partly : {true, false}) {
        SCOPED_TRACE(partly ? "the preview partly under the heading" : "the card scrolled out of view");
        const auto reached = [&] {
            const int top = view.CardBounds(card).top;
            return partly ? top + (previewTop + previewBottom) / 2 < headingBottom : top + previewBottom < headingBottom - 40;
        };
        for (int notch = 0; notch < 40 && !reached(); ++notch) wheel();
        ASSERT_TRUE(reached());
        const std::vector<std::uint32_t> shown = SettledScreenPixels(form.Hwnd());
        ::RedrawWindow(form.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const std::vector<std::uint32_t> fresh = SettledScreenPixels(form.Hwnd());
        EXPECT_EQ(Differences(shown, fresh, formClient.right), "") << "the window after scrolling and painted afresh";

        // The heading, beside the search box: the dashboard's own paint.
        const std::vector<std::uint32_t> seen = Rows(SettledScreenPixels(view.Hwnd()), viewClient.right, 0, headingBottom);
        std::vector<std::uint32_t> own =
            Rows(PaintedPixels(viewClient.right, viewClient.bottom, [&](HDC dc) { view.PaintInto(dc, viewClient); }),
                 viewClient.right, 0, headingBottom);
        for (int y = std::max<int>(0, searchBox.top); y < std::min<int>(headingBottom, searchBox.bottom); ++y) {
            for (int x = std::max<int>(0, searchBox.left); x < std::min<int>(viewClient.right, searchBox.right); ++x) {
                own[static_cast<std::size_t>(y) * viewClient.right + x] = seen[static_cast<std::size_t>(y) * viewClient.right + x];
            }
        }
        EXPECT_EQ(Differences(seen, own, viewClient.right), "") << "the heading";
    }
    form.FormClose();
}

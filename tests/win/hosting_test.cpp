// Viewer hosting against the contract viewer: a TabSheet finds the viewer's
// window, embeds and fits it, hears its reports, carries its toolbar's
// commands to it and closes it; the registry closes every viewer at the end
// without waiting on a hung one; the embedded window moves to another host
// and back. Viewers are started as the manager starts them: CreateProcessW
// without an application name and the line BuildViewerCommandLine builds.
//
// Wine does not paint another process's child window, so everything here is
// window state: parent, rectangle, styles, visibility, focus.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContractViewer.h"
#include "UiTestSupport.h"
#include "common/WinString.h"
#include "storage/SessionSettings.h"
#include "ui/GdiPlus.h"
#include "ui/PageControl.h"
#include "ui/StyleManager.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/FitGeometry.h"
#include "viewer/SizeChangedThread.h"
#include "viewer/Tabsheet.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/Topbarpanel.h"
#include "viewer/ViewerCommandLine.h"

using namespace std::chrono_literals;

namespace {

// Upper limit for waits on a viewer process or on handed-over work. It has to stay well above 1500
// ms, the longest start-up delay a test gives a viewer whose window it then waits for. It is below
// the 8000 ms hang of the hung viewer, so that test waits with a larger limit of its own.
constexpr auto kLimit = 6000ms;

// A plain top-level window with a page control over its client area: the
// main window's part that the hosting needs.
class TestHostWindow {
public:
    TestHostWindow() {
        // The class is registered once per process, by the first window built, and later windows
        // reuse the atom. Registering the same name a second time would fail and return 0.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = L"ZeltoHostingTestWindow";
            return ::RegisterClassW(&windowClass);
        }();
        // The atom stands in for the class name. WS_VISIBLE matters to the tests: IsWindowVisible
        // is true for an embedded viewer when it and all its ancestors are visible.
        window_.Reset(::CreateWindowExW(0, MAKEINTATOM(registered), L"hosting test",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 20, 20, 1000, 700, nullptr,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr));
        pages = std::make_unique<PageControl>(window_.Get());
        // The window already has this size. The call is for the page control, which has no size of
        // its own until Resize stretches it over the client area.
        Resize(1000, 700);
        ::SetForegroundWindow(window_.Get());
    }
    // Members are destroyed in reverse order of declaration, so window_ would go before pages. The
    // explicit reset lets the page control go while its parent window still exists.
    ~TestHostWindow() { pages.reset(); }

    HWND Window() const { return window_.Get(); }
    // Width and height are those of the whole window, frame and caption included. The page control
    // gets the smaller client area, which can be read only after the window has taken its new
    // size.
    void Resize(int width, int height) {
        ::SetWindowPos(window_.Get(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        ::GetClientRect(window_.Get(), &client);
        ::SetWindowPos(pages->Hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    }

    // Public so that tests can hand it to a TabSheet and ask it about tabs. A session opened on it
    // must be gone before the host, which is why the tests declare the host first.
    std::unique_ptr<PageControl> pages;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    UniqueWindow window_;
};

// A second host, as a card's preview panel would be: a plain child window.
class PreviewHost {
public:
    explicit PreviewHost(HWND parent) {
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ZeltoHostingTestPreview";
            return ::RegisterClassW(&windowClass);
        }();
        // Stays in force until the constructor ends, so it has to be declared before the window is
        // created.
        MixedDpiHostingScope mixedHosting;
        // The child is 320 by 200, so a viewer placed at 10, 8 with a size of 300 by 150 ends at
        // 310, 158 and lies wholly inside it.
        window_.Reset(::CreateWindowExW(0, MAKEINTATOM(registered), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                                        320, 200, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    }
    HWND Window() const { return window_.Get(); }

private:
    UniqueWindow window_;
};

// The window's rectangle in its parent's client coordinates.
Rect RectInParent(HWND window) {
    // GetWindowRect answers in screen coordinates, so both corners are mapped together as an array
    // of two points. GA_PARENT gives the real parent and not an owner; for a top-level window that
    // is the desktop.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetAncestor(window, GA_PARENT), reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
}

// Works out the fit anew from the panel's present client size and aspect ratio, so it must be
// called after the change under test. It calls FitViewer itself: the tests that use it check that
// the window took the result, not the arithmetic behind it.
Rect ExpectedFit(MyPanel& panel) {
    const Size size = panel.ClientSize();
    const FitResult fit = FitViewer(size.width, size.height, panel.AspectRatio);
    return Rect::FromSize(fit.x, fit.y, fit.cx, fit.cy);
}

// Writes lowercase digits without prefix or leading zeros, for example 1a2b, because the tests
// compare it as text with the handles in the viewer's events. A 64-bit handle needs at most 16
// digits, so 32 characters are enough.
std::wstring Hex(const void* handle) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

// Keeps the order of the events, so comparing the result with a list checks their order and number
// as well as their contents.
std::vector<std::wstring> Texts(const std::vector<ContractEvent>& events) {
    std::vector<std::wstring> texts;
    for (const ContractEvent& event : events) texts.push_back(event.text);
    return texts;
}

// One session opened as the launch opens it: the viewer started with the
// session's command line, its TabSheet built and, when it found the
// window, registered.
struct OpenSession {
    std::u16string name;
    std::unique_ptr<ContractViewerProcess> process;
    // Null when Open could not start the viewer. When the viewer started but its window was not
    // found in time, the object exists and its ViewerWindow is null.
    std::unique_ptr<TabSheet> sheet;

    // The TabSheet goes first: it releases the viewer's window before the
    // process is ended.
    ~OpenSession() { sheet.reset(); }
};

// The command line and the class name to search for are both built from the same name, which is
// how the TabSheet recognises the window. The viewer takes the behaviour in force when it is
// started, so a test sets up ContractViewerSetup before calling this.
std::unique_ptr<OpenSession> Open(PageControl& pages, std::u16string name,
                                  ToolbarPlacement placement = ToolbarPlacement::Top, ViewerSearch search = {}) {
    auto session = std::make_unique<OpenSession>();
    session->name = name;
    SessionSettings settings;
    settings.host = u"127.0.0.1:5901";
    session->process = std::make_unique<ContractViewerProcess>(ToWide(BuildViewerCommandLine(settings, name)));
    if (!session->process->Started()) {
        ADD_FAILURE() << "vncviewer.exe was not found beside the test program";
        return session;
    }
    // Searching and embedding happen inside this constructor: the tests read ViewerWindow straight
    // after it, without waiting.
    session->sheet = std::make_unique<TabSheet>(ViewerClassName(name), name, pages, placement, search);
    // Called whether or not a window was found. The registry gains no entry in the second case, as
    // the test with the late viewer checks.
    session->sheet->Register();
    return session;
}

class Hosting : public ::testing::Test {
protected:
    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10"); }
    // Runs after the test body's sessions and hosts are destroyed, so it sees what their
    // destructors left in the registry. An entry left here would leak into the next test, as the
    // registry is one shared instance.
    void TearDown() override { EXPECT_TRUE(TabSheetList::Instance().IsEmpty()) << "a test left a viewer registered"; }

    UiTestScope ui;
    GdiPlusSession gdiplus;
};

// A press and release in the middle of a toolbar button, as a click arrives.
void ClickToolbarButton(TfraTopPanel& toolbar, ViewerButton button) {
    RECT r{};
    // TB_GETRECT takes a command identifier, not a position, and returns zero when the toolbar has
    // no such button. The rectangle is in the toolbar's client coordinates, the same ones the
    // mouse messages use, so nothing needs converting.
    ASSERT_TRUE(::SendMessageW(toolbar.ToolBar1(), TB_GETRECT, ViewerButtonCommand(button), reinterpret_cast<LPARAM>(&r)))
        << "no such button";
    // The messages below are sent, not posted, so the toolbar has handled the whole click when
    // this function returns. Callers rely on that and read the results at once.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(toolbar.ToolBar1(), WM_MOUSEMOVE, 0, at);
    ::SendMessageW(toolbar.ToolBar1(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(toolbar.ToolBar1(), WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST_F(Hosting, EmbedsTheViewerWindowClearingOnlyItsCaptionAndFitsIt) {
    ContractBehaviour behaviour;
    // The aspect travels as a whole number of hundredths: 160 here arrives in the panel as
    // AspectRatio 1.6.
    behaviour.aspect = 160;
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    auto session = Open(*host.pages, u"Embed");
    TabSheet& sheet = *session->sheet;
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr);

    EXPECT_EQ(::GetAncestor(viewer, GA_PARENT), sheet.Panel().Hwnd());
    EXPECT_EQ(sheet.Viewer().CurrentHost(), sheet.Panel().Hwnd());
    EXPECT_TRUE(::IsWindowVisible(viewer));
    EXPECT_TRUE(TabSheetList::Instance().Contains(u"Embed"));
    EXPECT_EQ(host.pages->ActivePage(), sheet.PageIndex());
    EXPECT_EQ(host.pages->Caption(sheet.PageIndex()), u"Embed   ");

    // The style it was created with, less WS_BORDER and WS_DLGFRAME.
    const auto styles = setup.Events("style", session->process->Id());
    // Has to stop the test when no style was reported, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(styles.empty());
    const DWORD created = std::wcstoul(styles.front().text.c_str(), nullptr, 16);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the masked value is compared
    // with the whole constant. A test for non-zero would also pass with just one of them set.
    ASSERT_EQ(created & WS_CAPTION, static_cast<DWORD>(WS_CAPTION)) << "the viewer had no caption to lose";
    // The mask clears bits 22 and 23: a style of 0x10CF0000 would become 0x100F0000. Comparing the
    // whole value also demands that no other bit changed, so the viewer must not have gained
    // WS_CHILD.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(viewer, GWL_STYLE)), created & 0xFF3FFFFFu);

    // Both requests name the host panel, in wParam and in the payload.
    const std::wstring panel = Hex(sheet.Panel().Hwnd());
    // Each text holds three words: the number of the request, the payload in decimal and wParam in
    // hexadecimal. The comparison also demands that exactly two requests came, 0 before 1.
    EXPECT_EQ(Texts(setup.Events("copydata", session->process->Id())),
              (std::vector<std::wstring>{L"0 " + std::to_wstring(HandlePayload(sheet.Panel().Hwnd())) + L" " + panel,
                                         L"1 " + std::to_wstring(HandlePayload(sheet.Panel().Hwnd())) + L" " + panel}));
    EXPECT_DOUBLE_EQ(sheet.Panel().AspectRatio, 1.6);
    EXPECT_EQ(RectInParent(viewer), ExpectedFit(sheet.Panel()));
    EXPECT_EQ(sheet.FittedWidth(), ExpectedFit(sheet.Panel()).Width());
    EXPECT_EQ(sheet.Toolbar().ViewerWindow(), viewer);

    // A larger host panel fits the viewer again at once.
    host.Resize(1200, 640);
    // No messages are pumped between the resize and this check, so the new fit has to be made
    // while SetWindowPos is still running. ExpectedFit reads the panel's new size.
    EXPECT_EQ(RectInParent(viewer), ExpectedFit(sheet.Panel()));

    // Leaving the tab keeps the viewer alive, released to the desktop.
    session->sheet.reset();
    // The reference named sheet is dead from here on, so the checks use just the window handle
    // copied earlier.
    EXPECT_TRUE(::IsWindow(viewer));
    EXPECT_EQ(::GetAncestor(viewer, GA_PARENT), ::GetDesktopWindow());
}

TEST_F(Hosting, ScreenCountReportSetsTheScreenButtons) {
    struct Case {
        int screens;
        bool mon2;
        bool mon3;
    };
    // The number of screens is fixed when a viewer starts, so each round starts its own. The
    // session, host and setup are destroyed at the end of the round, which frees the name for the
    // next one.
    for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
        SCOPED_TRACE(testing::Message() << "screens=" << c.screens);
        ContractBehaviour behaviour;
        behaviour.screens = c.screens;
        ContractViewerSetup setup(behaviour);
        TestHostWindow host;
        auto session = Open(*host.pages, u"Screens");
        ASSERT_NE(session->sheet->ViewerWindow(), nullptr);
        EXPECT_EQ(session->sheet->Panel().MonitorCount, c.screens);
        TfraTopPanel& toolbar = session->sheet->Toolbar();
        EXPECT_TRUE(toolbar.ButtonShown(ViewerButton::Mon1));
        EXPECT_EQ(toolbar.ButtonShown(ViewerButton::Mon2), c.mon2);
        EXPECT_EQ(toolbar.ButtonShown(ViewerButton::Mon3), c.mon3);
    }
}

TEST_F(Hosting, ToolbarPlacementsLeaveTheRestToTheFittedViewer) {
    ContractBehaviour behaviour;
    behaviour.aspect = 133;
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    auto session = Open(*host.pages, u"Placement");
    TabSheet& sheet = *session->sheet;
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr);
    // Measured once for all steps, because they move the toolbar inside the page and leave the
    // page's own size alone.
    RECT page{};
    ::GetClientRect(sheet.Sheet(), &page);
    const unsigned dpi = host.pages->Dpi();

    struct Step {
        const char* what;
        std::function<void()> act;
        bool toolbarShown;
        Rect toolbar;  // in the page
    };
    // The steps run in this order, each from the state the one before it left. The top strip is 73
    // units high as constructed but 64 after ToolbarTop, before scaling, so Top does not bring
    // back the first layout. Calling it twice must give the same result as calling it once.
    const Step steps[] = {
        {"at construction", [] {}, true, Rect{0, 0, page.right, ScaleForDpi(73, dpi)}},
        {"Left", [&] { sheet.ToolbarLeft(); }, true, Rect{0, 0, ScaleForDpi(120, dpi), page.bottom}},
        {"Remove toolbar", [&] { sheet.RemoveToolbar(); }, false, Rect{}},
        {"Top", [&] { sheet.ToolbarTop(); }, true, Rect{0, 0, page.right, ScaleForDpi(64, dpi)}},
        {"Top again", [&] { sheet.ToolbarTop(); }, true, Rect{0, 0, page.right, ScaleForDpi(64, dpi)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // IsWindowVisible returns a BOOL, where any non-zero value means true, so it is turned
        // into a bool before it is compared.
        EXPECT_EQ(::IsWindowVisible(sheet.ToolbarPanel()) != FALSE, step.toolbarShown);
        const Rect panel = RectInParent(sheet.Panel().Hwnd());
        if (step.toolbarShown) {
            EXPECT_EQ(RectInParent(sheet.ToolbarPanel()), step.toolbar);
            EXPECT_FALSE(panel.Intersects(step.toolbar));
        } else {
            // Without a toolbar the host panel takes the whole page and leaves no empty strip
            // behind.
            EXPECT_EQ(panel, (Rect{0, 0, page.right, page.bottom}));
        }
        EXPECT_EQ(RectInParent(viewer), ExpectedFit(sheet.Panel()));
    }
}

TEST_F(Hosting, AViewerThatResizesItselfIsFittedAgainByTheSizePass) {
    ContractBehaviour behaviour;
    behaviour.resize = ContractBehaviour::Resize{300, 200, {300, true}};
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    auto session = Open(*host.pages, u"Restless");
    TabSheet& sheet = *session->sheet;
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr);
    // Taken before the viewer resizes itself, as the rectangle it has to come back to.
    const Rect fitted = ExpectedFit(sheet.Panel());
    ASSERT_EQ(RectInParent(viewer), fitted);

    ASSERT_TRUE(setup.WaitForEvent("resize"));
    // The report comes from the viewer, so its window has the new size by now. Without this check
    // the test could pass although the viewer had never left its fitted place.
    EXPECT_EQ(RectInParent(viewer).Width(), 300) << "nothing may fit it before the size pass runs";

    // Created only now, because a pass that was already running could undo the resize before the
    // check above saw it.
    SizeChangedThread sizePass;
    const bool refitted = WaitUntil([&] { return RectInParent(viewer) == fitted; }, 3000ms);
    EXPECT_TRUE(refitted) << "still " << RectInParent(viewer).Width() << " x " << RectInParent(viewer).Height();
}

TEST_F(Hosting, SizePassStopsWhenItsThreadObjectGoes) {
    int passes = 0;
    {
        // The short interval and a counter replace the default work, so two passes show within
        // moments that it repeats and did not merely run once.
        SizeChangedThread sizePass(20ms, [&] { ++passes; });
        ASSERT_TRUE(WaitUntil([&] { return passes >= 2; }, kLimit));
        EXPECT_TRUE(sizePass.Running());
    }
    const int atStop = passes;
    // Work it had handed over before it stopped must not run any more.
    ::Sleep(100);
    // The sleep spans five intervals of 20 ms. Pumping afterwards gives any message still queued
    // its chance to run; without it, leftover work would stay unseen and the count would match
    // anyway.
    PumpMessages();
    EXPECT_EQ(passes, atStop);
}

TEST_F(Hosting, AViewerThatComesTooLateLeavesAHiddenTabAndNoRegistration) {
    ContractBehaviour behaviour;
    behaviour.delayMs = 1500;
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    // Five tries at 50 ms come to about 250 ms, so the search gives up long before the window
    // appears at 1500 ms.
    auto session = Open(*host.pages, u"Late", ToolbarPlacement::Top, ViewerSearch{5, 50ms});
    TabSheet& sheet = *session->sheet;
    EXPECT_EQ(sheet.ViewerWindow(), nullptr);
    // The page was added before the search failed and stays in the page control. Its index
    // therefore remains valid, and the tab is hidden rather than removed.
    ASSERT_GE(sheet.PageIndex(), 0);
    EXPECT_FALSE(host.pages->TabVisible(sheet.PageIndex()));
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Late"));

    // The window shows up later and stays a window of its own.
    const HWND late = WaitForViewerWindow(ToWide(ViewerClassName(u"Late")), kLimit);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(::GetAncestor(late, GA_PARENT), ::GetDesktopWindow());
}

TEST_F(Hosting, EachToolbarButtonReachesTheViewer) {
    ContractBehaviour behaviour;
    // With three screens reported, the buttons for the second and third screen are shown and can
    // be clicked.
    behaviour.screens = 3;
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    auto session = Open(*host.pages, u"Buttons");
    ASSERT_NE(session->sheet->ViewerWindow(), nullptr);
    const unsigned long pid = session->process->Id();

    struct Case {
        ViewerButton button;
        const char* event;
        const wchar_t* text;
    };
    // The screen values are 0, 1 and 3, so they do not simply follow the button's position. Close
    // is left out because it would end the viewer the other cases need; it has a test of its own.
    const Case cases[] = {
        {ViewerButton::CtrlAltDel, "syscommand", L"110"},   {ViewerButton::Settings, "syscommand", L"1007"},
        {ViewerButton::Chat, "syscommand", L"50112"},       {ViewerButton::FileTransfer, "syscommand", L"50100"},
        {ViewerButton::Mon1, "screen", L"0"},               {ViewerButton::Mon2, "screen", L"1"},
        {ViewerButton::Mon3, "screen", L"3"},               {ViewerButton::Snapshot, "syscommand", L"50110"},
    };
    for (const Case& c : cases) {
        // Copies the wide text character by character, which loses nothing because the texts hold
        // only digits.
        SCOPED_TRACE(std::string(c.event) + " " + std::string(c.text, c.text + std::wcslen(c.text)));
        // Several cases share one kind of event, so each click is judged by the growth of the
        // list: exactly one more, and the last one carries the expected text.
        const std::size_t before = setup.Events(c.event, pid).size();
        ClickToolbarButton(session->sheet->Toolbar(), c.button);
        const auto events = setup.Events(c.event, pid);
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back().text, c.text);
    }
    // A screen choice names the viewer itself in wParam.
    const std::wstring self = Hex(session->sheet->ViewerWindow());
    // Request number 2 is the screen choice. Requests 0 and 1 from the embedding are in the same
    // list but carry the host panel in wParam, so they are passed over.
    for (const ContractEvent& request : setup.Events("copydata", pid)) {
        if (request.Number(0) == 2) {
            EXPECT_EQ(request.Words().at(2), self);
        }
    }
}

TEST_F(Hosting, ToolbarHintsAndCaptions) {
    // This list and the image numbers run parallel to kViewerButtons, so a change to the order of
    // the buttons has to be made in all three.
    const std::u16string_view captions[] = {u"Ctrl-Alt-Del", u"Settings", u"Chat",     u"File Transfer", u"screen 1",
                                            u"screen2",      u"screen3",  u"Snapshot", u"Close"};
    const int images[] = {4, 3, 2, 0, 5, 6, 7, 8, 1};
    for (std::size_t i = 0; i < kViewerButtons.size(); ++i) {
        const ViewerButton button = kViewerButtons[i];
        EXPECT_EQ(ViewerButtonCaption(button), captions[i]);
        EXPECT_EQ(ViewerButtonImage(button), images[i]);
        const bool screen = button == ViewerButton::Mon1 || button == ViewerButton::Mon2 || button == ViewerButton::Mon3;
        EXPECT_EQ(ViewerButtonHint(button), screen ? u"" : captions[i]);
    }
    TestHostWindow host;
    TfraTopPanel toolbar(host.Window(), 96);
    // Eleven toolbar entries: nine buttons and two separators after Settings and Snapshot.
    EXPECT_EQ(::SendMessageW(toolbar.ToolBar1(), TB_BUTTONCOUNT, 0, 0), 11);
    // Positions count from zero with the separators included: Ctrl-Alt-Del 0, Settings 1,
    // separator 2, Chat 3 and so on to Snapshot 8, separator 9, Close 10.
    for (int separator : {2, 9}) {
        TBBUTTON b{};
        ::SendMessageW(toolbar.ToolBar1(), TB_GETBUTTON, separator, reinterpret_cast<LPARAM>(&b));
        EXPECT_TRUE(b.fsStyle & BTNS_SEP) << separator;
    }
    wchar_t tip[80] = L"unchanged";
    NMTBGETINFOTIPW request{};
    // The request is filled in as the toolbar control would do it and sent to the panel that is
    // its parent, so no tooltip has to appear on screen.
    request.hdr.hwndFrom = toolbar.ToolBar1();
    request.hdr.code = TBN_GETINFOTIPW;
    request.pszText = tip;
    request.cchTextMax = 80;
    request.iItem = ViewerButtonCommand(ViewerButton::FileTransfer);
    ::SendMessageW(toolbar.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_STREQ(tip, L"File Transfer");
    // The buffer still holds the previous hint, so this passes only if the empty hint is really
    // written.
    request.iItem = ViewerButtonCommand(ViewerButton::Mon2);
    ::SendMessageW(toolbar.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_STREQ(tip, L"");
}

TEST_F(Hosting, CloseHidesTheTabUnregistersAndEndsTheViewer) {
    ContractViewerSetup setup;
    TestHostWindow host;
    // Opened first, so that the closing session has a neighbour to hand the active tab to and the
    // test can see that another viewer is left alone.
    auto kept = Open(*host.pages, u"Kept");
    auto session = Open(*host.pages, u"Closing");
    TabSheet& sheet = *session->sheet;
    ASSERT_NE(sheet.ViewerWindow(), nullptr);
    ASSERT_EQ(host.pages->ActivePage(), sheet.PageIndex());
    int closedCalls = 0;
    sheet.onClosed = [&] { ++closedCalls; };

    ClickToolbarButton(sheet.Toolbar(), ViewerButton::Close);

    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(host.pages->TabVisible(sheet.PageIndex()));
    EXPECT_EQ(host.pages->ActivePage(), kept->sheet->PageIndex()) << "the neighbour becomes active";
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Closing"));
    EXPECT_TRUE(TabSheetList::Instance().Contains(u"Kept"));
    // Read without waiting: the viewer must have received its close before the click returned. The
    // process may take longer to end, so that is waited for separately.
    EXPECT_EQ(setup.Events("close", session->process->Id()).size(), 1u);
    EXPECT_TRUE(session->process->WaitForExit(kLimit));
    EXPECT_TRUE(setup.Events("close", kept->process->Id()).empty());
}

TEST_F(Hosting, CloseAllAsksEveryViewerToCloseAndKeepsTheEntries) {
    ContractViewerSetup setup;
    TestHostWindow host;
    std::vector<std::unique_ptr<OpenSession>> sessions;
    for (const char16_t* name : {u"One", u"Two", u"Three"}) sessions.push_back(Open(*host.pages, name));
    for (const auto& session : sessions) ASSERT_NE(session->sheet->ViewerWindow(), nullptr);

    TabSheetList::Instance().CloseAll();

    for (const auto& session : sessions) {
        EXPECT_EQ(setup.Events("close", session->process->Id()).size(), 1u);
        EXPECT_TRUE(session->process->WaitForExit(kLimit));
        // Unlike the Close button, CloseAll leaves the entries in the registry; they go when the
        // sheets are destroyed.
        EXPECT_TRUE(TabSheetList::Instance().Contains(session->name));
    }
    EXPECT_FALSE(TabSheetList::Instance().AnyViewerLeftInside());
    sessions.clear();
}

TEST_F(Hosting, AHungViewerDoesNotHoldCloseAll) {
    ContractBehaviour hanging;
    // Longer than kLimit, so a CloseAll that waited for this viewer would be plain to see, and the
    // last wait of the test needs its 15 seconds.
    hanging.hangOnCloseMs = 8000;
    ContractViewerSetup setup(hanging);
    TestHostWindow host;
    auto hung = Open(*host.pages, u"Hangs");
    // Applies to viewers started from now on. The first one already has its hanging behaviour, so
    // the two differ within one setup.
    setup.SetBehaviour(ContractBehaviour{});
    auto healthy = Open(*host.pages, u"Healthy");
    ASSERT_NE(hung->sheet->ViewerWindow(), nullptr);
    ASSERT_NE(healthy->sheet->ViewerWindow(), nullptr);

    // The time is printed for information and not checked. The proof is the state of the hung
    // process afterwards, which does not depend on how fast the machine is.
    const ULONGLONG start = ::GetTickCount64();
    TabSheetList::Instance().CloseAll();
    const ULONGLONG took = ::GetTickCount64() - start;
    std::printf("CloseAll with one viewer hanging 8 s in WM_CLOSE returned after %llu ms\n", took);

    // It came back while the hung viewer was still inside its close.
    EXPECT_EQ(::WaitForSingleObject(hung->process->Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(setup.Events("close", hung->process->Id()).size(), 1u);
    EXPECT_TRUE(setup.Events("exit", hung->process->Id()).empty());
    EXPECT_FALSE(hung->sheet->Viewer().Answered());
    EXPECT_TRUE(hung->sheet->ViewerLeftInside()) << "re-parenting it would have waited for it";
    EXPECT_TRUE(TabSheetList::Instance().AnyViewerLeftInside());
    EXPECT_EQ(setup.Events("close", healthy->process->Id()).size(), 1u);
    EXPECT_TRUE(healthy->process->WaitForExit(kLimit));

    // The hung viewer ends by itself once its close is over; only then is
    // its host taken down.
    EXPECT_TRUE(hung->process->WaitForExit(15000ms));
}

TEST_F(Hosting, ASessionNamedWithABlankAQuoteAndAPercentSignEmbeds) {
    ContractViewerSetup setup;
    TestHostWindow host;
    // The name has to survive both the quoting of the command line and the encoding of the class
    // name, and the viewer's own report shows what arrived.
    const std::u16string name = u"My \"big\" 100% box";
    auto session = Open(*host.pages, name);
    ASSERT_NE(session->sheet->ViewerWindow(), nullptr);
    EXPECT_EQ(::GetAncestor(session->sheet->ViewerWindow(), GA_PARENT), session->sheet->Panel().Hwnd());
    const auto classes = setup.Events("class", session->process->Id());
    ASSERT_EQ(classes.size(), 1u);
    // The blank becomes %20, the quote %22 and the percent sign %25. Encoding the percent sign too
    // keeps a name that contains the text %20 apart from one that contains a blank.
    EXPECT_EQ(classes[0].text, L"vnc_My%20%22big%22%20100%25%20box");
    // The registry and the tab's caption use the name as given; the encoding is confined to the
    // window class.
    EXPECT_TRUE(TabSheetList::Instance().Contains(name));
    EXPECT_EQ(host.pages->Caption(session->sheet->PageIndex()), name + u"   ");
}

TEST_F(Hosting, TheViewerMovesToAPreviewHostAndBackAlive) {
    ContractBehaviour behaviour;
    behaviour.aspect = 200;
    ContractViewerSetup setup(behaviour);
    TestHostWindow host;
    auto session = Open(*host.pages, u"Preview");
    TabSheet& sheet = *session->sheet;
    EmbeddedWindow& viewer = sheet.Viewer();
    ASSERT_NE(viewer.Window(), nullptr);
    const Rect home = RectInParent(viewer.Window());

    {
        // The inner block ends the preview host while the viewer is back in its tab. Windows
        // destroys child windows together with their parent, so a viewer still inside would be
        // lost.
        PreviewHost preview(host.Window());
        const Rect inCard = Rect::FromSize(10, 8, 300, 150);
        viewer.HandTo(preview.Window(), inCard);
        EXPECT_EQ(::GetAncestor(viewer.Window(), GA_PARENT), preview.Window());
        EXPECT_TRUE(viewer.IsInside(preview.Window()));
        EXPECT_FALSE(viewer.IsInside(sheet.Panel().Hwnd()));
        EXPECT_EQ(RectInParent(viewer.Window()), inCard);
        EXPECT_TRUE(::IsWindowVisible(viewer.Window()));
        // The tab's fits leave a viewer in a preview alone.
        sheet.Fit();
        sheet.RefitIfResized();
        EXPECT_EQ(RectInParent(viewer.Window()), inCard);

        sheet.Reattach();
        EXPECT_EQ(::GetAncestor(viewer.Window(), GA_PARENT), sheet.Panel().Hwnd());
        EXPECT_EQ(RectInParent(viewer.Window()), home);

        // Handed over a second time so that ReturnHome also starts from the preview. Both ways
        // back must end in the same rectangle.
        viewer.HandTo(preview.Window(), inCard);
        viewer.ReturnHome();
        EXPECT_EQ(::GetAncestor(viewer.Window(), GA_PARENT), sheet.Panel().Hwnd());
        EXPECT_EQ(RectInParent(viewer.Window()), home);
    }
    // The preview host is gone; the viewer lives on in its tab.
    EXPECT_TRUE(::IsWindow(viewer.Window()));
    const std::wstring panel = Hex(sheet.Panel().Hwnd());
    const auto parents = Texts(setup.Events("parent", session->process->Id()));
    // The five are the embedding, two moves to the preview and two returns. More are accepted, but
    // the last one must name the host panel.
    ASSERT_GE(parents.size(), 5u);
    EXPECT_EQ(parents.back(), panel);
    EXPECT_TRUE(setup.Events("exit", session->process->Id()).empty());
}

TEST_F(Hosting, FocusReachesTheEmbeddedViewer) {
    ContractViewerSetup setup;
    TestHostWindow host;
    auto session = Open(*host.pages, u"Focus");
    ASSERT_NE(session->sheet->ViewerWindow(), nullptr);
    ::SetForegroundWindow(host.Window());
    ::SetFocus(host.pages->Hwnd());
    // Embedding may already have given the viewer the focus, so earlier events are counted first
    // and the wait below asks for one more than that.
    const std::size_t before = setup.Events("setfocus", session->process->Id()).size();

    session->sheet->FocusViewer();

    EXPECT_TRUE(setup.WaitForEvent("setfocus", kLimit, [&](const ContractEvent& e) {
        return e.pid == session->process->Id() && setup.Events("setfocus", e.pid).size() > before;
    }));
}

TEST_F(Hosting, AnOpenSessionCostsAHandfulOfWindows) {
    ContractViewerSetup setup;
    TestHostWindow host;
    auto session = Open(*host.pages, u"Handles");
    ASSERT_NE(session->sheet->ViewerWindow(), nullptr);
    const DWORD ownProcess = ::GetCurrentProcessId();
    // The callback is a lambda without captures, as the Windows function pointer requires, so the
    // filter and the counter travel together through its LPARAM.
    struct Count {
        DWORD process;
        int windows = 0;
    } count{ownProcess};
    ::EnumChildWindows(
        session->sheet->Sheet(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            // The enumeration also reaches the embedded viewer's window, which belongs to another
            // process and is not counted.
            if (owner == c->process) ++c->windows;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    // The page itself, its children, and the toolbar's tooltip window (a popup).
    const bool tooltip = ::SendMessageW(session->sheet->Toolbar().ToolBar1(), TB_GETTOOLTIPS, 0, 0) != 0;
    // EnumChildWindows leaves out the window it starts from, hence the 1 for the page.
    const int windows = 1 + count.windows + (tooltip ? 1 : 0);
    std::printf("windows of one open session: %d (page and its children %d, tooltip %d)\n", windows,
                1 + count.windows, tooltip ? 1 : 0);
    EXPECT_LE(windows, 8);
}

TEST_F(Hosting, OnlyTheWindowOfTheProcessThisLaunchStartedIsEmbedded) {
    // Two copies of the program open a session of the same name at the same
    // moment: both viewers' windows carry the same class.
    ContractBehaviour sooner;
    // The other copy's window appears after 200 ms and ours after 1200 ms, so a search by class
    // name alone would take the wrong one.
    sooner.delayMs = 200;
    ContractViewerSetup setup(sooner);
    SessionSettings settings;
    settings.host = u"127.0.0.1:5901";
    const std::wstring line = ToWide(BuildViewerCommandLine(settings, u"Twin"));
    ContractViewerProcess otherCopys(line);
    ContractBehaviour later;
    later.delayMs = 1200;
    setup.SetBehaviour(later);
    ContractViewerProcess ours(line);
    ASSERT_TRUE(otherCopys.Started() && ours.Started());

    TestHostWindow host;
    // Opens a second handle to the process, which moves into the TabSheet, while the process
    // object keeps its own. SYNCHRONIZE is the right needed to wait for the process to end.
    LaunchedViewer process{UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ours.Id())),
                          ours.Id()};
    {
        TabSheet sheet(ViewerClassName(u"Twin"), u"Twin", *host.pages, ToolbarPlacement::Top, {}, std::move(process));
        ASSERT_NE(sheet.ViewerWindow(), nullptr);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(sheet.ViewerWindow(), &owner);
        EXPECT_EQ(owner, ours.Id());
        EXPECT_EQ(::GetAncestor(sheet.ViewerWindow(), GA_PARENT), sheet.Panel().Hwnd());
        // The other copy's window stays where it is, for the other copy.
        const HWND others = ::FindWindowW(ToWide(ViewerClassName(u"Twin")).c_str(), nullptr);
        ASSERT_NE(others, nullptr);
        // Reset so that a failed call cannot pass off the previous answer as this one.
        owner = 0;
        ::GetWindowThreadProcessId(others, &owner);
        EXPECT_EQ(owner, otherCopys.Id());
        EXPECT_EQ(::GetAncestor(others, GA_PARENT), ::GetDesktopWindow());
        EXPECT_FALSE(sheet.ViewerEnded());
    }
    ::SendMessageW(::FindWindowW(ToWide(ViewerClassName(u"Twin")).c_str(), nullptr), WM_CLOSE, 0, 0);
}

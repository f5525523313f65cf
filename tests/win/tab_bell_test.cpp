// A server's bell in a session's tab: the viewer reports it to its host
// panel (WM_COPYDATA, kind 3); the tab is marked until the user enters it.
// Only a report that names a window of the session's own viewer process
// counts.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "ContractViewer.h"
#include "ScreenCapture.h"
#include "UiTestSupport.h"
#include "common/WinString.h"
#include "storage/SessionSettings.h"
#include "ui/GdiPlus.h"
#include "ui/PageControl.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheet.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/ViewerCommandLine.h"

namespace {

// Checks that a bell report marks a session's tab only when it names a window of that session's
// viewer, and only while another page is active. BellHostWindow supplies a visible window with a
// page control and a dashboard page; the test starts a contract viewer, ties it to a TabSheet on
// that page control and sends reports to the sheet's panel through Ring. Each outcome is read
// twice: from the TabAttention flag and, through AttentionPixels, from what the screen shows. The
// sheet works on the host's page control, so it has to go before the host does.
class BellHostWindow {
public:
    BellHostWindow() {
        // A function-local static registers the class once per process; registering the same name
        // again would fail and leave a zero atom for CreateWindowExW.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ZeltoTabBellTestWindow";
            return ::RegisterClassW(&windowClass);
        }();
        window_.Reset(::CreateWindowExW(0, MAKEINTATOM(registered), L"tab bell test",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 20, 20, 900, 600, nullptr,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr));
        pages = std::make_unique<PageControl>(window_.Get());
        RECT client{};
        ::GetClientRect(window_.Get(), &client);
        ::SetWindowPos(pages->Hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
        dashboard_.Reset(::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window_.Get(), nullptr,
                                           ::GetModuleHandleW(nullptr), nullptr));
        // The first page added, so the dashboard is page 0, the index the test selects and checks.
        pages->AddPage(u"Sessions    ", dashboard_.Get());
    }
    // Members are destroyed in reverse order, which would take the parent window away before the
    // page control; resetting it here lets it go while its parent still exists.
    ~BellHostWindow() { pages.reset(); }
    HWND Window() const { return window_.Get(); }

    std::unique_ptr<PageControl> pages;

private:
    UniqueWindow window_;
    UniqueWindow dashboard_;
};

// What the viewer sends: kind 3, a 32-bit 1, wParam its own window.
void Ring(HWND panel, HWND sender, DWORD size = sizeof(std::int32_t)) {
    std::int32_t value = 1;
    // Only the announced length varies: the buffer always holds four bytes, so a size of 2 is a
    // short report. The send is synchronous, which keeps this stack data valid and lets the caller
    // check the tab at once.
    COPYDATASTRUCT data{3, size, &value};
    ::SendMessageW(panel, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
}

// How many pixels of the tab's top rows show the attention colour.
int AttentionPixels(PageControl& pages, int index) {
    ::RedrawWindow(pages.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    ::GetClientRect(pages.Hwnd(), &client);
    const std::vector<std::uint32_t> pixels = ShownPixels(pages.Hwnd());
    // A capture that does not match the client area gives -1, so a check for 0 pixels fails
    // instead of passing on an empty picture.
    if (pixels.size() != static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom)) return -1;
    const Rect tab = pages.TabRect(pages.VisiblePositionOfPage(index));
    const COLORREF ref = PageControl::kAttentionColor;
    // COLORREF keeps red in the low byte, the captured pixels keep it in the third: RGB(255, 128,
    // 0) is 0x0080FF as a COLORREF and 0xFF8000 here.
    const std::uint32_t wanted = (GetRValue(ref) << 16) | (GetGValue(ref) << 8) | GetBValue(ref);
    int count = 0;
    for (int y = tab.top; y < tab.top + 3 && y < client.bottom; ++y) {
        for (int x = tab.left; x < tab.right && x < client.right; ++x) {
            if (pixels[static_cast<std::size_t>(y) * client.right + x] == wanted) ++count;
        }
    }
    return count;
}

class TabBell : public ::testing::Test {
protected:
    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10"); }
    UiTestScope ui;
    GdiPlusSession gdiplus;
};

}  // namespace

TEST_F(TabBell, TheViewersBellMarksItsTabUntilTheUserEntersIt) {
    ContractViewerSetup setup;
    BellHostWindow host;
    SessionSettings settings;
    settings.host = u"127.0.0.1:5901";
    ContractViewerProcess process(ToWide(BuildViewerCommandLine(settings, u"Bell")));
    ASSERT_TRUE(process.Started()) << "vncviewer.exe was not found beside the test program";
    auto sheet = std::make_unique<TabSheet>(ViewerClassName(u"Bell"), u"Bell", *host.pages, ToolbarPlacement::Top);
    const HWND viewer = sheet->ViewerWindow();
    ASSERT_NE(viewer, nullptr);
    const int tab = sheet->PageIndex();
    const HWND panel = sheet->Panel().Hwnd();

    // Rung while the tab is the active page: nothing to mark.
    Ring(panel, viewer);
    EXPECT_FALSE(host.pages->TabAttention(tab));

    host.pages->SelectByUser(0);  // the user goes to the dashboard
    // Each case breaks one condition only: the first two have the full length with a wrong sender,
    // the last the right sender with a short payload.
    for (const auto& [name, sender, size] : {std::tuple{"a window of another process", host.Window(), DWORD{4}},
                                             std::tuple{"no sender", HWND{}, DWORD{4}},
                                             std::tuple{"a payload under 4 bytes", viewer, DWORD{2}}}) {
        Ring(panel, sender, size);
        EXPECT_FALSE(host.pages->TabAttention(tab)) << name;
    }
    EXPECT_EQ(AttentionPixels(*host.pages, tab), 0);

    Ring(panel, viewer);
    EXPECT_TRUE(host.pages->TabAttention(tab));
    EXPECT_FALSE(host.pages->TabAttention(0));
    const Rect rect = host.pages->TabRect(host.pages->VisiblePositionOfPage(tab));
    // Asks for two full rows of the three counted, less a pixel at either side: a tab 100 wide
    // needs 196 of at most 300.
    EXPECT_GE(AttentionPixels(*host.pages, tab), 2 * (rect.Width() - 2)) << "no bar over the tab";
    EXPECT_EQ(AttentionPixels(*host.pages, 0), 0);

    host.pages->SelectByUser(tab);  // entered
    EXPECT_FALSE(host.pages->TabAttention(tab));
    EXPECT_EQ(AttentionPixels(*host.pages, tab), 0);

    sheet.reset();
}

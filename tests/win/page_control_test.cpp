// The page control's tab strip: tabs as wide as caption and mark need, a
// strip that scrolls by whole tabs behind two arrow buttons, the active tab
// kept in view, the keyboard's switches, and the owner's drawing hook.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/GdiPlus.h"
#include "ui/Handles.h"
#include "ui/PageControl.h"
#include "ui/StyleManager.h"

namespace {

// A top-level window with a page control of the given width over it, and
// pages made of plain child windows.
class Strip {
public:
    explicit Strip(int width) {
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ZeltoPageControlTest";
            return ::RegisterClassW(&windowClass);
        }();
        window_.Reset(::CreateWindowExW(0, MAKEINTATOM(registered), L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                        width + 40, 400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        pages = std::make_unique<PageControl>(window_.Get());
        ::SetWindowPos(pages->Hwnd(), nullptr, 0, 0, width, 300, SWP_NOZORDER);
        pages->onChanging = [this] {
            events.push_back("changing");
            return true;
        };
        pages->onChange = [this] { events.push_back("change"); };
        pages->onProgramChanging = [this] { events.push_back("program changing"); };
        pages->onProgramChange = [this] { events.push_back("program change"); };
    }
    ~Strip() {
        pages.reset();
        pageWindows_.clear();
    }

    int Add(const std::u16string& caption, bool withMark) {
        pageWindows_.emplace_back(::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window_.Get(), nullptr,
                                                    ::GetModuleHandleW(nullptr), nullptr));
        return pages->AddPage(caption, pageWindows_.back().Get(), withMark);
    }
    void Press(UINT message, const Rect& at) {
        const LPARAM point = MAKELPARAM((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        ::SendMessageW(pages->Hwnd(), message, message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, point);
    }

    std::unique_ptr<PageControl> pages;
    std::vector<std::string> events;

private:
    UniqueWindow window_;
    std::vector<UniqueWindow> pageWindows_;
};

class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10"); }
    UiTestScope ui;
    GdiPlusSession gdiplus;
};

// Presses a key with the control key (and shift) held, as the keyboard would.
void PressWithControl(HWND window, UINT key, bool shift) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    BYTE held[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(held));
    held[VK_CONTROL] = 0x80;
    held[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(held);
    ::SendMessageW(window, WM_KEYDOWN, key, 1);
    ::SetKeyboardState(keys);
}

}  // namespace

TEST_F(PageControlTest, TabsAreAsWideAsTheirCaptionAndMarkNeed) {
    Strip strip(2000);
    strip.Add(u"Sessions    ", false);
    strip.Add(u"Sessions    ", true);
    strip.Add(u"A much longer session name   ", true);
    const unsigned dpi = strip.pages->Dpi();
    const Rect dashboard = strip.pages->TabRect(0);
    const Rect marked = strip.pages->TabRect(1);
    const Rect longer = strip.pages->TabRect(2);
    EXPECT_EQ(marked.Width() - dashboard.Width(), 2 * ScaleForDpi(32, dpi)) << "room for the mark on both sides";
    EXPECT_GT(longer.Width(), marked.Width());
    EXPECT_EQ(marked.left, dashboard.right);
    EXPECT_EQ(longer.left, marked.right);
    EXPECT_FALSE(strip.pages->StripScrolls());
    EXPECT_EQ(strip.pages->ScrollLeftButton(), Rect{});
}

TEST_F(PageControlTest, TabsThatDoNotFitScrollBehindTwoArrowButtons) {
    Strip strip(600);
    strip.Add(u"Sessions    ", false);
    for (int i = 0; i < 8; ++i) strip.Add(u"Session with a long name " + std::u16string(1, u'A' + i) + u"   ", true);
    ASSERT_TRUE(strip.pages->StripScrolls());
    const Rect left = strip.pages->ScrollLeftButton();
    const Rect right = strip.pages->ScrollRightButton();
    EXPECT_EQ(right.right, 600);
    EXPECT_EQ(left.right, right.left);
    EXPECT_EQ(strip.pages->VisiblePositionAt({left.left + 2, 5}), -1) << "the buttons are not a tab";

    strip.Press(WM_LBUTTONDOWN, right);
    EXPECT_EQ(strip.pages->FirstShownTab(), 1);
    EXPECT_EQ(strip.pages->TabRect(0), Rect{}) << "scrolled out";
    EXPECT_EQ(strip.pages->TabRect(1).left, 0);
    // The owner finds tabs where they are drawn now.
    const Rect second = strip.pages->TabRect(1);
    EXPECT_EQ(strip.pages->VisiblePositionAt({second.left + 3, 5}), 1);
    strip.Press(WM_LBUTTONDOWN, left);
    EXPECT_EQ(strip.pages->FirstShownTab(), 0);
    strip.Press(WM_LBUTTONDOWN, left);
    EXPECT_EQ(strip.pages->FirstShownTab(), 0) << "no further than the first tab";
    EXPECT_EQ(strip.pages->ActivePage(), 0) << "the arrows switch no tab";
    EXPECT_TRUE(strip.events.empty());
}

TEST_F(PageControlTest, TheActiveTabIsScrolledIntoView) {
    Strip strip(600);
    strip.Add(u"Sessions    ", false);
    for (int i = 0; i < 8; ++i) strip.Add(u"Session with a long name " + std::u16string(1, u'A' + i) + u"   ", true);
    const int last = strip.pages->PageCount() - 1;
    strip.pages->SetActivePage(last);
    const Rect shown = strip.pages->TabRect(strip.pages->VisiblePositionOfPage(last));
    EXPECT_GT(shown.Width(), 0);
    EXPECT_LE(shown.right, strip.pages->ScrollLeftButton().left);
    EXPECT_GT(strip.pages->FirstShownTab(), 0);

    PressWithControl(strip.pages->Hwnd(), VK_TAB, false);  // wraps round to the first tab
    EXPECT_EQ(strip.pages->ActivePage(), 0);
    EXPECT_EQ(strip.pages->FirstShownTab(), 0);
}

TEST_F(PageControlTest, KeyboardSwitchesAreTheUsersSwitchesOverVisibleTabs) {
    Strip strip(2000);
    for (const char16_t* caption : {u"Sessions    ", u"A   ", u"B   ", u"C   "}) strip.Add(caption, true);
    strip.pages->SetTabVisible(2, false);
    strip.events.clear();
    struct Case {
        UINT key;
        bool shift;
        int expected;
    };
    const Case cases[] = {
        {VK_TAB, false, 1}, {VK_TAB, false, 3},  {VK_TAB, false, 0},  {VK_TAB, true, 3},
        {VK_PRIOR, false, 1}, {VK_NEXT, false, 3}, {VK_NEXT, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " shift " << c.shift);
        strip.events.clear();
        PressWithControl(strip.pages->Hwnd(), c.key, c.shift);
        EXPECT_EQ(strip.pages->ActivePage(), c.expected);
        EXPECT_EQ(strip.events, (std::vector<std::string>{"changing", "change"}));
    }
    // Without the control key nothing switches.
    ::SendMessageW(strip.pages->Hwnd(), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(strip.pages->ActivePage(), 0);
}

TEST_F(PageControlTest, HidingTheActiveTabActivatesANeighbourAsTheProgramsSwitch) {
    Strip strip(2000);
    for (const char16_t* caption : {u"Sessions    ", u"A   ", u"B   "}) strip.Add(caption, true);
    struct Case {
        int active;
        int hidden;
        int expected;
    };
    // To the right when there is one, else to the left.
    for (const Case c : {Case{1, 1, 2}, Case{2, 2, 1}}) {
        strip.pages->SetTabVisible(1, true);
        strip.pages->SetTabVisible(2, true);
        strip.pages->SetActivePage(c.active);
        strip.events.clear();
        strip.pages->SetTabVisible(c.hidden, false);
        EXPECT_EQ(strip.pages->ActivePage(), c.expected);
        EXPECT_EQ(strip.events, (std::vector<std::string>{"program changing", "program change"}));
    }
}

TEST_F(PageControlTest, RightPressOnATabReportsItWithoutSwitching) {
    Strip strip(2000);
    strip.Add(u"Sessions    ", false);
    strip.Add(u"A   ", true);
    std::vector<int> pressed;
    strip.pages->onMouseDown = [&](int position, Point, bool right) { pressed.push_back(right ? -position : position); };
    strip.Press(WM_RBUTTONDOWN, strip.pages->TabRect(1));
    EXPECT_EQ(strip.pages->ActivePage(), 0);
    strip.Press(WM_LBUTTONDOWN, strip.pages->TabRect(1));
    EXPECT_EQ(strip.pages->ActivePage(), 1);
    EXPECT_EQ(pressed, (std::vector<int>{-1, 1}));
}

TEST_F(PageControlTest, TheOwnerDrawsTabsUnderEveryStyleButTheSystemOne) {
    Strip strip(2000);
    strip.Add(u"Sessions    ", false);
    strip.Add(u"A   ", true);
    strip.Add(u"B   ", true);
    strip.pages->SetTabVisible(1, false);
    for (const char16_t* style : {u"Windows10", u"Glossy", u"Windows"}) {
        SCOPED_TRACE(testing::Message() << std::string(style, style + std::char_traits<char16_t>::length(style)));
        StyleManager::Instance().SetStyle(style);
        std::vector<int> drawn;
        strip.pages->onDrawTab = [&](HDC, int index, const Rect& tab, bool) {
            drawn.push_back(index);
            EXPECT_EQ(tab, strip.pages->TabRect(strip.pages->VisiblePositionOfPage(index)));
        };
        ::RedrawWindow(strip.pages->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const bool system = StyleManager::Instance().SystemStyleActive();
        EXPECT_EQ(drawn, system ? std::vector<int>{} : (std::vector<int>{0, 2}));
    }
    StyleManager::Instance().SetStyle(u"Windows10");
}

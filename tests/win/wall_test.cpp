// The wall of running sessions in the main window, with the contract viewer
// standing in for "vncviewer.exe": its tab shows from the second open
// session, its tiles hold the viewers and flow again as sessions open and
// close and as the window changes size, a click or Enter on a tile enters
// that session's tab, and nothing typed or clicked on the wall reaches a
// viewer (read from the viewers' own log).

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ContractViewer.h"
#include "LoopbackOnlyProbe.h"
#include "ScreenCapture.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/WallPage.h"
#include "app/uMainForm.h"
#include "common/Utf.h"
#include "dashboard/Cardlist.h"
#include "dashboard/uFrmCard.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheetlist.h"

using namespace std::chrono_literals;

// Session names here are this file's own ("Wall ..."): other test programs
// running at the same time start contract viewers of their own.

namespace {

struct WallTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;
    ContractViewerSetup viewers;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        StyleManager::Instance().SetStyle(u"Windows10 Blue");
        for (const char16_t* name : {u"Wall A", u"Wall B", u"Wall C"}) {
            SettingsManager store;
            store.Settings().host = std::u16string(name).substr(5) + u".lan";
            store.SaveSession(name, u"");
        }
        form = std::make_unique<TMainForm>();
        form->Show();
        ::SetForegroundWindow(form->Hwnd());
        PumpMessages();
    }

    void TearDown() override {
        SetPopupMenuChooserForTesting(nullptr);
        if (form) form->FormClose();
        form.reset();
        EndStartedViewers(viewers);
    }

    // Opens the session from its card; back once its viewer has the keyboard.
    void Open(std::u16string_view name) {
        form->Pages().SelectByUser(0);
        const std::size_t focused = viewers.Events("setfocus").size();
        CardList::Instance().Find(std::u16string(name))->RelativePanel2Click();
        ASSERT_TRUE(TabSheetList::Instance().Contains(std::u16string(name)));
        for (int wait = 0; wait < 120 && viewers.Events("setfocus").size() == focused; ++wait) PumpMessagesFor(50);
        PumpMessagesFor(100);
    }
    static TabSheet& Sheet(std::u16string_view name) { return *TabSheetList::Instance().Get(std::u16string(name)); }
    static HWND ParentOf(HWND window) { return ::GetAncestor(window, GA_PARENT); }

    WallPage& Wall() { return form->Wall(); }
    bool WallTabShown() { return form->Pages().TabVisible(form->WallPageIndex()); }
    void EnterWall() {
        form->Pages().SelectByUser(form->WallPageIndex());
        PumpMessagesFor(100);
    }
    int ActivePage() const { return form->Pages().ActivePage(); }

    // The names on the tiles, and whether each tile's panel holds its session's viewer.
    std::vector<std::u16string> TileNames() {
        std::vector<std::u16string> names;
        for (int i = 0; i < Wall().TileCount(); ++i) {
            names.push_back(Wall().TileName(i));
            EXPECT_EQ(ParentOf(Sheet(Wall().TileName(i)).ViewerWindow()), Wall().TilePanel(i)) << i;
        }
        return names;
    }

    std::size_t InputSeenByViewers() const {
        return viewers.Events("key").size() + viewers.Events("char").size() + viewers.Events("mouse").size();
    }

    // What reached the viewers, for a failure's message.
    std::string SeenInput() const {
        std::string seen;
        for (const ContractEvent& event : viewers.Events()) {
            if (event.name == "key" || event.name == "char" || event.name == "mouse") {
                seen += event.name + " " + Utf16ToUtf8(std::u16string(event.text.begin(), event.text.end())) + "; ";
            }
        }
        return seen;
    }

    POINT TileCentre(int index) {
        const Rect picture = Wall().TilePicture(index);
        POINT at{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
        ::ClientToScreen(Wall().Hwnd(), &at);
        return at;
    }

    void CloseFromTabMenu(std::u16string_view name) {
        SetPopupMenuChooserForTesting([](const std::vector<MenuItem>&) { return std::vector<std::u16string>{u"Close"}; });
        PageControl& pages = form->Pages();
        const Rect tab = pages.TabRect(pages.VisiblePositionOfPage(Sheet(name).PageIndex()));
        const LPARAM at = MAKELPARAM(tab.right - pages.MarkSize() / 2, tab.top + tab.Height() / 2);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        ::SendMessageW(pages.Hwnd(), WM_RBUTTONUP, 0, at);
        PumpMessagesFor(100);
    }
};

}  // namespace

TEST_F(WallTest, TheWallTabShowsFromTheSecondSessionRightAfterTheDashboardAndGoesWithIt) {
    EXPECT_FALSE(WallTabShown());
    Open(u"Wall A");
    EXPECT_FALSE(WallTabShown()) << "one session: its own tab is enough";
    Open(u"Wall B");
    ASSERT_TRUE(WallTabShown());
    EXPECT_EQ(form->Pages().VisiblePositionOfPage(form->WallPageIndex()), 1);
    EXPECT_EQ(form->Pages().Caption(form->WallPageIndex()), u"Wall    ");

    EnterWall();
    EXPECT_EQ(TileNames(), (std::vector<std::u16string>{u"Wall A", u"Wall B"}));
    EXPECT_TRUE(IsOwnWindow(::GetFocus()));

    // Closing one of the two, from its tab menu while the wall shows: the
    // wall goes, and the other session's viewer is back in its tab.
    const HWND viewerA = Sheet(u"Wall A").ViewerWindow();
    CloseFromTabMenu(u"Wall B");
    EXPECT_FALSE(WallTabShown());
    EXPECT_NE(ActivePage(), form->WallPageIndex());
    EXPECT_EQ(ParentOf(viewerA), Sheet(u"Wall A").Panel().Hwnd());
    EXPECT_EQ(Wall().TileCount(), 0);
}

TEST_F(WallTest, TilesFlowAgainAsSessionsOpenAndCloseAndTheWindowChangesSize) {
    Open(u"Wall A");
    Open(u"Wall B");
    EnterWall();
    ASSERT_EQ(Wall().TileCount(), 2);
    const Rect twoTiles = Wall().TilePicture(0);

    // A third session, opened from the dashboard: it joins the wall, whose
    // tiles share the page anew; no viewer stays in a card's preview.
    Open(u"Wall C");
    EnterWall();
    EXPECT_EQ(TileNames(), (std::vector<std::u16string>{u"Wall A", u"Wall B", u"Wall C"}));
    EXPECT_NE(Wall().TilePicture(0), twoTiles);
    for (const char16_t* name : {u"Wall A", u"Wall B", u"Wall C"}) {
        EXPECT_FALSE(CardList::Instance().Find(name)->InPreview()) << Utf16ToUtf8(name);
    }
    // Every tile within the page, none over another.
    RECT page{};
    ::GetClientRect(Wall().Hwnd(), &page);
    for (int i = 0; i < 3; ++i) {
        const Rect a = Wall().TilePicture(i);
        EXPECT_GT(a.Width(), 0);
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= page.right && a.bottom <= page.bottom);
        RECT panel{};
        ::GetWindowRect(Wall().TilePanel(i), &panel);
        EXPECT_EQ(panel.right - panel.left, a.Width());
        for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(a.Intersects(Wall().TilePicture(j)));
    }

    // A narrow window: one column, the tiles stacked.
    const int wideColumns = Wall().Columns();
    RECT window{};
    ::GetWindowRect(form->Hwnd(), &window);
    ::SetWindowPos(form->Hwnd(), nullptr, 0, 0, 520, 900, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessagesFor(100);
    EXPECT_LT(Wall().Columns(), wideColumns);
    EXPECT_EQ(Wall().Columns(), 1);
    EXPECT_LT(Wall().TilePicture(0).bottom, Wall().TilePicture(1).top);
    RECT panel{};
    ::GetClientRect(Wall().TilePanel(1), &panel);
    RECT viewer{};
    ::GetWindowRect(Sheet(u"Wall B").ViewerWindow(), &viewer);
    EXPECT_EQ(viewer.right - viewer.left, panel.right) << "the viewer follows its tile";
    ::SetWindowPos(form->Hwnd(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER);

    // A session closed from its tab menu leaves the wall, which flows again.
    const HWND viewerB = Sheet(u"Wall B").ViewerWindow();
    CloseFromTabMenu(u"Wall B");
    ASSERT_EQ(ActivePage(), form->WallPageIndex());
    EXPECT_EQ(TileNames(), (std::vector<std::u16string>{u"Wall A", u"Wall C"}));
    EXPECT_NE(ParentOf(viewerB), Wall().TilePanel(0));
    EXPECT_NE(ParentOf(viewerB), Wall().TilePanel(1));

    // Leaving the wall puts every viewer back into its tab.
    form->Pages().SelectByUser(0);
    EXPECT_EQ(ParentOf(Sheet(u"Wall A").ViewerWindow()), Sheet(u"Wall A").Panel().Hwnd());
    EXPECT_EQ(ParentOf(Sheet(u"Wall C").ViewerWindow()), Sheet(u"Wall C").Panel().Hwnd());
    EXPECT_EQ(Wall().TileCount(), 0);
}

TEST_F(WallTest, AClickOrEnterOnATileEntersItsSessionAndNothingOnTheWallReachesAViewer) {
    Open(u"Wall A");
    Open(u"Wall B");
    Open(u"Wall C");
    EnterWall();
    ASSERT_EQ(Wall().TileCount(), 3);
    PumpMessagesFor(600);  // a viewer watch pass: the program's keyboard hook is in place
    const std::size_t before = InputSeenByViewers();
    // Keys, the right button and the wheel on the wall: the program's alone.
    PressChord({'Q'});
    PressChord({VK_TAB});
    PressChord({VK_ESCAPE});
    MouseAt(TileCentre(1), MouseAction::RightClick);
    MouseAt(TileCentre(1), MouseAction::WheelDown);
    // A viewer that takes the keyboard by itself while it is a tile gets no key.
    ::SetFocus(Sheet(u"Wall C").ViewerWindow());
    PressChord({'Z'});
    PumpMessagesFor(300);
    EXPECT_EQ(InputSeenByViewers(), before) << SeenInput();
    EXPECT_TRUE(IsOwnWindow(::GetFocus()));
    EXPECT_EQ(ActivePage(), form->WallPageIndex());

    // The arrows move the focus between the tiles; Enter enters the one that has it.
    ::SetFocus(Wall().Hwnd());
    const int first = Wall().FocusedTile();
    PressChord({VK_END});
    PumpMessagesFor(200);
    EXPECT_EQ(Wall().FocusedTile(), 2);
    PressChord({VK_LEFT});
    PumpMessagesFor(200);
    EXPECT_EQ(Wall().FocusedTile(), 1);
    EXPECT_NE(first, -1);
    PressChord({VK_RETURN});
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), Sheet(u"Wall B").PageIndex());
    EXPECT_EQ(ParentOf(Sheet(u"Wall B").ViewerWindow()), Sheet(u"Wall B").Panel().Hwnd());
    EXPECT_EQ(InputSeenByViewers(), before) << "Enter reached the remote";

    // A click on a tile's picture enters that session; the click itself reaches no viewer.
    EnterWall();
    const std::size_t beforeClick = InputSeenByViewers();
    MouseAt(TileCentre(2), MouseAction::LeftClick);
    PumpMessagesFor(300);
    EXPECT_EQ(ActivePage(), Sheet(u"Wall C").PageIndex());
    EXPECT_EQ(ParentOf(Sheet(u"Wall C").ViewerWindow()), Sheet(u"Wall C").Panel().Hwnd());
    EXPECT_EQ(InputSeenByViewers(), beforeClick);
    // In its tab the session has the keyboard again.
    PressChord({'K'});
    PumpMessagesFor(300);
    EXPECT_GT(InputSeenByViewers(), beforeClick);
}

TEST_F(WallTest, EachTileShowsItsOwnViewersPicture) {
    // Viewers of three colours that paint five times a second; under Wine
    // they share their frames, which the tiles draw as the cards' previews do.
    const std::pair<const char16_t*, std::uint32_t> sessions[] = {
        {u"Wall A", 0xC03020}, {u"Wall B", 0x20A040}, {u"Wall C", 0x3050D0}};
    for (const auto& [name, color] : sessions) {
        ContractBehaviour behaviour;
        behaviour.color = color;
        behaviour.framesPerSecond = 5;
        viewers.SetBehaviour(behaviour);
        Open(name);
    }
    EnterWall();
    ASSERT_EQ(Wall().TileCount(), 3);
    PumpMessagesFor(800);
    RECT page{};
    ::GetClientRect(Wall().Hwnd(), &page);
    const std::vector<std::uint32_t> shown = ShownPixels(Wall().Hwnd());
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(page.right * page.bottom));
    for (int tile = 0; tile < 3; ++tile) {
        // Across the middle row of the tile: the colour, but for the moving light band.
        const Rect picture = Wall().TilePicture(tile);
        const int y = (picture.top + picture.bottom) / 2;
        int own = 0;
        int samples = 0;
        for (int x = picture.left + 2; x < picture.right - 2; x += 4, ++samples) {
            if (shown[static_cast<std::size_t>(y * page.right + x)] == sessions[tile].second) ++own;
        }
        ASSERT_GT(samples, 10);
        EXPECT_GE(own, samples * 7 / 10) << Utf16ToUtf8(Wall().TileName(tile));
        EXPECT_EQ(Wall().TileName(tile), sessions[tile].first);
    }
}

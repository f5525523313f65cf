#include <gtest/gtest.h>

#include "ui/AlignLayout.h"
#include "ui/FlowLayout.h"
#include "ui/Palette.h"
#include "ui/TitleBarLayout.h"

TEST(AlignLayout, DocksTopBottomLeftRightThenClient) {
    const Rect client{0, 0, 200, 100};
    const std::vector<AlignItem> items = {
        {Align::Client, Rect{}, {}, false, true},
        {Align::Top, Rect::FromSize(0, 0, 10, 20), {}, false, true},
        {Align::Left, Rect::FromSize(0, 0, 30, 5), {}, false, true},
        {Align::Bottom, Rect::FromSize(0, 0, 10, 10), {}, false, true},
        {Align::Top, Rect::FromSize(0, 0, 10, 15), {}, false, true},
        {Align::Right, Rect::FromSize(0, 0, 25, 5), {}, false, true},
        {Align::None, Rect::FromSize(7, 8, 9, 10), {}, false, true},
        {Align::Top, Rect::FromSize(0, 0, 10, 40), {}, false, false},  // hidden: no space, bounds kept
    };
    const std::vector<Rect> expected = {
        {30, 35, 175, 90},          // client: what is left
        {0, 0, 200, 20},            // first top
        {0, 35, 30, 90},            // left, between the tops and the bottom
        {0, 90, 200, 100},          // bottom
        {0, 20, 200, 35},           // second top below the first
        {175, 35, 200, 90},         // right
        Rect::FromSize(7, 8, 9, 10),
        Rect::FromSize(0, 0, 10, 40),
    };
    EXPECT_EQ(ArrangeAligned(client, items), expected);
}

TEST(AlignLayout, MarginsSurroundTheControlAndNeverTurnNegative) {
    const std::vector<AlignItem> items = {
        {Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true, true},
        {Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true, true},
        {Align::Client, Rect{}, {5, 0, 0, 0}, true, true},
        {Align::Left, Rect::FromSize(0, 0, 500, 0), {}, false, true},  // wider than the room left
    };
    const std::vector<Rect> rects = ArrangeAligned(Rect{0, 0, 200, 100}, items);
    EXPECT_EQ(rects[0], (Rect{24, 7, 176, 32}));
    EXPECT_EQ(rects[1], (Rect{24, 43, 176, 68}));
    EXPECT_EQ(rects[3], (Rect{0, 72, 200, 100}));
    EXPECT_EQ(rects[2], (Rect{200, 72, 200, 100}));
}

TEST(FlowLayout, WrapsRowsAndKeepsOrder) {
    const Margins gap{4, 4, 4, 4};
    std::vector<FlowItem> items = {
        {{100, 50}, gap, true}, {{100, 60}, gap, true}, {{100, 50}, gap, false}, {{100, 50}, gap, true},
        {{300, 20}, gap, true},  // wider than the panel: a row of its own
    };
    const FlowArrangement flow = ArrangeFlow(Rect{10, 20, 230, 1000}, items);
    EXPECT_EQ(flow.bounds[0], Rect::FromSize(14, 24, 100, 50));
    EXPECT_EQ(flow.bounds[1], Rect::FromSize(122, 24, 100, 60));
    EXPECT_EQ(flow.bounds[2].Width(), 0);
    EXPECT_EQ(flow.bounds[3], Rect::FromSize(14, 92, 100, 50));  // below the taller item of row one
    EXPECT_EQ(flow.bounds[4], Rect::FromSize(14, 150, 300, 20));
    ASSERT_EQ(flow.rows.size(), 3u);
    EXPECT_EQ(flow.rows[1].first, 3u);
    EXPECT_EQ(flow.contentHeight, 174 - 20);
    EXPECT_EQ(ArrangeFlow(Rect{0, 0, 100, 100}, {}).contentHeight, 0);
}

TEST(FlowLayout, ItemsInABandOfAManyThousandCardDashboard) {
    std::vector<FlowItem> items(10001, FlowItem{{292, 186}, NoMargins(), true});
    items[0].size = {286, 180};
    const FlowArrangement flow = ArrangeFlow(Rect{25, 0, 25 + 292 * 4, 0}, items);  // four a row
    EXPECT_EQ(flow.rows.size(), 2501u);
    EXPECT_EQ(flow.contentHeight, 2501 * 186);

    const struct {
        int top, bottom;
        std::size_t first, last;
    } cases[] = {
        {0, 1, 0, 4},
        {0, 600, 0, 16},               // rows 0..3
        {186 * 10 + 5, 186 * 12, 40, 48},
        {186 * 2500, 186 * 2600, 10000, 10001},
        {186 * 3000, 186 * 3001, 10001, 10001},
        {500, 500, 8, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemsInBand(flow, c.top, c.bottom), std::make_pair(c.first, c.last)) << c.top << ".." << c.bottom;
    }
}

TEST(FlowLayout, KeyboardFocusMovesThroughTheRows) {
    // Rows of 3, 3 and 2 items, each 100 wide: 0 1 2 / 3 4 5 / 6 7.
    std::vector<FlowItem> items(8, FlowItem{Size{100, 50}, NoMargins(), true});
    const FlowArrangement a = ArrangeFlow(Rect{0, 0, 320, 0}, items);
    ASSERT_EQ(a.rows.size(), 3u);
    const struct {
        int from;
        FlowKey key;
        int to;
    } cases[] = {
        {-1, FlowKey::Right, 0},  // no focus yet: the first item
        {0, FlowKey::Left, 0},     {0, FlowKey::Right, 1},   {2, FlowKey::Right, 3},  {3, FlowKey::Left, 2},
        {7, FlowKey::Right, 7},    {1, FlowKey::Down, 4},    {4, FlowKey::Up, 1},     {0, FlowKey::Up, 0},
        {5, FlowKey::Down, 7},     // no item below: the nearest of the shorter last row
        {7, FlowKey::Down, 7},     {4, FlowKey::Home, 0},    {4, FlowKey::End, 7},    {0, FlowKey::PageDown, 6},
        {7, FlowKey::PageUp, 1},   // two rows up from the last row's second item
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoveFlowFocus(a, c.from, c.key, 2), c.to) << "from " << c.from << " key " << static_cast<int>(c.key);
    }
    EXPECT_EQ(MoveFlowFocus(ArrangeFlow(Rect{0, 0, 320, 0}, {}), 0, FlowKey::Down, 2), -1);
}

TEST(TitleBar, HitTestTable) {
    TitleBarMetrics m;
    m.reserved = Rect::FromSize(8, 3, 32, 31);
    const Size window{800, 600};
    const struct {
        Point point;
        bool maximized;
        TitleBarPart expected;
    } cases[] = {
        {{400, 20}, false, TitleBarPart::Caption},
        {{20, 20}, false, TitleBarPart::Client},          // the menu button
        {{799 - 10, 20}, false, TitleBarPart::CloseButton},
        {{800 - 46 - 10, 20}, false, TitleBarPart::MaximizeButton},
        {{800 - 92 - 10, 20}, false, TitleBarPart::MinimizeButton},
        {{790, 2}, false, TitleBarPart::CloseButton},     // the top edge above the buttons closes
        {{400, 2}, false, TitleBarPart::TopEdge},
        {{400, 2}, true, TitleBarPart::Caption},          // maximised: no resize edges
        {{2, 2}, false, TitleBarPart::TopLeftCorner},
        {{798, 2}, false, TitleBarPart::TopRightCorner},
        {{2, 598}, false, TitleBarPart::BottomLeftCorner},
        {{798, 598}, false, TitleBarPart::BottomRightCorner},
        {{2, 300}, false, TitleBarPart::LeftEdge},
        {{797, 300}, false, TitleBarPart::RightEdge},
        {{400, 597}, false, TitleBarPart::BottomEdge},
        {{400, 300}, false, TitleBarPart::Client},
        {{400, 38}, false, TitleBarPart::Client},          // just below the caption
    };
    for (const auto& c : cases) {
        m.maximized = c.maximized;
        EXPECT_EQ(HitTestTitleBar(window, c.point, m), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(Styles, TheSixCarriedStylesByName) {
    const std::u16string_view names[] = {u"Aqua Light Slate", u"Glossy",         u"Tablet Light",
                                         u"Windows10",        u"Windows10 Blue", u"Windows10 SlateGray"};
    ASSERT_EQ(CarriedStyles().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(CarriedStyles()[i]->name, names[i]);
        const Palette* found = FindCarriedStyle(names[i]);
        ASSERT_NE(found, nullptr);
        // Text must stand out from what it is drawn on.
        const auto contrast = [](Color a, Color b) {
            return std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b));
        };
        EXPECT_GT(contrast(found->text, found->card), 200) << "style " << i;
        EXPECT_GT(contrast(found->panelText, found->panel), 200) << "style " << i;
    }
    EXPECT_EQ(FindCarriedStyle(u"windows10"), nullptr);  // names are exact
    EXPECT_EQ(FindCarriedStyle(u"Windows"), nullptr);    // the system style is not carried
    EXPECT_EQ(ScaleForDpi(286, 144), 429);
    EXPECT_EQ(ScaleForDpi(3, 120), 4);
    EXPECT_EQ(Mix(Rgb(0, 0, 0), Rgb(255, 255, 255), 255), Rgb(255, 255, 255));
}

TEST(WorkArea, AWindowIsShrunkAndMovedIntoTheWorkArea) {
    // 1600 x 1000 screen less a 40-pixel task bar.
    const Rect work{0, 0, 1600, 960};
    // The main window's first size at 150 %: 1126 x 637 client, a frame of
    // 8 pixels left and right and 8 below: 1705 x 964.
    const Size at150{ScaleForDpi(1126, 144) + 16, ScaleForDpi(637, 144) + 8};
    ASSERT_GT(at150.width, work.Width());
    ASSERT_GT(at150.height, work.Height());
    struct Case {
        Rect wanted;
        Rect expected;
    };
    const Case cases[] = {
        {Rect::FromSize(100, 50, 800, 600), Rect::FromSize(100, 50, 800, 600)},     // fits: unchanged
        {Rect::FromSize(1200, 700, 800, 600), Rect::FromSize(800, 360, 800, 600)},  // off the corner: moved in
        {Rect::FromSize(-50, -20, 800, 600), Rect::FromSize(0, 0, 800, 600)},
        {Rect::FromSize(0, 0, at150.width, 900), Rect::FromSize(0, 0, 1600, 900)},  // too wide: narrowed
        {Rect::FromSize(-9, -9, at150.width, at150.height), work},                   // too large: fills it
    };
    for (const Case& c : cases) EXPECT_EQ(FitIntoWorkArea(c.wanted, work), c.expected);
    // Centred at first, whatever fits.
    EXPECT_EQ(CentreInWorkArea(Size{800, 600}, work), Rect::FromSize(400, 180, 800, 600));
    EXPECT_EQ(CentreInWorkArea(at150, work), work);
    // A work area that does not start at the origin (a second monitor).
    EXPECT_EQ(CentreInWorkArea(at150, Rect{1600, 0, 2880, 1024}), (Rect{1600, 30, 2880, 994}));
}

/*
 * Checks the geometry of a tab strip: how wide a tab must be, where its caption and mark are
 * drawn, which part of it reacts as the mark, and which tabs are shown when they do not all fit.
 * The functions depend on one another's arithmetic, so one test feeds computed widths into the
 * drawing positions, and another feeds arranged tabs into the hit test. Rectangles are half-open:
 * right and bottom lie outside.
 */
#include <gtest/gtest.h>

#include "ui/TabStripLayout.h"

// GoogleTest finds this overload through the namespace of Rect, so moving it into an unnamed
// namespace would lose the readable output. The closing parenthesis shows that right and bottom
// are excluded.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "[" << r.left << "," << r.top << " - " << r.right << "," << r.bottom << ")";
}
void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << "," << p.y << ")"; }

TEST(TabStripLayout, TheMarkZoneIsTheTabsRightEnd) {
    // The zone's left edge is the tab's right minus the mark width, but not less than the tab's
    // left: 250 - 32 is 218, while 20 - 32 would be -12 and is held at 0.
    const struct {
        Rect tab;
        int mark;
        Rect zone;
    } cases[] = {
        {{100, 0, 250, 30}, 32, {218, 0, 250, 30}},
        {{100, 5, 250, 50}, 48, {202, 5, 250, 50}},  // full height, at another DPI
        {{0, 0, 20, 30}, 32, {0, 0, 20, 30}},        // a narrow tab: the whole tab, not the neighbour
        {{100, 0, 250, 30}, 0, {250, 0, 250, 30}},   // no mark: an empty zone
    };
    for (const auto& c : cases) EXPECT_EQ(MarkZone(c.tab, c.mark), c.zone);
}

TEST(TabStripLayout, APressOnAMarkZoneNamesItsVisiblePosition) {
    // With a mark of 32 the zones start at 118, 268 and 388. Tabs touch without a gap, so x = 149
    // still belongs to the first and x = 150 to the second.
    const std::vector<Rect> tabs = {{0, 0, 150, 30}, {150, 0, 300, 30}, {300, 0, 420, 30}};
    const struct {
        Point p;
        int position;
    } cases[] = {
        {{118, 0}, 0},   // the zone's first column and top row
        {{149, 29}, 0},  // its last column and row
        {{117, 10}, -1}, // left of the zone: the caption
        {{150, 10}, -1}, // the next tab's left end
        {{268, 15}, 1}, {{299, 29}, 1},
        {{388, 0}, 2}, {{419, 29}, 2},
        {{420, 10}, -1},  // right of the last tab
        {{419, 30}, -1},  // below the strip: bottom is outside
        {{419, -1}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabMarkHit(tabs, c.p, 32), c.position) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(TabMarkHit({}, {0, 0}, 32), -1);
}

TEST(TabStripLayout, DrawsTheCaptionCentredAndTheMarkAtTheRightEdge) {
    // The caption is centred in the whole tab, ignoring the mark: 100 + (150 - 80) / 2 is 135. Its
    // captionTop counts from the tab's top, so 10 + 18 gives 28. The mark is centred vertically by
    // the same kind of division, and one taller than the tab starts above it.
    const struct {
        Rect tab;
        int captionWidth, captionTop, mark;
        Point caption, markAt;
    } cases[] = {
        {{100, 0, 250, 30}, 80, 12, 32, {135, 12}, {218, -1}},   // (30 - 32) / 2 rounds toward zero
        {{100, 0, 250, 30}, 81, 12, 32, {134, 12}, {218, -1}},   // 69 / 2 is 34
        {{100, 0, 250, 30}, 161, 12, 32, {95, 12}, {218, -1}},   // -11 / 2 is -5: starts left of the tab
        {{0, 0, 100, 40}, 0, 12, 32, {50, 12}, {68, 4}},
        {{0, 0, 100, 41}, 10, 12, 32, {45, 12}, {68, 4}},
        {{0, 10, 200, 55}, 60, 18, 48, {70, 28}, {152, 9}},      // 144 DPI: -3 / 2 is -1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptionOrigin(c.tab, c.captionWidth, c.captionTop), c.caption);
        EXPECT_EQ(MarkOrigin(c.tab, c.mark), c.markAt);
    }
}

TEST(TabStripLayout, ATabIsWideEnoughForItsCaptionAndMark) {
    // The width is the caption plus twice the sum of mark and padding: 80 + 2 * (32 + 4) is 152.
    // The mark's room is needed on both sides because the caption is centred in the full tab.
    // Negative inputs count as zero, so -5 with 32 and 4 gives 72.
    const struct {
        int caption, mark, padding, width;
    } cases[] = {
        {80, 32, 4, 152}, {80, 0, 4, 88}, {0, 0, 0, 0}, {-5, 32, 4, 72}, {80, -1, -1, 80}, {200, 48, 6, 308},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabWidthFor(c.caption, c.mark, c.padding), c.width) << c.caption << " " << c.mark << " " << c.padding;
    }
    // Drawn where the drawing functions put them, caption and mark keep the
    // padding between them and the caption stays inside the tab.
    for (int caption = 0; caption <= 301; caption += 7) {
        for (const int mark : {0, 32, 48, 64}) {
            for (const int padding : {0, 4, 6}) {
                // A left edge other than 0 catches a position computed without the tab's offset.
                const Rect tab = Rect::FromSize(37, 0, TabWidthFor(caption, mark, padding), 30);
                const Point text = CaptionOrigin(tab, caption, 12);
                const int markLeft = mark > 0 ? MarkOrigin(tab, mark).x : tab.right;
                EXPECT_GE(text.x, tab.left + padding) << caption << " " << mark << " " << padding;
                // The fit is exact, with no pixel to spare. For caption 7, mark 32 and padding 4
                // the tab is 79 wide, the text starts at 73 and the mark at 84, which is 73 + 7 +
                // 4.
                EXPECT_LE(text.x + caption + padding, markLeft) << caption << " " << mark << " " << padding;
                EXPECT_EQ(MarkZone(tab, mark).left, markLeft);
            }
        }
    }
}

TEST(TabStripLayout, AStripThatDoesNotFitScrollsByWholeTabs) {
    const std::vector<int> three = {100, 100, 100};
    // Scrolling begins when the widths add up to more than the strip; then the scroller's width is
    // taken off. The last allowed first tab is the earliest from which the rest fits: 250 - 40
    // leaves 210, enough for two tabs of 100, so it is 1. With 299 - 100 = 199 it becomes 2. The
    // final tab can be first even if it is too wide itself, and firstShown is clamped to this
    // range.
    const struct {
        const char* what;
        std::vector<int> widths;
        int stripWidth, scroller, firstShown;
        bool scrolls;
        int first, last;
        std::vector<Rect> tabs;
    } cases[] = {
        {"fits", three, 400, 40, 0, false, 0, 0, {{0, 0, 100, 30}, {100, 0, 200, 30}, {200, 0, 300, 30}}},
        {"fits exactly", three, 300, 40, 2, false, 0, 0, {{0, 0, 100, 30}, {100, 0, 200, 30}, {200, 0, 300, 30}}},
        {"too wide, from the start", three, 250, 40, 0, true, 0, 1,
         {{0, 0, 100, 30}, {100, 0, 200, 30}, {200, 0, 300, 30}}},
        {"scrolled by one", three, 250, 40, 1, true, 1, 1, {{}, {0, 0, 100, 30}, {100, 0, 200, 30}}},
        {"scrolled too far", three, 250, 40, 5, true, 1, 1, {{}, {0, 0, 100, 30}, {100, 0, 200, 30}}},
        {"scrolled before the start", three, 250, 40, -3, true, 0, 1,
         {{0, 0, 100, 30}, {100, 0, 200, 30}, {200, 0, 300, 30}}},
        {"the buttons take room", three, 299, 100, 9, true, 2, 2, {{}, {}, {0, 0, 100, 30}}},
        {"a wide last tab", {300, 50, 400}, 200, 40, 9, true, 2, 2, {{}, {}, {0, 0, 400, 30}}},
        {"a single tab wider than the strip", {500}, 300, 40, 3, true, 0, 0, {{0, 0, 500, 30}}},
        {"no tabs", {}, -5, 40, 3, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const TabStripArrangement strip = ArrangeTabStrip(c.widths, 30, c.stripWidth, c.scroller, c.firstShown);
        EXPECT_EQ(strip.scrolls, c.scrolls) << c.what;
        EXPECT_EQ(strip.firstShown, c.first) << c.what;
        EXPECT_EQ(strip.lastFirstShown, c.last) << c.what;
        EXPECT_EQ(strip.tabs, c.tabs) << c.what;
    }
    // A tab scrolled out is never hit; the positions still count it.
    const TabStripArrangement scrolled = ArrangeTabStrip(three, 30, 250, 40, 1);
    // Tab 0 has an empty rectangle here, which contains no point. Tab 1 now spans 0 to 100 with
    // its mark from 68, so x = 0 misses that as well and x = 70 hits it.
    EXPECT_EQ(TabMarkHit(scrolled.tabs, {0, 0}, 32), -1);
    EXPECT_EQ(TabMarkHit(scrolled.tabs, {70, 5}, 32), 1);
    EXPECT_EQ(TabMarkHit(scrolled.tabs, {199, 29}, 32), 2);
}

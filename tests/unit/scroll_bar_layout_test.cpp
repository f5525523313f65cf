#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/ScrollBarLayout.h"

namespace {
const Rect kView{0, 100, 400, 500};  // 400 tall; the bar is the right 12 px
}

TEST(ScrollBarLayout, TheThumbShowsHowMuchAndWhichPartIsInView) {
    const struct {
        int content;
        int offset;
        int minThumb;
        Rect thumb;
    } cases[] = {
        {800, 0, 20, {388, 100, 400, 300}},      // half in view, at the top
        {800, 400, 20, {388, 300, 400, 500}},    // at the end
        {800, 200, 20, {388, 200, 400, 400}},    // halfway
        {800, 9999, 20, {388, 300, 400, 500}},   // past the end: clamped
        {800, -50, 20, {388, 100, 400, 300}},    // before the start: clamped
        {40000, 0, 24, {388, 100, 400, 124}},    // a long list: the smallest thumb
        {40000, 39600, 24, {388, 476, 400, 500}},
        {800, 0, 900, {388, 100, 400, 500}},     // never taller than the track
    };
    for (const auto& c : cases) {
        const ScrollBarGeometry bar = LayOutScrollBar(kView, 12, c.content, c.offset, c.minThumb);
        EXPECT_EQ(bar.track, (Rect{388, 100, 400, 500}));
        EXPECT_EQ(bar.thumb, c.thumb) << c.content << " at " << c.offset;
    }
}

TEST(ScrollBarLayout, DraggingTheThumbMapsBackToTheOffsetItShows) {
    for (int content : {401, 800, 1234, 40000}) {
        for (int offset : {0, 1, 17, 200, content - 400}) {
            if (offset > content - 400) continue;
            const ScrollBarGeometry bar = LayOutScrollBar(kView, 12, content, offset, 24);
            const int back = OffsetForThumbTop(bar, bar.thumb.top, content, 400);
            // A pixel of thumb travel stands for several offsets on a long
            // list: the way back lands within one pixel's worth.
            const int travel = bar.track.Height() - bar.thumb.Height();
            const int perPixel = (content - 400 + travel - 1) / travel;
            EXPECT_LE(std::abs(back - offset), perPixel) << content << " at " << offset;
        }
        const ScrollBarGeometry bar = LayOutScrollBar(kView, 12, content, 0, 24);
        EXPECT_EQ(OffsetForThumbTop(bar, -500, content, 400), 0);
        EXPECT_EQ(OffsetForThumbTop(bar, 5000, content, 400), content - 400);
    }
}

TEST(ScrollBarLayout, ClicksOnTheTrackPageTowardThemselves) {
    const ScrollBarGeometry bar = LayOutScrollBar(kView, 12, 1600, 400, 20);  // thumb 200..300
    ASSERT_EQ(bar.thumb, (Rect{388, 200, 400, 300}));
    EXPECT_EQ(PageDirectionAt(bar, {390, 150}), -1);
    EXPECT_EQ(PageDirectionAt(bar, {390, 250}), 0);
    EXPECT_EQ(PageDirectionAt(bar, {390, 450}), 1);
    EXPECT_EQ(PageDirectionAt(bar, {380, 450}), 0);  // left of the bar
    EXPECT_EQ(PageDirectionAt(bar, {390, 99}), 0);   // above the view
}

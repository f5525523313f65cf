#include <gtest/gtest.h>

#include <limits>

#include "viewer/FitGeometry.h"

void PrintTo(const FitResult& f, std::ostream* out) {
    *out << f.cx << "x" << f.cy << " at " << f.x << "," << f.y;
}

TEST(FitGeometry, FitsTheViewerCentredAtItsAspectRatio) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        int w, h;
        double ratio;
        FitResult fit;
    } cases[] = {
        {1000, 500, 1.0, {250, 0, 500, 500}},        // before any report: a centred square
        {500, 1000, 1.0, {0, 250, 500, 500}},
        {1000, 500, 1.6, {100, 0, 800, 500}},        // 1.6 is not above 2.0: full height
        {800, 600, 1.77, {0, 74, 800, 451}},         // 1.77 > 1.33: full width, 451.97 cut to 451
        {1000, 500, 2.0, {0, 0, 1000, 500}},         // equal ratios: full height, which is also full width
        {801, 600, 1.0, {100, 0, 600, 600}},         // (801 - 600) / 2 rounds toward zero
        {1000, 0, 1.6, {500, 0, 0, 0}},              // height 0: nothing to show
        {0, 0, 1.6, {0, 0, 0, 0}},
        {0, 500, 1.6, {0, 250, 0, 0}},               // width 0: the ratio wins, 0 / r is 0
        {1000, 500, 0.0, {250, 0, 500, 500}},        // no sensible ratio: treated as 1.0
        {1000, 500, -1.77, {250, 0, 500, 500}},
        {1000, 500, kNaN, {250, 0, 500, 500}},
        {1000, 500, kInf, {250, 0, 500, 500}},
        {1000, 500, -kInf, {250, 0, 500, 500}},
        {1000, 500, 1e300, {0, 250, 1000, 0}},       // extreme but valid ratios stay inside the panel
        {1000, 500, 1e-300, {500, 0, 0, 500}},
        {-10, 500, 1.0, {0, 250, 0, 0}},             // a negative size counts as 0
        {1000, -5, 1.0, {500, 0, 0, 0}},
        {3, 1, 2.999, {0, 0, 2, 1}},                 // 2.999 cut to 2, (3 - 2) / 2 is 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitViewer(c.w, c.h, c.ratio), c.fit) << c.w << "x" << c.h << " @ " << c.ratio;
    }
}

TEST(FitGeometry, TheFitNeverLeavesThePanel) {
    const double ratios[] = {0.01, 0.33, 1.0, 1.33, 1.6, 1.77, 2.39, 3.55, 100.0};
    const int sizes[] = {0, 1, 2, 3, 7, 99, 480, 1080, 4096, 1 << 30};
    for (const double r : ratios) {
        for (const int w : sizes) {
            for (const int h : sizes) {
                const FitResult f = FitViewer(w, h, r);
                EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.cx >= 0 && f.cy >= 0) << w << "x" << h << " @ " << r;
                EXPECT_TRUE(f.x + f.cx <= w && f.y + f.cy <= h) << w << "x" << h << " @ " << r;
                // One of the two sides always fills the panel.
                EXPECT_TRUE(f.cx == w || f.cy == h) << w << "x" << h << " @ " << r;
            }
        }
    }
}

TEST(FitGeometry, ReadsTheReportedRatio) {
    EXPECT_DOUBLE_EQ(AspectFromReport(177), 1.77);
    EXPECT_DOUBLE_EQ(AspectFromReport(160), 1.6);
    EXPECT_DOUBLE_EQ(AspectFromReport(0), 0.0);
    EXPECT_DOUBLE_EQ(AspectFromReport(-133), -1.33);
    EXPECT_DOUBLE_EQ(AspectFromReport(std::numeric_limits<std::int32_t>::min()), -21474836.48);
    // A report goes straight into the fit; a negative one fits as a square.
    EXPECT_EQ(FitViewer(800, 600, AspectFromReport(177)), (FitResult{0, 74, 800, 451}));
    EXPECT_EQ(FitViewer(800, 600, AspectFromReport(-177)), (FitResult{100, 0, 600, 600}));
}

TEST(FitGeometry, ShowsScreenButtonsForTwoOrThreeScreens) {
    const struct {
        int count;
        ScreenButtons buttons;
    } cases[] = {
        {0, {false, false}}, {1, {false, false}}, {2, {true, false}}, {3, {true, true}},
        {4, {false, false}}, {-1, {false, false}}, {std::numeric_limits<int>::max(), {false, false}},
    };
    for (const auto& c : cases) {
        const ScreenButtons b = VisibleScreenButtons(c.count);
        EXPECT_EQ(b.mon2, c.buttons.mon2) << c.count;
        EXPECT_EQ(b.mon3, c.buttons.mon3) << c.count;
    }
}

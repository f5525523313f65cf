/*
 * Checks the viewer's arithmetic for showing a picture in a window and the naming of snapshot
 * files. LayOut produces a ViewLayout pairing the shown part of the desktop with its place in the
 * window, and WindowToFramebuffer uses that layout to turn mouse positions back into desktop
 * pixels. The remaining tests cover small helpers that need no layout.
 */
#include <gtest/gtest.h>

#include "vncviewer/SnapshotName.h"
#include "vncviewer/ViewGeometry.h"

using rfb::Rect;
using viewer::LayOut;
using viewer::ViewLayout;

void PrintTo(const Rect& r, std::ostream* out) { *out << r.x << "," << r.y << " " << r.width << "x" << r.height; }

// The tighter side sets the scale and the rest is split into two bands. For 1920x1080 in 1000x1000
// the height is 1000 * 1080 / 1920 = 562.5, expected as 563, and the top is (1000 - 563) / 2, cut
// to 218. Unscaled pictures wider than the window start at 0, not at a negative offset.
TEST(ViewGeometry, FitsThePictureKeepingItsAspectAndCentresIt) {
    const struct {
        Rect source;
        int clientWidth, clientHeight;
        bool scale;
        Rect target;
    } cases[] = {
        {{0, 0, 1920, 1080}, 1920, 1080, true, {0, 0, 1920, 1080}},  // same size: 1:1
        {{0, 0, 1920, 1080}, 960, 540, true, {0, 0, 960, 540}},
        {{0, 0, 1920, 1080}, 1000, 1000, true, {0, 218, 1000, 563}},  // bands above and below
        {{0, 0, 1024, 768}, 1600, 900, true, {200, 0, 1200, 900}},    // bands left and right
        {{0, 0, 640, 480}, 1280, 960, true, {0, 0, 1280, 960}},       // scaled up as well
        {{1920, 0, 1280, 1024}, 640, 512, true, {0, 0, 640, 512}},    // a screen of the desktop
        {{0, 0, 800, 600}, 1000, 700, false, {100, 50, 800, 600}},    // 1:1 and centred
        {{0, 0, 800, 600}, 400, 700, false, {0, 50, 800, 600}},       // 1:1, wider than the window
        {{0, 0, 800, 600}, 0, 600, true, {0, 0, 0, 0}},               // no client area
        {{0, 0, 0, 0}, 800, 600, true, {0, 0, 0, 0}},                 // no picture yet
    };
    for (const auto& c : cases) {
        const ViewLayout layout = LayOut(c.source, c.clientWidth, c.clientHeight, c.scale);
        EXPECT_EQ(layout.target, c.target) << c.clientWidth << "x" << c.clientHeight;
        // The source must come back unchanged, even where the target is empty.
        EXPECT_EQ(layout.source, c.source);
    }
}

TEST(ViewGeometry, WindowPointsMapIntoTheShownArea) {
    // 800 pixels shown in 400 make two desktop pixels for each window pixel, counted from the
    // screen's corner at 100,50.
    const ViewLayout half = LayOut({100, 50, 800, 600}, 400, 300, true);  // a half-size view of a screen
    EXPECT_EQ(viewer::WindowToFramebuffer(half, 0, 0), (viewer::Point{100, 50}));
    EXPECT_EQ(viewer::WindowToFramebuffer(half, 200, 150), (viewer::Point{500, 350}));
    // 100 + 399 * 2 = 898 and 50 + 299 * 2 = 648.
    EXPECT_EQ(viewer::WindowToFramebuffer(half, 399, 299), (viewer::Point{898, 648}));
    // The limit is the last desktop row, 50 + 600 - 1 = 649, one further than the last window row
    // reaches.
    EXPECT_EQ(viewer::WindowToFramebuffer(half, -5, 5000), (viewer::Point{100, 649}));  // clamped
    EXPECT_EQ(viewer::Union({0, 0, 2, 2}, {5, 5, 1, 1}), (Rect{0, 0, 6, 6}));
    // An empty rectangle adds nothing; counted as a point at 0,0 it would stretch the result to
    // 6x6.
    EXPECT_EQ(viewer::Union({}, {5, 5, 1, 1}), (Rect{5, 5, 1, 1}));
}

TEST(ViewGeometry, AspectAndScreenChoice) {
    // Cut, not rounded: 192000 / 1080 is 177.7.
    EXPECT_EQ(viewer::AspectTimes100(1920, 1080), 177);
    EXPECT_EQ(viewer::AspectTimes100(1024, 768), 133);
    EXPECT_EQ(viewer::AspectTimes100(1280, 1024), 125);
    EXPECT_EQ(viewer::AspectTimes100(0, 768), 0);
    // Choices 0 and 1 both mean the first screen; from there on the index is the choice less one,
    // and 4 is already out of range.
    EXPECT_EQ(viewer::ScreenIndexForChoice(0), std::optional<std::size_t>(0));
    EXPECT_EQ(viewer::ScreenIndexForChoice(1), std::optional<std::size_t>(1));
    EXPECT_EQ(viewer::ScreenIndexForChoice(3), std::optional<std::size_t>(2));
    EXPECT_EQ(viewer::ScreenIndexForChoice(-1), std::nullopt);
    EXPECT_EQ(viewer::ScreenIndexForChoice(4), std::nullopt);
}

TEST(SnapshotName, ClassNameAndTimestampMakeAFileName) {
    const viewer::LocalTime time{2024, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(viewer::SnapshotFileName(u"vnc_Office", time), u"vnc_Office_2024-05-06_07-08-09-010.png");
    // Each of the nine characters that Windows forbids in file names becomes an underscore. After
    // the c there are eight: seven replaced ones and the separator before the date.
    EXPECT_EQ(viewer::SnapshotFileName(u"vnc_a/b:c*?\"<>|\\", time), u"vnc_a_b_c________2024-05-06_07-08-09-010.png");
    EXPECT_EQ(viewer::SnapshotFileName(u"", time), u"vncviewer_2024-05-06_07-08-09-010.png");
}

// The scaled picture: which window pixels a framebuffer change reaches and
// which framebuffer pixels a window area is made from, and that any part of
// the window scales to exactly the pixels of a full paint.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rfb/PixelBuffer.h"
#include "vncviewer/PictureScaler.h"
#include "vncviewer/ViewGeometry.h"

using rfb::Rect;
using viewer::FramebufferToWindow;
using viewer::ScalePicture;
using viewer::ViewLayout;
using viewer::WindowToFramebufferArea;

namespace rfb {
// GoogleTest finds this printer by argument-dependent lookup, so it must sit in Rect's own
// namespace. Without it a failed comparison would not show rectangles in this readable form.
void PrintTo(const Rect& r, std::ostream* out) { *out << r.x << "," << r.y << " " << r.width << "x" << r.height; }
}  // namespace rfb

namespace {

// A half-size view of a screen at (100, 50) of the desktop.
const ViewLayout kHalf{{100, 50, 800, 600}, {0, 0, 400, 300}};
const ViewLayout kDouble{{0, 0, 640, 480}, {0, 0, 1280, 960}};
// 1024 x 768 on 1200 x 900 with bands left and right: 1.171875 both ways.
const ViewLayout kOdd{{0, 0, 1024, 768}, {200, 0, 1200, 900}};
// 1920 x 1080 on 1000 x 563 with bands above and below: no common factor.
const ViewLayout kDown{{0, 0, 1920, 1080}, {0, 218, 1000, 563}};
// 1:1, centred in a larger window.
const ViewLayout kSame{{0, 0, 800, 600}, {100, 50, 800, 600}};

}  // namespace

// The changed area is first clipped to the screen shown, then its edges are scaled and rounded
// outwards, so a window pixel touched only in part is included. For the centre pixel of kDown,
// rows 540 to 541 scale by 563/1080 to 281.5 and 282.02; that widens to 281 up to 283, and the
// offset of 218 gives y 499, height 2. Rounding inwards or to the nearest would leave stale pixels
// at the edges.
TEST(PictureMapping, ChangedFramebufferRectsReachTheWholeWindowPixelsThatShowThem) {
    const struct {
        const char* name;
        ViewLayout layout;
        Rect changed;
        Rect window;
    } cases[] = {
        {"half, aligned", kHalf, {110, 60, 10, 10}, {5, 5, 5, 5}},
        {"half, one odd pixel: the window pixel it shares", kHalf, {111, 61, 1, 1}, {5, 5, 1, 1}},
        {"half, two pixels across a window pixel's edge", kHalf, {111, 61, 2, 2}, {5, 5, 2, 2}},
        {"doubled", kDouble, {3, 4, 5, 6}, {6, 8, 10, 12}},
        {"odd scale, first pixel", kOdd, {0, 0, 1, 1}, {200, 0, 2, 2}},
        {"odd scale, last pixel", kOdd, {1023, 767, 1, 1}, {1398, 898, 2, 2}},
        {"odd scale, the whole picture", kOdd, {0, 0, 1024, 768}, {200, 0, 1200, 900}},
        {"down, centre pixel", kDown, {960, 540, 1, 1}, {500, 499, 1, 2}},
        {"down, bottom right corner", kDown, {1919, 1079, 1, 1}, {999, 780, 1, 1}},
        {"partly outside the screen shown", kHalf, {0, 0, 150, 100}, {0, 0, 25, 25}},
        {"past the right and bottom edges", kHalf, {890, 640, 100, 100}, {395, 295, 5, 5}},
        {"outside the screen shown", kHalf, {0, 0, 50, 50}, {}},
        {"nothing changed", kHalf, {}, {}},
        {"1:1, offset", kSame, {3, 4, 5, 6}, {103, 54, 5, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(FramebufferToWindow(c.layout, c.changed), c.window) << c.name;
}

TEST(PictureMapping, AWindowAreaIsMadeFromTheFramebufferPixelsItCovers) {
    const struct {
        const char* name;
        ViewLayout layout;
        Rect area;
        Rect source;
    } cases[] = {
        {"half, aligned", kHalf, {5, 5, 5, 5}, {110, 60, 10, 10}},
        {"half, one pixel", kHalf, {5, 5, 1, 1}, {110, 60, 2, 2}},
        {"doubled, a pixel of the second half of a framebuffer pixel", kDouble, {7, 9, 1, 1}, {3, 4, 1, 1}},
        {"odd scale, first pixel", kOdd, {200, 0, 1, 1}, {0, 0, 1, 1}},
        {"odd scale, second pixel: across two", kOdd, {201, 1, 1, 1}, {0, 0, 2, 2}},
        {"odd scale, last pixel", kOdd, {1399, 899, 1, 1}, {1023, 767, 1, 1}},
        {"down, first row of the picture", kDown, {0, 218, 1000, 1}, {0, 0, 1920, 2}},
        {"clipped to the picture", kHalf, {-10, -10, 20, 20}, {100, 50, 20, 20}},
        {"in the band beside the picture", kOdd, {0, 0, 200, 900}, {}},
        {"1:1, offset", kSame, {103, 54, 5, 6}, {3, 4, 5, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowToFramebufferArea(c.layout, c.area), c.source) << c.name;
}

namespace {

// With the same value in all three channels, an expected average can be written as one number.
std::uint32_t Grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

// A framebuffer of the given pixels, row by row.
struct Frame {
    // A list shorter than the frame is filled up with zeros, so an empty list gives a black frame.
    // The resize has to come before the view is made, since it may move the pixels the view points
    // to.
    Frame(int width, int height, std::vector<std::uint32_t> values) : pixels(std::move(values)) {
        pixels.resize(static_cast<std::size_t>(width) * height);
        view = rfb::PixelBuffer(pixels.data(), width, height, static_cast<std::size_t>(width));
    }
    std::vector<std::uint32_t> pixels;
    // Refers to the storage of pixels and owns nothing: a value written into pixels shows through
    // the view, which the single-pixel check below relies on, but resizing pixels would leave it
    // dangling.
    rfb::PixelBuffer view;
};

// The result is packed, with rows of area.width, and starts at the area's own top left corner, not
// the window's. The fill has its top byte set while the expected colours have it clear, so a pixel
// left unwritten cannot pass for a right one.
std::vector<std::uint32_t> Scaled(const rfb::PixelBuffer& frame, const ViewLayout& layout, const Rect& area) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width) * area.height, 0xFFFFFFFFu);
    EXPECT_TRUE(ScalePicture(frame, layout, area, out.data(), static_cast<std::size_t>(area.width)));
    return out;
}

}  // namespace

// Each source pixel weighs as much as the part of it that is covered, and the result is rounded to
// the nearest value. In "3 to 2" a window pixel covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30
// and (90 / 2 + 240) / 1.5 = 190. In "2 to 3" the middle one takes equal shares of 0 and 99, and
// 49.5 becomes 50. "channels apart" rounds 127.5 up to 128, or 0x80, in red and blue separately.
TEST(PictureScaler, AWindowPixelIsTheAverageOfTheAreaItCovers) {
    const struct {
        const char* name;
        int width, height;
        std::vector<std::uint32_t> frame;
        Rect target;
        std::vector<std::uint32_t> window;
    } cases[] = {
        {"2x2 to one pixel", 2, 2, {Grey(0), Grey(100), Grey(200), Grey(101)}, {0, 0, 1, 1}, {Grey(100)}},
        // Three pixels on two: two thirds of the middle one go to neither side alone.
        {"3 to 2", 3, 1, {Grey(0), Grey(90), Grey(240)}, {0, 0, 2, 1}, {Grey(30), Grey(190)}},
        {"1 to 3: the same pixel", 1, 1, {0x123456}, {0, 0, 3, 3}, std::vector<std::uint32_t>(9, 0x123456)},
        // Two on three: the middle pixel shares both halves.
        {"2 to 3", 2, 1, {Grey(0), Grey(99)}, {0, 0, 3, 1}, {Grey(0), Grey(50), Grey(99)}},
        {"channels apart", 2, 1, {0xFF0000, 0x0000FF}, {0, 0, 1, 1}, {0x800080}},
        {"1:1", 2, 1, {0xABCDEF, 0x010203}, {0, 0, 2, 1}, {0xABCDEF, 0x010203}},
    };
    for (const auto& c : cases) {
        const Frame frame(c.width, c.height, c.frame);
        const ViewLayout layout{{0, 0, c.width, c.height}, c.target};
        EXPECT_EQ(Scaled(frame.view, layout, c.target), c.window) << c.name;
    }
}

// Any part of the window, painted alone, holds exactly the pixels that a
// full paint puts there; and each window pixel depends on the framebuffer
// pixels the mapping names, no more, no fewer.
TEST(PictureScaler, APartialPaintEqualsTheSamePartOfAFullPaint) {
    // The fixed seed makes a failing area or pixel come up again on the next run.
    std::mt19937 random(20260105);
    const int frameWidth = 97;
    const int frameHeight = 61;
    std::vector<std::uint32_t> values(static_cast<std::size_t>(frameWidth) * frameHeight);
    // Keeps the top byte clear, so the values are plain 24-bit colours.
    for (std::uint32_t& v : values) v = random() & 0xFFFFFF;
    Frame frame(frameWidth, frameHeight, values);
    const struct {
        const char* name;
        ViewLayout layout;
    } layouts[] = {
        {"down, odd", {{0, 0, 97, 61}, {3, 7, 40, 25}}},
        {"up, odd", {{0, 0, 97, 61}, {0, 0, 211, 133}}},
        {"a screen of the desktop, slightly smaller", {{13, 5, 80, 50}, {10, 0, 79, 49}}},
        {"a screen of the desktop, slightly larger", {{13, 5, 80, 50}, {0, 0, 83, 52}}},
        {"1:1", {{0, 0, 97, 61}, {5, 5, 97, 61}}},
    };
    for (const auto& [name, layout] : layouts) {
        SCOPED_TRACE(name);
        const Rect& t = layout.target;
        // The reference for both checks below. It stays valid only while the frame holds its
        // original pixels.
        const std::vector<std::uint32_t> full = Scaled(frame.view, layout, t);
        std::uniform_int_distribution<int> x(t.x, t.x + t.width - 1);
        std::uniform_int_distribution<int> y(t.y, t.y + t.height - 1);
        for (int round = 0; round < 100; ++round) {
            const int left = x(random);
            const int top = y(random);
            // The size is drawn from what remains to the right of and below the corner, so the
            // area never leaves the target, which ScalePicture would refuse. The corner lies
            // inside the target, so the remainder is at least 1 and the modulo never divides by
            // zero: with x 3 and width 40, a left of 42 leaves 1 and gives width 1.
            const Rect area{left, top, 1 + static_cast<int>(random() % static_cast<unsigned>(t.x + t.width - left)),
                            1 + static_cast<int>(random() % static_cast<unsigned>(t.y + t.height - top))};
            const std::vector<std::uint32_t> part = Scaled(frame.view, layout, area);
            for (int row = 0; row < area.height; ++row) {
                for (int column = 0; column < area.width; ++column) {
                    // Turns a position in the part into an index in the full picture, whose rows
                    // are t.width long. With the target at (3, 7) and 40 wide, an area at (5, 9)
                    // starts at 2 * 40 + 2 = 82.
                    const std::size_t inFull = static_cast<std::size_t>(area.y - t.y + row) * t.width + (area.x - t.x + column);
                    // ASSERT ends the whole test at the first wrong pixel, which keeps one fault
                    // from printing thousands of lines.
                    ASSERT_EQ(part[static_cast<std::size_t>(row) * area.width + column], full[inFull])
                        << "at " << area.x + column << "," << area.y + row << " painting " << testing::PrintToString(area);
                }
            }
        }

        // One framebuffer pixel changes: exactly the window pixels the
        // mapping names may change, and each of them reads that pixel.
        for (int round = 0; round < 12; ++round) {
            // Picked within the layout's source, not the whole frame, as a pixel of another screen
            // would reach no window pixel at all.
            const int px = layout.source.x + static_cast<int>(random() % static_cast<unsigned>(layout.source.width));
            const int py = layout.source.y + static_cast<int>(random() % static_cast<unsigned>(layout.source.height));
            const Rect reach = FramebufferToWindow(layout, {px, py, 1, 1});
            std::uint32_t& pixel = frame.pixels[static_cast<std::size_t>(py) * frameWidth + px];
            const std::uint32_t before = pixel;
            // Flips all 24 colour bits, so each channel is sure to change, by an odd amount.
            pixel = before ^ 0xFFFFFF;
            const std::vector<std::uint32_t> changed = Scaled(frame.view, layout, t);
            // Put back before the comparisons, so that the next round again differs from the full
            // paint in one pixel only.
            pixel = before;
            for (int row = 0; row < t.height; ++row) {
                for (int column = 0; column < t.width; ++column) {
                    const Rect at{t.x + column, t.y + row, 1, 1};
                    const bool inReach = at.x >= reach.x && at.x < reach.x + reach.width && at.y >= reach.y &&
                                         at.y < reach.y + reach.height;
                    const std::size_t i = static_cast<std::size_t>(row) * t.width + column;
                    // Only the outside is compared with the full paint. Inside the reach a pixel
                    // may keep its colour, since a small share of the change can vanish in
                    // rounding.
                    if (!inReach) ASSERT_EQ(changed[i], full[i]) << "outside the reach of " << px << "," << py;
                    const Rect read = WindowToFramebufferArea(layout, at);
                    const bool reads = px >= read.x && px < read.x + read.width && py >= read.y && py < read.y + read.height;
                    // Holds the two mappings to each other: a window pixel lies in the reach of a
                    // framebuffer pixel exactly when its own source area contains that pixel. If
                    // they disagreed, a change could be repainted too narrowly or without need.
                    ASSERT_EQ(inReach, reads) << "window " << at.x << "," << at.y << ", framebuffer " << px << "," << py;
                }
            }
        }
    }
}

TEST(PictureScaler, RefusesAreasOutsideTheTargetAndSourcesOutsideTheFrame) {
    const Frame frame(8, 8, {});
    // The 7s mark the buffer as untouched; the comparison after the refusals shows that a refused
    // call writes nothing, not even a first row.
    std::vector<std::uint32_t> out(64, 7);
    const ViewLayout layout{{0, 0, 8, 8}, {2, 2, 4, 4}};
    EXPECT_FALSE(ScalePicture(frame.view, layout, {1, 2, 2, 2}, out.data(), 8));  // in the band
    // Columns 2 to 6 are asked for, but the picture ends after column 5.
    EXPECT_FALSE(ScalePicture(frame.view, layout, {2, 2, 5, 1}, out.data(), 8));  // past the picture
    EXPECT_FALSE(ScalePicture(frame.view, layout, {2, 2, 0, 1}, out.data(), 8));  // empty
    // The source runs to column 12 of a frame 8 wide, so reading it would pass the end of each
    // row.
    EXPECT_FALSE(ScalePicture(frame.view, {{4, 0, 8, 8}, {2, 2, 4, 4}}, {2, 2, 1, 1}, out.data(), 8));  // stale layout
    // Rows of 4 pixels with a stride of 3 would overlap in the output.
    EXPECT_FALSE(ScalePicture(frame.view, layout, {2, 2, 4, 1}, out.data(), 3));  // rows too short
    EXPECT_EQ(out, std::vector<std::uint32_t>(64, 7));
    // The same frame, layout and buffer succeed with a valid area and stride, so the refusals
    // above come from the one argument each of them changes.
    EXPECT_TRUE(ScalePicture(frame.view, layout, {2, 2, 4, 4}, out.data(), 8));
}

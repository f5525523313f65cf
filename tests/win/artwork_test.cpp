// The program's pictures, rendered into 32-bit DIB sections: each stays inside
// its bounds over an untouched background, is anti-aliased, scales with its
// bounds and keeps its shape; each negated picture is its base picture struck
// through.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/Artwork.h"
#include "ui/GdiPlus.h"
#include "ui/Handles.h"

namespace {

struct ArtworkCase {
    Artwork art;
    const char* name;
};

const ArtworkCase kArtworks[] = {
    {Artwork::MenuButton, "MenuButton"},   {Artwork::PlusInCircle, "PlusInCircle"},
    {Artwork::Stripes, "Stripes"},         {Artwork::Online, "Online"},
    {Artwork::Offline, "Offline"},         {Artwork::Encrypted, "Encrypted"},
    {Artwork::Unencrypted, "Unencrypted"}, {Artwork::InputAllowed, "InputAllowed"},
    {Artwork::ViewOnly, "ViewOnly"},       {Artwork::Remove, "Remove"},
    {Artwork::Settings, "Settings"},       {Artwork::EditorHeader, "EditorHeader"},
    {Artwork::TabMenuMark, "TabMenuMark"},
    {Artwork::ViewerFileTransfer, "ViewerFileTransfer"}, {Artwork::ViewerClose, "ViewerClose"},
    {Artwork::ViewerChat, "ViewerChat"},                 {Artwork::ViewerSettings, "ViewerSettings"},
    {Artwork::ViewerCtrlAltDel, "ViewerCtrlAltDel"},     {Artwork::ViewerScreen1, "ViewerScreen1"},
    {Artwork::ViewerScreen2, "ViewerScreen2"},           {Artwork::ViewerScreen3, "ViewerScreen3"},
    {Artwork::ViewerSnapshot, "ViewerSnapshot"},
    {Artwork::AppIcon, "AppIcon"},
};

// Colours far apart, none of them close to another or to the paper.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr ArtworkColors kColors{RGB(20, 40, 150), RGB(0, 150, 60), RGB(230, 20, 20)};

// Pixels drawn around the bounds, which must stay untouched.
constexpr int kMargin = 8;

// A picture drawn into a DIB section with a margin of paper round its bounds.
struct Rendering {
    int width = 0;
    int height = 0;
    RECT bounds{};
    std::vector<COLORREF> pixels;  // row by row, top row first

    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Inside(int x, int y) const {
        return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
    }
};

// Draws into `bounds` of a width x height DIB section filled with paper.
Rendering RenderAt(Artwork art, const RECT& bounds, int width, int height, const ArtworkColors& colors = kColors) {
    Rendering r;
    r.width = width;
    r.height = height;
    r.bounds = bounds;

    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(r.width, r.height, &bits);
    MemoryDc dc;
    if (!bitmap || !dc.Get()) {
        ADD_FAILURE() << "no DIB section";
        return r;
    }
    std::uint32_t* pixels = bits;
    const std::uint32_t paperPixel = (GetRValue(kPaper) << 16) | (GetGValue(kPaper) << 8) | GetBValue(kPaper);
    std::fill(pixels, pixels + r.width * r.height, paperPixel);
    {
        SelectInDc select(dc.Get(), bitmap.Get());
        DrawArtwork(dc.Get(), art, r.bounds, colors);
        ::GdiFlush();
    }
    r.pixels.reserve(static_cast<std::size_t>(r.width) * r.height);
    for (int i = 0; i < r.width * r.height; ++i) {
        const std::uint32_t p = pixels[i];
        r.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    return r;
}

// Draws into bounds of the given size with a margin of paper round them.
Rendering Render(Artwork art, int boundsWidth, int boundsHeight) {
    return RenderAt(art, RECT{kMargin, kMargin, kMargin + boundsWidth, kMargin + boundsHeight},
                    boundsWidth + 2 * kMargin, boundsHeight + 2 * kMargin);
}

int Distance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

struct Survey {
    int changedInside = 0;
    int changedOutside = 0;
    double coverage = 0;                               // painted area in pixels, partly painted pixels counted in part
    RECT painted{INT_MAX, INT_MAX, INT_MIN, INT_MIN};  // smallest rectangle round the changed pixels
    std::set<COLORREF> colours;                        // of the changed pixels
};

Survey Examine(const Rendering& r) {
    Survey s;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const int distance = Distance(r.At(x, y), kPaper);
            if (distance == 0) continue;
            (r.Inside(x, y) ? s.changedInside : s.changedOutside) += 1;
            s.coverage += distance / 255.0;
            s.colours.insert(r.At(x, y));
            s.painted.left = std::min<LONG>(s.painted.left, x);
            s.painted.top = std::min<LONG>(s.painted.top, y);
            s.painted.right = std::max<LONG>(s.painted.right, x + 1);
            s.painted.bottom = std::max<LONG>(s.painted.bottom, y + 1);
        }
    }
    return s;
}

int PixelsNear(const Rendering& r, COLORREF colour, int tolerance) {
    int count = 0;
    for (COLORREF p : r.pixels) count += Distance(p, colour) <= tolerance ? 1 : 0;
    return count;
}

// GDI+ runs for each suite of tests.
class GdiPlusTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { session_ = std::make_unique<GdiPlusSession>(); }
    static void TearDownTestSuite() { session_.reset(); }

protected:
    void SetUp() override { ASSERT_TRUE(session_->Started()); }

private:
    static inline std::unique_ptr<GdiPlusSession> session_;
};

class ArtworkPicture : public GdiPlusTest, public ::testing::WithParamInterface<ArtworkCase> {};

TEST_P(ArtworkPicture, PaintsInsideItsBoundsOnlyAntiAliasedOverTheBackground) {
    for (int size : {32, 64}) {
        SCOPED_TRACE(size);
        const Rendering r = Render(GetParam().art, size, size);
        const Survey s = Examine(r);
        EXPECT_EQ(s.changedOutside, 0);
        // A real picture, not a dot: at least 4 % of the bounds painted.
        EXPECT_GE(s.changedInside, size * size / 25);
        // Transparent background: the bounds' corners keep the paper.
        for (POINT corner :
             {POINT{r.bounds.left, r.bounds.top}, POINT{r.bounds.right - 1, r.bounds.top},
              POINT{r.bounds.left, r.bounds.bottom - 1}, POINT{r.bounds.right - 1, r.bounds.bottom - 1}}) {
            EXPECT_EQ(r.At(corner.x, corner.y), kPaper) << corner.x << "," << corner.y;
        }
        // Soft edges blend a picture's colours with the paper in steps;
        // hard edges leave one colour for each of ink, accent and strike.
        EXPECT_GE(s.colours.size(), 5u);
    }
}

TEST_P(ArtworkPicture, ScalesWithItsBoundsKeepingItsShapeCentred) {
    const Artwork art = GetParam().art;
    const double small = Examine(Render(art, 32, 32)).coverage;
    const double large = Examine(Render(art, 64, 64)).coverage;
    ASSERT_GT(small, 0);
    EXPECT_NEAR(large / small, 4.0, 0.4);

    // In bounds wider or taller than the picture's grid it stays as large as
    // in the bounds that fit it, and in the middle.
    const bool wide = art == Artwork::Remove || art == Artwork::Settings;  // laid out for 52x32
    const int fitWidth = wide ? 52 : 32;
    const double fit = Examine(Render(art, fitWidth, 32)).coverage;
    for (SIZE bounds : {SIZE{fitWidth * 3, 32}, SIZE{fitWidth, 96}}) {
        SCOPED_TRACE(std::to_string(bounds.cx) + "x" + std::to_string(bounds.cy));
        const Rendering r = Render(art, bounds.cx, bounds.cy);
        const Survey s = Examine(r);
        EXPECT_NEAR(s.coverage / fit, 1.0, 0.08);
        EXPECT_LE(std::abs((s.painted.left - r.bounds.left) - (r.bounds.right - s.painted.right)), 2);
        EXPECT_LE(std::abs((s.painted.top - r.bounds.top) - (r.bounds.bottom - s.painted.bottom)), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(All, ArtworkPicture, ::testing::ValuesIn(kArtworks),
                         [](const ::testing::TestParamInfo<ArtworkCase>& info) {
                             return std::string(info.param.name);
                         });

struct NegationCase {
    Artwork base;
    Artwork negated;
    const char* name;
};

const NegationCase kNegations[] = {
    {Artwork::Online, Artwork::Offline, "Offline"},
    {Artwork::Encrypted, Artwork::Unencrypted, "Unencrypted"},
    {Artwork::InputAllowed, Artwork::ViewOnly, "ViewOnly"},
};

class ArtworkNegation : public GdiPlusTest, public ::testing::WithParamInterface<NegationCase> {};

TEST_P(ArtworkNegation, IsTheBasePictureStruckThroughInTheStrikeColour) {
    for (int size : {32, 64}) {
        SCOPED_TRACE(size);
        const Rendering base = Render(GetParam().base, size, size);
        const Rendering negated = Render(GetParam().negated, size, size);
        EXPECT_NE(base.pixels, negated.pixels);

        // The strike is there, a line of whole pixels in its colour, and only
        // in the negated picture.
        EXPECT_EQ(PixelsNear(base, kColors.strike, 60), 0);
        EXPECT_GE(PixelsNear(negated, kColors.strike, 16), size / 3);

        // Under the strike, the base picture: most of what the base paints
        // the negated one paints too.
        int both = 0;
        int basePainted = 0;
        for (std::size_t i = 0; i < base.pixels.size(); ++i) {
            if (Distance(base.pixels[i], kPaper) < 64) continue;
            ++basePainted;
            if (Distance(negated.pixels[i], kPaper) >= 32) ++both;
        }
        ASSERT_GT(basePainted, 0);
        EXPECT_GE(both, basePainted * 7 / 10) << both << " of " << basePainted;
    }
}

INSTANTIATE_TEST_SUITE_P(All, ArtworkNegation, ::testing::ValuesIn(kNegations),
                         [](const ::testing::TestParamInfo<NegationCase>& info) {
                             return std::string(info.param.name);
                         });

using ArtworkSet = GdiPlusTest;

TEST_F(ArtworkSet, EveryPictureLooksDifferent) {
    std::vector<Rendering> renderings;
    for (const ArtworkCase& c : kArtworks) renderings.push_back(Render(c.art, 32, 32));
    for (std::size_t i = 0; i < renderings.size(); ++i) {
        for (std::size_t j = i + 1; j < renderings.size(); ++j) {
            EXPECT_NE(renderings[i].pixels, renderings[j].pixels) << kArtworks[i].name << " and " << kArtworks[j].name;
        }
    }
}

TEST_F(ArtworkSet, ThePictureFollowsTheColoursAndPlaceOfEachCall) {
    // The same picture and size again, in other colours and elsewhere: a
    // picture painted once and kept must not come back in the wrong colours
    // or at the wrong place.
    const ArtworkColors other{RGB(90, 0, 90), RGB(250, 160, 0), RGB(0, 200, 220)};
    for (Artwork art : {Artwork::Online, Artwork::Offline}) {
        const Rendering first = RenderAt(art, RECT{8, 8, 40, 40}, 48, 48);
        const Rendering recoloured = RenderAt(art, RECT{8, 8, 40, 40}, 48, 48, other);
        const COLORREF firstColour = art == Artwork::Online ? kColors.accent : kColors.strike;
        const COLORREF otherColour = art == Artwork::Online ? other.accent : other.strike;
        EXPECT_GT(PixelsNear(first, firstColour, 16), 10);
        EXPECT_EQ(PixelsNear(recoloured, firstColour, 16), 0);
        EXPECT_GT(PixelsNear(recoloured, otherColour, 16), 10);

        const Rendering moved = RenderAt(art, RECT{13, 11, 45, 43}, 48, 48);
        int same = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) same += first.At(8 + x, 8 + y) == moved.At(13 + x, 11 + y) ? 1 : 0;
        }
        EXPECT_EQ(same, 32 * 32);
        EXPECT_NE(first.pixels, moved.pixels);
    }
}

TEST_F(ArtworkSet, DrawsNothingForEmptyBoundsOrAnUnknownPicture) {
    for (RECT bounds : {RECT{8, 8, 8, 40}, RECT{8, 8, 40, 8}, RECT{40, 8, 8, 40}, RECT{8, 40, 40, 8}}) {
        const Rendering r = RenderAt(Artwork::Settings, bounds, 48, 48);
        EXPECT_EQ(PixelsNear(r, kPaper, 0), 48 * 48)
            << bounds.left << "," << bounds.top << "," << bounds.right << "," << bounds.bottom;
    }
    const Rendering unknown = Render(static_cast<Artwork>(99), 32, 32);
    EXPECT_EQ(PixelsNear(unknown, kPaper, 0), unknown.width * unknown.height);
    DrawArtwork(nullptr, Artwork::Online, RECT{0, 0, 32, 32}, kColors);  // no DC: nothing happens
}

// What RenderArtwork hands out is the picture DrawArtwork lays over the DC:
// composed over the paper, the pixels come out the same.
TEST_F(ArtworkSet, RenderedPixelsAreThePictureDrawnOverTheBackground) {
    for (Artwork art : {Artwork::Online, Artwork::Offline, Artwork::Remove, Artwork::AppIcon}) {
        for (SIZE size : {SIZE{16, 16}, SIZE{48, 48}, SIZE{52, 32}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(art)) + " " + std::to_string(size.cx) + "x" +
                         std::to_string(size.cy));
            const std::vector<std::uint32_t> pixels = RenderArtwork(art, size.cx, size.cy, kColors);
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size.cx * size.cy));
            const Rendering drawn = Render(art, size.cx, size.cy);
            int transparent = 0;
            int worst = 0;
            for (int y = 0; y < size.cy; ++y) {
                for (int x = 0; x < size.cx; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y * size.cx + x)];
                    const int alpha = static_cast<int>(p >> 24);
                    transparent += alpha == 0 ? 1 : 0;
                    // Premultiplied over white paper: colour + (255 - alpha).
                    const COLORREF composed = RGB(((p >> 16) & 0xFF) + 255 - alpha, ((p >> 8) & 0xFF) + 255 - alpha,
                                                  (p & 0xFF) + 255 - alpha);
                    worst = std::max(worst, Distance(composed, drawn.At(kMargin + x, kMargin + y)));
                }
            }
            EXPECT_LE(worst, 2);
            EXPECT_GT(transparent, 0);
        }
    }
    EXPECT_TRUE(RenderArtwork(Artwork::AppIcon, 0, 16, kColors).empty());
    EXPECT_TRUE(RenderArtwork(static_cast<Artwork>(99), 16, 16, kColors).empty());
}

// The icon keeps its own colours in every style: the colours given change
// nothing.
TEST_F(ArtworkSet, TheAppIconIsTheSameInAnyColours) {
    const ArtworkColors other{RGB(90, 0, 90), RGB(250, 160, 0), RGB(0, 200, 220)};
    for (int size : {16, 32, 256}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(RenderArtwork(Artwork::AppIcon, size, size, kColors),
                  RenderArtwork(Artwork::AppIcon, size, size, other));
    }
}

// At 16 pixels the monitor's outline lies on whole pixels, so the smallest
// icon has crisp edges: a fully opaque left and right column and top row
// between the rounded corners, and nothing above the top row.
TEST_F(ArtworkSet, TheSmallestAppIconHasCrispEdges) {
    const std::vector<std::uint32_t> pixels = RenderArtwork(Artwork::AppIcon, 16, 16, kColors);
    ASSERT_EQ(pixels.size(), 256u);
    auto alpha = [&](int x, int y) { return static_cast<int>(pixels[static_cast<std::size_t>(y * 16 + x)] >> 24); };
    for (int x = 0; x < 16; ++x) EXPECT_EQ(alpha(x, 0), 0) << x;
    for (int x = 2; x < 14; ++x) EXPECT_EQ(alpha(x, 1), 255) << x;
    for (int y = 3; y < 10; ++y) {
        EXPECT_EQ(alpha(0, y), 255) << y;
        EXPECT_EQ(alpha(15, y), 255) << y;
    }
}

}  // namespace

#include "ui/Artwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "ui/ArtworkCache.h"
#include "ui/ArtworkCanvas.h"
#include "ui/GdiPlus.h"

// Every picture is drawn on its own grid of units (24 x 24 for the symbols,
// like the Windows line icons), which DrawArtwork maps onto the bounds. Line
// widths are given in units too, so they grow with the picture.
//
// A picture is painted into an offscreen premultiplied-ARGB bitmap first
// (see ui/ArtworkCanvas), kept (see ui/ArtworkCache) and laid over the DC in
// one step. The bitmap is what makes three things look right: edges are
// smooth under every GDI+; the gaps that pictures cut out of themselves
// (beside the strike, the keyhole, the plus of a badge) get soft edges, which
// a clipping region, never anti-aliased, would not give; and a dimmed picture
// fades as a whole, without darker seams where its strokes overlap.

namespace {

using artwork::AddArc;
using artwork::AddCircle;
using artwork::AddRoundRect;
using artwork::AddSegment;
using artwork::Canvas;
using artwork::LayOver;
using artwork::Picture;
using Gdiplus::PointF;

struct Grid {
    float width;
    float height;
};

// Line widths in grid units, for the symbols' grids (24 x 24, 52 x 32, 32 x 32).
constexpr float kLine = 1.5f;
constexpr float kStrikeLine = 1.75f;
constexpr float kStrikeGap = 1.25f;  // cleared on either side of the strike
// How strongly a negated picture shows under its strike.
constexpr float kNegatedOpacity = 0.6f;

// The colours a drawing is given.
struct Palette {
    COLORREF ink;
    COLORREF accent;
};

// The pictures, each on its grid.

void DrawMenuButton(Canvas& canvas, const Palette& palette) {
    // Thin horizontal lines blur when they fall between pixel rows: each line
    // is moved onto whole rows at the size it is drawn.
    for (float y : {7.0f, 12.0f, 17.0f}) {
        const Canvas::Row row = canvas.SnapRow(y, kLine);
        Gdiplus::GraphicsPath line;
        AddSegment(line, {4.5f, row.y}, {19.5f, row.y});
        canvas.Stroke(line, palette.ink, row.width);
    }
}

void DrawPlusInCircle(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath circle;
    AddCircle(circle, {12, 12}, 9.5f);
    canvas.Stroke(circle, palette.ink, kLine);
    Gdiplus::GraphicsPath plus;
    AddSegment(plus, {12, 7.5f}, {12, 16.5f});
    AddSegment(plus, {7.5f, 12}, {16.5f, 12});
    canvas.Stroke(plus, palette.accent, 1.75f);
}

void DrawStripes(Canvas& canvas, const Palette& palette) {
    // Three slanted bars, rising to the right, side by side.
    constexpr float kBottom = 20.5f;
    constexpr float kTop = 3.5f;
    constexpr float kSlant = 8.5f;   // how far a bar leans to the right over its height
    constexpr float kWidth = 3.0f;   // of a bar, measured along a row
    constexpr float kPitch = 4.75f;  // from one bar to the next
    constexpr float kLeft = (24 - (kSlant + kWidth + 2 * kPitch)) / 2;
    Gdiplus::GraphicsPath bars(Gdiplus::FillModeWinding);
    for (int i = 0; i < 3; ++i) {
        const float x = kLeft + static_cast<float>(i) * kPitch;
        const PointF corners[] = {{x, kBottom}, {x + kWidth, kBottom}, {x + kWidth + kSlant, kTop}, {x + kSlant, kTop}};
        bars.StartFigure();
        bars.AddPolygon(corners, 4);
    }
    canvas.Fill(bars, palette.ink);
}

void DrawOnline(Canvas& canvas, const Palette& palette) {
    // A transmitter dot with two waves going out to either side.
    const PointF centre{12, 12};
    Gdiplus::GraphicsPath dot;
    AddCircle(dot, centre, 2.0f);
    canvas.Fill(dot, palette.ink);
    Gdiplus::GraphicsPath waves;
    AddArc(waves, centre, 5.0f, -42, 84);
    AddArc(waves, centre, 5.0f, 138, 84);
    AddArc(waves, centre, 9.0f, -45, 90);
    AddArc(waves, centre, 9.0f, 135, 90);
    canvas.Stroke(waves, palette.accent, kLine);
}

void DrawEncrypted(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath circle;
    AddCircle(circle, {12, 12}, 10.0f);
    canvas.Stroke(circle, palette.ink, kLine);

    Gdiplus::GraphicsPath shackle;
    shackle.StartFigure();
    shackle.AddLine(9.5f, 11.5f, 9.5f, 9.0f);
    shackle.AddArc(9.5f, 6.5f, 5.0f, 5.0f, 180, 180);
    shackle.AddLine(14.5f, 9.0f, 14.5f, 11.5f);
    canvas.Stroke(shackle, palette.ink, kLine);

    Gdiplus::GraphicsPath body;
    AddRoundRect(body, 7.5f, 11.0f, 9.0f, 7.0f, 1.5f);
    canvas.Fill(body, palette.accent);
    Gdiplus::GraphicsPath keyhole;
    AddCircle(keyhole, {12, 14.5f}, 1.25f);
    canvas.Erase(keyhole);
}

void DrawInputAllowed(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath frame;
    AddRoundRect(frame, 2.5f, 5.5f, 19.0f, 13.0f, 2.0f);
    canvas.Stroke(frame, palette.ink, kLine);
    Gdiplus::GraphicsPath keys(Gdiplus::FillModeWinding);
    for (float y : {9.0f, 12.0f}) {
        for (float x : {6.0f, 9.0f, 12.0f, 15.0f, 18.0f}) AddCircle(keys, {x, y}, 0.95f);
    }
    canvas.Fill(keys, palette.ink);
    Gdiplus::GraphicsPath space;
    AddSegment(space, {8.5f, 15.25f}, {15.5f, 15.25f});
    canvas.Stroke(space, palette.ink, kLine);
}

void DrawRemove(Canvas& canvas, const Palette& palette) {
    const PointF centre{26, 16};
    Gdiplus::GraphicsPath shape;
    AddCircle(shape, centre, 9.0f);
    constexpr float kArm = 3.25f;
    AddSegment(shape, {centre.X - kArm, centre.Y - kArm}, {centre.X + kArm, centre.Y + kArm});
    AddSegment(shape, {centre.X + kArm, centre.Y - kArm}, {centre.X - kArm, centre.Y + kArm});
    canvas.Stroke(shape, palette.ink, kLine);
}

void DrawSettings(Canvas& canvas, const Palette& palette) {
    // A gear of eight teeth round a hole.
    const PointF centre{26, 16};
    constexpr int kTeeth = 8;
    constexpr float kOuter = 9.5f;
    constexpr float kRoot = 7.0f;
    constexpr float kTopHalf = 9.0f;    // half the angle a tooth's top spans, degrees
    constexpr float kBaseHalf = 14.5f;  // half the angle its base spans
    auto at = [&](float degrees, float radius) {
        const float radians = degrees * std::numbers::pi_v<float> / 180;
        return PointF{centre.X + radius * std::cos(radians), centre.Y + radius * std::sin(radians)};
    };
    std::vector<PointF> outline;
    for (int i = 0; i < kTeeth; ++i) {
        const float mid = static_cast<float>(i) * 360.0f / kTeeth;
        outline.push_back(at(mid - kBaseHalf, kRoot));
        outline.push_back(at(mid - kTopHalf, kOuter));
        outline.push_back(at(mid + kTopHalf, kOuter));
        outline.push_back(at(mid + kBaseHalf, kRoot));
        // The root between two teeth follows the circle.
        const float next = mid + 360.0f / kTeeth - kBaseHalf;
        for (float a = mid + kBaseHalf + 5; a < next; a += 5) outline.push_back(at(a, kRoot));
    }
    Gdiplus::GraphicsPath gear;
    gear.AddPolygon(outline.data(), static_cast<INT>(outline.size()));
    AddCircle(gear, centre, 3.0f);
    canvas.Stroke(gear, palette.ink, kLine);
}

void DrawEditorHeader(Canvas& canvas, const Palette& palette) {
    constexpr float kLine64 = 3.0f;
    Gdiplus::GraphicsPath monitor;
    AddRoundRect(monitor, 6, 10, 52, 34, 4);
    AddSegment(monitor, {32, 44}, {32, 51.5f});
    AddSegment(monitor, {23, 52.5f}, {41, 52.5f});
    canvas.Stroke(monitor, palette.ink, kLine64);

    // The badge sits on the monitor's corner with a ring of space round it,
    // clear of the stand.
    const PointF badge{48, 40};
    Gdiplus::GraphicsPath ring;
    AddCircle(ring, badge, 13.5f);
    canvas.Erase(ring);
    Gdiplus::GraphicsPath disc;
    AddCircle(disc, badge, 11.0f);
    canvas.Fill(disc, palette.accent);
    Gdiplus::GraphicsPath plus;
    AddSegment(plus, {badge.X, badge.Y - 5.5f}, {badge.X, badge.Y + 5.5f});
    AddSegment(plus, {badge.X - 5.5f, badge.Y}, {badge.X + 5.5f, badge.Y});
    canvas.Erase(plus, kLine64);
}

void DrawTabMenuMark(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath dots(Gdiplus::FillModeWinding);
    for (float y : {9.0f, 16.0f, 23.0f}) AddCircle(dots, {16, y}, 2.0f);
    canvas.Fill(dots, palette.ink);
}

// The viewer toolbar's pictures share the 32-unit grid and one line width,
// which at 32 pixels is two whole pixels.
constexpr float kLine32 = 2.0f;

void DrawViewerFileTransfer(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath out;
    AddSegment(out, {6, 11}, {25, 11});
    AddSegment(out, {20, 6}, {25, 11});
    AddSegment(out, {20, 16}, {25, 11});
    canvas.Stroke(out, palette.ink, kLine32);
    Gdiplus::GraphicsPath back;
    AddSegment(back, {26, 21}, {7, 21});
    AddSegment(back, {12, 16}, {7, 21});
    AddSegment(back, {12, 26}, {7, 21});
    canvas.Stroke(back, palette.accent, kLine32);
}

void DrawViewerClose(Canvas& canvas, const Palette& palette) {
    // A ring open at the top, and the bar through the opening.
    Gdiplus::GraphicsPath ring;
    AddArc(ring, {16, 17}, 9.5f, 305, 290);
    canvas.Stroke(ring, palette.ink, kLine32);
    Gdiplus::GraphicsPath bar;
    AddSegment(bar, {16, 5}, {16, 16});
    canvas.Stroke(bar, palette.accent, kLine32);
}

void DrawViewerChat(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath bubble;
    bubble.StartFigure();
    bubble.AddArc(4.0f, 5.0f, 8.0f, 8.0f, 180, 90);
    bubble.AddArc(20.0f, 5.0f, 8.0f, 8.0f, 270, 90);
    bubble.AddArc(20.0f, 14.0f, 8.0f, 8.0f, 0, 90);
    bubble.AddLine(PointF{13, 22}, PointF{8, 27});
    bubble.AddLine(PointF{8, 27}, PointF{8, 22});
    bubble.AddArc(4.0f, 14.0f, 8.0f, 8.0f, 90, 90);
    bubble.CloseFigure();
    canvas.Stroke(bubble, palette.ink, kLine32);
    Gdiplus::GraphicsPath dots(Gdiplus::FillModeWinding);
    for (float x : {11.0f, 16.0f, 21.0f}) AddCircle(dots, {x, 13.5f}, 1.6f);
    canvas.Fill(dots, palette.accent);
}

void DrawViewerSettings(Canvas& canvas, const Palette& palette) {
    // A gear of eight teeth round a hole.
    const PointF centre{16, 16};
    constexpr int kTeeth = 8;
    constexpr float kOuter = 12.0f;
    constexpr float kRoot = 9.0f;
    constexpr float kTopHalf = 9.0f;
    constexpr float kBaseHalf = 14.5f;
    auto at = [&](float degrees, float radius) {
        const float radians = degrees * std::numbers::pi_v<float> / 180;
        return PointF{centre.X + radius * std::cos(radians), centre.Y + radius * std::sin(radians)};
    };
    std::vector<PointF> outline;
    for (int i = 0; i < kTeeth; ++i) {
        const float mid = static_cast<float>(i) * 360.0f / kTeeth + 22.5f;
        outline.push_back(at(mid - kBaseHalf, kRoot));
        outline.push_back(at(mid - kTopHalf, kOuter));
        outline.push_back(at(mid + kTopHalf, kOuter));
        outline.push_back(at(mid + kBaseHalf, kRoot));
        const float next = mid + 360.0f / kTeeth - kBaseHalf;
        for (float a = mid + kBaseHalf + 5; a < next; a += 5) outline.push_back(at(a, kRoot));
    }
    Gdiplus::GraphicsPath gear;
    gear.AddPolygon(outline.data(), static_cast<INT>(outline.size()));
    canvas.Stroke(gear, palette.ink, kLine32);
    Gdiplus::GraphicsPath hub;
    AddCircle(hub, centre, 4.0f);
    canvas.Stroke(hub, palette.accent, kLine32);
}

void DrawViewerCtrlAltDel(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath keys;
    for (float left : {2.0f, 11.5f}) AddRoundRect(keys, left, 9, 8.5f, 14, 2);
    canvas.Stroke(keys, palette.ink, kLine32);
    Gdiplus::GraphicsPath last;
    AddRoundRect(last, 21.5f, 9, 8.5f, 14, 2);
    canvas.Fill(last, palette.accent);
    canvas.Stroke(last, palette.accent, kLine32);
}

void AddDigit(Gdiplus::GraphicsPath& path, int digit) {
    // On the monitor's screen, 8 units high, centred on x = 16.
    switch (digit) {
        case 1:
            path.StartFigure();
            path.AddLine(PointF{13.5f, 11.5f}, PointF{16, 10});
            path.AddLine(PointF{16, 10}, PointF{16, 18});
            break;
        case 2:
            path.StartFigure();
            path.AddArc(13.25f, 10.0f, 5.5f, 5.5f, 190.0f, 200.0f);
            path.AddLine(PointF{18.3f, 14.0f}, PointF{13.25f, 18});
            path.AddLine(PointF{13.25f, 18}, PointF{18.75f, 18});
            break;
        default:
            path.StartFigure();
            path.AddArc(13.75f, 10.0f, 4.5f, 4.0f, 200.0f, 250.0f);
            path.StartFigure();
            path.AddArc(13.5f, 14.0f, 5.0f, 4.0f, 270.0f, 250.0f);
            break;
    }
}

void DrawViewerScreen(Canvas& canvas, const Palette& palette, int digit) {
    Gdiplus::GraphicsPath monitor;
    AddRoundRect(monitor, 3, 5, 26, 18, 2);
    AddSegment(monitor, {16, 23}, {16, 27});
    AddSegment(monitor, {10, 27}, {22, 27});
    canvas.Stroke(monitor, palette.ink, kLine32);
    Gdiplus::GraphicsPath number;
    AddDigit(number, digit);
    canvas.Stroke(number, palette.accent, 1.75f);
}

void DrawViewerSnapshot(Canvas& canvas, const Palette& palette) {
    Gdiplus::GraphicsPath body;
    body.StartFigure();
    body.AddArc(3.0f, 10.0f, 6.0f, 6.0f, 180, 90);
    body.AddLine(PointF{6, 10}, PointF{10, 10});
    body.AddLine(PointF{10, 10}, PointF{12, 6});
    body.AddLine(PointF{12, 6}, PointF{20, 6});
    body.AddLine(PointF{20, 6}, PointF{22, 10});
    body.AddArc(23.0f, 10.0f, 6.0f, 6.0f, 270, 90);
    body.AddArc(23.0f, 21.0f, 6.0f, 6.0f, 0, 90);
    body.AddArc(3.0f, 21.0f, 6.0f, 6.0f, 90, 90);
    body.CloseFigure();
    canvas.Stroke(body, palette.ink, kLine32);
    Gdiplus::GraphicsPath lens;
    AddCircle(lens, {16, 17.5f}, 4.75f);
    canvas.Stroke(lens, palette.accent, kLine32);
}

void DrawAppIcon(Canvas& canvas, const Palette&) {
    // Fixed colours: the icon is the program's, the same in every style. A
    // blue-grey monitor, lit from above, its blue screen showing the waves of
    // a server that answers.
    const COLORREF bezelTop = RGB(96, 115, 128);
    const COLORREF bezelBottom = RGB(45, 58, 66);
    const COLORREF screenTop = RGB(79, 195, 247);
    const COLORREF screenBottom = RGB(21, 101, 192);
    const COLORREF standTop = RGB(120, 144, 156);
    const COLORREF footColour = RGB(69, 90, 100);
    const COLORREF signal = RGB(255, 255, 255);

    // Every edge lies on a whole pixel and every line is whole pixels wide,
    // so the icon stays crisp at 16 and 24 pixels. Below 24 pixels a unit is
    // less than three quarters of a pixel: the monitor fills the width, the
    // stand is a plain post and only the inner pair of waves is left.
    const bool small = canvas.Scale() * 32 < 24;
    auto addBox = [&canvas](Gdiplus::GraphicsPath& path, float left, float top, float right, float bottom,
                            float radius) {
        const float l = canvas.SnapX(left);
        const float t = canvas.SnapY(top);
        AddRoundRect(path, l, t, canvas.SnapX(right) - l, canvas.SnapY(bottom) - t, radius);
    };

    Gdiplus::GraphicsPath stand;
    Gdiplus::GraphicsPath foot;
    Gdiplus::GraphicsPath bezel;
    Gdiplus::GraphicsPath screen;
    if (small) {
        addBox(stand, 14, 22, 18, 26, 0);
        addBox(foot, 8, 26, 24, 30, 1);
        addBox(bezel, 0, 2, 32, 24, 2.5f);
        addBox(screen, 2, 4, 30, 20, 1);
    } else {
        const PointF neck[] = {{canvas.SnapX(13.5f), canvas.SnapY(23)},
                               {canvas.SnapX(18.5f), canvas.SnapY(23)},
                               {canvas.SnapX(19.5f), canvas.SnapY(27)},
                               {canvas.SnapX(12.5f), canvas.SnapY(27)}};
        stand.AddPolygon(neck, 4);
        addBox(foot, 8.5f, 26.75f, 23.5f, 29.5f, 1.375f);
        addBox(bezel, 1, 3.5f, 31, 24, 3);
        addBox(screen, 3, 5.5f, 29, 21, 1.25f);
    }
    canvas.FillVertical(stand, standTop, footColour, 23, 27);
    canvas.Fill(foot, footColour);
    canvas.FillVertical(bezel, bezelTop, bezelBottom, 3, 24);
    canvas.FillVertical(screen, screenTop, screenBottom, 5, 21);

    // The waves' centre on a pixel corner (the icon is an even number of
    // pixels wide), the dot an even number of pixels across round it.
    const PointF centre{16, canvas.SnapY(small ? 12 : 13.25f)};
    const float dotRadius = canvas.SnapWidth(small ? 4 : 3.5f) / 2;
    Gdiplus::GraphicsPath dot;
    if (small) {
        AddRoundRect(dot, centre.X - dotRadius, centre.Y - dotRadius, 2 * dotRadius, 2 * dotRadius, dotRadius / 3);
    } else {
        AddCircle(dot, centre, dotRadius);
    }
    canvas.Fill(dot, signal);

    const float line = canvas.SnapWidth(small ? 2 : 1.6f);
    Gdiplus::GraphicsPath waves;
    for (float radius : small ? std::vector<float>{7} : std::vector<float>{4.75f, 8.5f}) {
        // The radius that puts the wave's outer edge, level with the centre,
        // on a pixel boundary.
        const float snapped = centre.X - (canvas.SnapX(centre.X - radius - line / 2) + line / 2);
        const float sweep = small ? 70.0f : 80.0f + radius / 2;
        AddArc(waves, centre, snapped, -sweep / 2, sweep);
        AddArc(waves, centre, snapped, 180 - sweep / 2, sweep);
    }
    canvas.Stroke(waves, signal, line);
}


// The table of pictures: what each is drawn on and how. A negated picture
// has no drawing of its own: it is its base picture, struck through.
using DrawFunction = void (*)(Canvas& canvas, const Palette& palette);

struct PictureRow {
    Artwork art;
    Grid grid;
    Artwork base;  // the picture a negated one strikes through; the picture itself otherwise
    DrawFunction draw;
};

constexpr Grid kSymbol{24, 24};
constexpr Grid kCardButton{52, 32};
constexpr Grid kHeader{64, 64};
constexpr Grid kToolbar{32, 32};

// Drawn on its own grid, with its own drawing.
constexpr PictureRow Drawn(Artwork art, Grid grid, DrawFunction draw) { return {art, grid, art, draw}; }
// Its base picture, dimmed and struck through.
constexpr PictureRow Struck(Artwork art, Artwork base) { return {art, kSymbol, base, nullptr}; }

// In the order of the enum, one row a picture.
constexpr PictureRow kPictures[] = {
    Drawn(Artwork::MenuButton, kSymbol, DrawMenuButton),
    Drawn(Artwork::PlusInCircle, kSymbol, DrawPlusInCircle),
    Drawn(Artwork::Stripes, kSymbol, DrawStripes),
    Drawn(Artwork::Online, kSymbol, DrawOnline),
    Struck(Artwork::Offline, Artwork::Online),
    Drawn(Artwork::Encrypted, kSymbol, DrawEncrypted),
    Struck(Artwork::Unencrypted, Artwork::Encrypted),
    Drawn(Artwork::InputAllowed, kSymbol, DrawInputAllowed),
    Struck(Artwork::ViewOnly, Artwork::InputAllowed),
    Drawn(Artwork::Remove, kCardButton, DrawRemove),
    Drawn(Artwork::Settings, kCardButton, DrawSettings),
    Drawn(Artwork::EditorHeader, kHeader, DrawEditorHeader),
    Drawn(Artwork::TabMenuMark, kToolbar, DrawTabMenuMark),
    Drawn(Artwork::ViewerFileTransfer, kToolbar, DrawViewerFileTransfer),
    Drawn(Artwork::ViewerClose, kToolbar, DrawViewerClose),
    Drawn(Artwork::ViewerChat, kToolbar, DrawViewerChat),
    Drawn(Artwork::ViewerSettings, kToolbar, DrawViewerSettings),
    Drawn(Artwork::ViewerCtrlAltDel, kToolbar, DrawViewerCtrlAltDel),
    Drawn(Artwork::ViewerScreen1, kToolbar, [](Canvas& c, const Palette& p) { DrawViewerScreen(c, p, 1); }),
    Drawn(Artwork::ViewerScreen2, kToolbar, [](Canvas& c, const Palette& p) { DrawViewerScreen(c, p, 2); }),
    Drawn(Artwork::ViewerScreen3, kToolbar, [](Canvas& c, const Palette& p) { DrawViewerScreen(c, p, 3); }),
    Drawn(Artwork::ViewerSnapshot, kToolbar, DrawViewerSnapshot),
    Drawn(Artwork::AppIcon, kToolbar, DrawAppIcon),
};

// Every picture has its row, at its place, and a struck one strikes a drawn one.
constexpr bool TableComplete() {
    if (std::size(kPictures) != static_cast<std::size_t>(Artwork::AppIcon) + 1) return false;
    for (std::size_t i = 0; i < std::size(kPictures); ++i) {
        const PictureRow& row = kPictures[i];
        if (row.art != static_cast<Artwork>(i)) return false;
        const PictureRow& base = kPictures[static_cast<std::size_t>(row.base)];
        if (!base.draw || base.base != base.art) return false;
    }
    return true;
}
static_assert(TableComplete(), "one row for each Artwork, in the enum's order");

// The picture's row; null for a value outside the enum.
const PictureRow* RowOf(Artwork art) {
    const auto index = static_cast<std::size_t>(art);
    return index < std::size(kPictures) ? &kPictures[index] : nullptr;
}

// The diagonal of a negated picture, on the 24-unit grid.
void StrikeThrough(Canvas& canvas, COLORREF strike) {
    Gdiplus::GraphicsPath line;
    AddSegment(line, {4, 4}, {20, 20});
    canvas.Erase(line, kStrikeLine + 2 * kStrikeGap);
    canvas.Stroke(line, strike, kStrikeLine);
}

Picture Paint(Artwork art, int boundsWidth, int boundsHeight, const ArtworkColors& colors) {
    // The grid, as large as fits, centred; its origin on a whole pixel so that
    // a picture looks the same wherever it is drawn.
    const PictureRow& row = *RowOf(art);
    const Grid grid = row.grid;
    const float scale =
        std::min(static_cast<float>(boundsWidth) / grid.width, static_cast<float>(boundsHeight) / grid.height);
    const PointF origin{std::round((static_cast<float>(boundsWidth) - grid.width * scale) / 2),
                        std::round((static_cast<float>(boundsHeight) - grid.height * scale) / 2)};
    RECT area{static_cast<LONG>(std::floor(origin.X)), static_cast<LONG>(std::floor(origin.Y)),
              static_cast<LONG>(std::ceil(origin.X + grid.width * scale)),
              static_cast<LONG>(std::ceil(origin.Y + grid.height * scale))};
    const RECT bounds{0, 0, boundsWidth, boundsHeight};
    if (!::IntersectRect(&area, &area, &bounds)) return {};

    Canvas canvas(area, origin, scale);
    if (!canvas.Ok()) return {};
    if (row.base == art) {
        row.draw(canvas, {colors.ink, colors.accent});
    } else {
        RowOf(row.base)->draw(canvas, {colors.ink, colors.ink});
        canvas.Fade(kNegatedOpacity);
        StrikeThrough(canvas, colors.strike);
    }
    return canvas.Finish();
}

void Draw(HDC dc, Artwork art, const RECT& bounds, const ArtworkColors& colors) {
    if (!dc || !RowOf(art)) return;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0) return;
    RECT visible;
    RECT shown;
    const int clip = ::GetClipBox(dc, &visible);
    if (clip == NULLREGION || (clip != ERROR && !::IntersectRect(&shown, &bounds, &visible))) return;

    static artwork::PictureCache cache(Paint);
    const std::shared_ptr<const Picture> picture = cache.Get(art, width, height, colors);
    LayOver(dc, *picture, bounds);
}

}  // namespace

void DrawArtwork(HDC dc, Artwork art, const RECT& bounds, const ArtworkColors& colors) {
    try {
        Draw(dc, art, bounds, colors);
    } catch (...) {
        // Out of memory, most likely: the picture is left out and painting goes on.
    }
}

std::vector<std::uint32_t> RenderArtwork(Artwork art, int width, int height, const ArtworkColors& colors) {
    try {
        if (!RowOf(art) || width <= 0 || height <= 0) return {};
        const Picture picture = Paint(art, width, height, colors);
        if (picture.pixels.empty()) return {};
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        const int areaWidth = picture.area.right - picture.area.left;
        for (int y = picture.area.top; y < picture.area.bottom; ++y) {
            const std::uint32_t* row =
                picture.pixels.data() + static_cast<std::size_t>(y - picture.area.top) * static_cast<std::size_t>(areaWidth);
            std::copy(row, row + areaWidth,
                      pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + picture.area.left);
        }
        return pixels;
    } catch (...) {
        return {};
    }
}

#pragma once

// What the pictures of ui/Artwork are drawn on: a canvas with the picture's
// grid mapped onto it, the path helpers the drawings are made of, and the
// finished picture laid over a DC.

#include "ui/GdiPlus.h"

#include <cstdint>
#include <vector>

namespace artwork {

using Gdiplus::PointF;

// Path building, in grid units. Each call starts a figure of its own.
void AddSegment(Gdiplus::GraphicsPath& path, PointF from, PointF to);
void AddCircle(Gdiplus::GraphicsPath& path, PointF centre, float radius);
// An arc around `centre`; angles in degrees, clockwise from the right.
void AddArc(Gdiplus::GraphicsPath& path, PointF centre, float radius, float start, float sweep);
void AddRoundRect(Gdiplus::GraphicsPath& path, float left, float top, float width, float height, float radius);

// A finished picture: premultiplied-ARGB device pixels covering `area`,
// which is given relative to the top left corner of the bounds.
struct Picture {
    RECT area;
    std::vector<std::uint32_t> pixels;
};

// Lays the picture over the DC, its area placed relative to `bounds`.
void LayOver(HDC dc, const Picture& picture, const RECT& bounds);

// The part of the bounds a picture is painted on, with the grid mapped onto
// it. Shapes are painted several times finer than the device (see
// kFineness in the .cpp) into a premultiplied-ARGB bitmap whose pixels the
// canvas owns, and each block of fine pixels is averaged into one device
// pixel when the picture is finished: anti-aliasing that does not depend on
// the GDI+ at hand (Wine's ignores SmoothingModeAntiAlias, and Windows'
// smooths the fine edges further).
class Canvas {
public:
    // `area` and `origin` are in device pixels from the top left corner of
    // the bounds; a grid unit is `scale` device pixels.
    Canvas(const RECT& area, PointF origin, float scale);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Ok() const { return bitmap_.GetLastStatus() == Gdiplus::Ok && graphics_.GetLastStatus() == Gdiplus::Ok; }

    void Stroke(const Gdiplus::GraphicsPath& path, COLORREF colour, float width);
    void Fill(const Gdiplus::GraphicsPath& path, COLORREF colour);
    // Fills with a vertical blend from `top` at y = `from` units to `bottom`
    // at y = `to` units.
    void FillVertical(const Gdiplus::GraphicsPath& path, COLORREF top, COLORREF bottom, float from, float to);

    // How many device pixels a grid unit covers.
    float Scale() const { return scale_; }

    // Grid units moved onto whole device pixels: a coordinate onto the
    // nearest pixel boundary, a line width to whole pixels (at least one).
    float SnapX(float x) const;
    float SnapY(float y) const;
    float SnapWidth(float width) const;

    // Clears what the path covers (filled, or with a `width` > 0 stroked with
    // round ends) back to transparent, with soft edges.
    void Erase(const Gdiplus::GraphicsPath& path, float width = 0);

    // Makes everything painted so far `opacity` (0..1) times as opaque.
    void Fade(float opacity);

    // A horizontal line at `y` units, `width` units wide, moved so that it
    // covers whole device pixel rows: its centre and width in units.
    struct Row {
        float y;
        float width;
    };
    Row SnapRow(float y, float width) const;

    // The picture: each block of fine pixels averaged into a device pixel.
    Picture Finish();

private:
    // Grid units to fine pixels, anti-aliased where GDI+ can.
    void Prepare(Gdiplus::Graphics& graphics) const;

    RECT area_;
    int width_;
    int height_;
    int fine_;
    float originX_;
    float originY_;
    float scale_;
    std::vector<std::uint32_t> pixels_;
    Gdiplus::Bitmap bitmap_;
    Gdiplus::Graphics graphics_;
};

}  // namespace artwork

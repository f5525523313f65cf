/*
 * Paints GDI+ paths into a buffer several times finer than the device, averages it down to device
 * pixels and blends the result over a DC. Paths, line widths and the results of the Snap functions
 * are in the picture's grid units; the transform set by Prepare turns them into fine pixels.
 * Stroke and the fills draw through GDI+, while Erase, Fade and Finish work on the same memory
 * directly and so flush GDI+ first. Order matters: Erase and Fade affect what has been drawn so
 * far, not what is drawn later.
 */
#include "ui/ArtworkCanvas.h"

#include <algorithm>
#include <cmath>

#include "ui/Handles.h"

namespace artwork {

namespace {

// How many times finer than the device the canvas paints (along x and along
// y). Enough for smooth edges at symbol sizes; large pictures get less, so a
// canvas never holds much more than kMaxFinePixels.
constexpr int kFineness = 8;
constexpr long long kMaxFinePixels = 4'000'000;

// Lowers the fineness until the fine buffer fits the limit, but not below 1. For 400 x 300, 8
// gives 7.68 million fine pixels, 7 gives 5.88, 6 gives 4.32 and 5 gives 3.0, so 5 is used.
int FinenessFor(int width, int height) {
    const long long pixels = static_cast<long long>(width) * height;
    int fine = kFineness;
    while (fine > 1 && pixels * fine * fine > kMaxFinePixels) --fine;
    return fine;
}

// A premultiplied pixel with all four channels times keep/255.
std::uint32_t Scaled(std::uint32_t pixel, std::uint32_t keep) {
    if (keep >= 255) return pixel;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        // Adding 127 rounds to nearest: channel 200 with keep 153 gives 30727 / 255 = 120. Alpha
        // is scaled the same way, so no colour channel ends up above its alpha, as premultiplied
        // pixels require.
        result |= ((channel * keep + 127) / 255) << shift;
    }
    return result;
}

Gdiplus::Color ToColor(COLORREF colour) {
    return Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Round caps reach half the line width past each end point, so paths must leave that room inside
// the grid.
void RoundEnds(Gdiplus::Pen& pen) {
    pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
}

}  // namespace

void AddSegment(Gdiplus::GraphicsPath& path, PointF from, PointF to) {
    // Without a new figure, GDI+ would join this line to the end of the previous open one.
    path.StartFigure();
    path.AddLine(from, to);
}

void AddCircle(Gdiplus::GraphicsPath& path, PointF centre, float radius) {
    path.AddEllipse(centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius);
}

// Angles are in degrees, clockwise from the right: start -42 with sweep 84 gives an arc centred on
// the right-hand side.
void AddArc(Gdiplus::GraphicsPath& path, PointF centre, float radius, float start, float sweep) {
    path.StartFigure();
    path.AddArc(centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius, start, sweep);
}

void AddRoundRect(Gdiplus::GraphicsPath& path, float left, float top, float width, float height, float radius) {
    const float d = 2 * radius;
    const float right = left + width;
    const float bottom = top + height;
    path.StartFigure();
    // Only the corners are added; GDI+ joins consecutive arcs of a figure with straight lines,
    // which become the sides.
    path.AddArc(left, top, d, d, 180, 90);
    path.AddArc(right - d, top, d, d, 270, 90);
    path.AddArc(right - d, bottom - d, d, d, 0, 90);
    path.AddArc(left, bottom - d, d, d, 90, 90);
    path.CloseFigure();
}

void LayOver(HDC dc, const Picture& picture, const RECT& bounds) {
    const int width = picture.area.right - picture.area.left;
    const int height = picture.area.bottom - picture.area.top;
    if (!dc || width <= 0 || height <= 0) return;
    // GDI's blend of premultiplied pixels makes the sum a GDI+ graphics would
    // (source plus what shows through), without the graphics object per
    // picture: a dashboard lays dozens over every paint.
    std::uint32_t* bits = nullptr;
    const UniqueBitmap bitmap = CreatePixelBitmap(width, height, &bits);
    const UniqueDc source(::CreateCompatibleDC(dc));
    if (!bitmap || !bits || !source) return;
    // The buffer holds exactly width x height pixels, so the picture must have that many.
    std::copy(picture.pixels.begin(), picture.pixels.end(), bits);
    const SelectInDc selected(source.Get(), bitmap.Get());
    // The constant alpha of 255 leaves the blending to each pixel's own alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, bounds.left + picture.area.left, bounds.top + picture.area.top, width, height, source.Get(), 0,
                    0, width, height, blend);
}

// The bitmap uses the memory of pixels_ without copying it, so that vector must not be resized
// while the canvas lives. Several initialisers read earlier members, so the declaration order in
// the class matters.
Canvas::Canvas(const RECT& area, PointF origin, float scale)
    : area_(area),
      width_(area.right - area.left),
      height_(area.bottom - area.top),
      fine_(FinenessFor(width_, height_)),
      originX_(origin.X - static_cast<float>(area.left)),
      originY_(origin.Y - static_cast<float>(area.top)),
      scale_(scale),
      pixels_(static_cast<std::size_t>(width_ * fine_) * static_cast<std::size_t>(height_ * fine_), 0),
      bitmap_(width_ * fine_, height_ * fine_, width_ * fine_ * 4, PixelFormat32bppPARGB,
              reinterpret_cast<BYTE*>(pixels_.data())),
      graphics_(&bitmap_) {
    Prepare(graphics_);
}

void Canvas::Stroke(const Gdiplus::GraphicsPath& path, COLORREF colour, float width) {
    Gdiplus::Pen pen(ToColor(colour), width);
    RoundEnds(pen);
    graphics_.DrawPath(&pen, &path);
}

void Canvas::Fill(const Gdiplus::GraphicsPath& path, COLORREF colour) {
    Gdiplus::SolidBrush brush(ToColor(colour));
    graphics_.FillPath(&brush, &path);
}

void Canvas::FillVertical(const Gdiplus::GraphicsPath& path, COLORREF top, COLORREF bottom, float from, float to) {
    Gdiplus::LinearGradientBrush brush(PointF{0, from}, PointF{0, to}, ToColor(top), ToColor(bottom));
    brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // beyond the ends, the end colours
    graphics_.FillPath(&brush, &path);
}

float Canvas::SnapX(float x) const { return (std::round(originX_ + x * scale_) - originX_) / scale_; }
float Canvas::SnapY(float y) const { return (std::round(originY_ + y * scale_) - originY_) / scale_; }
float Canvas::SnapWidth(float width) const { return std::max(1.0f, std::round(width * scale_)) / scale_; }

// A positive width erases the stroked outline, otherwise the path's inside. The shape is painted
// into a separate mask whose alpha says how much to remove.
void Canvas::Erase(const Gdiplus::GraphicsPath& path, float width) {
    std::vector<std::uint32_t> mask(pixels_.size(), 0);
    {
        const int fineWidth = width_ * fine_;
        Gdiplus::Bitmap maskBitmap(fineWidth, height_ * fine_, fineWidth * 4, PixelFormat32bppPARGB,
                                   reinterpret_cast<BYTE*>(mask.data()));
        Gdiplus::Graphics maskGraphics(&maskBitmap);
        if (maskBitmap.GetLastStatus() != Gdiplus::Ok || maskGraphics.GetLastStatus() != Gdiplus::Ok) return;
        Prepare(maskGraphics);
        const Gdiplus::Color opaque(255, 255, 255, 255);
        if (width > 0) {
            Gdiplus::Pen pen(opaque, width);
            RoundEnds(pen);
            maskGraphics.DrawPath(&pen, &path);
        } else {
            Gdiplus::SolidBrush brush(opaque);
            maskGraphics.FillPath(&brush, &path);
        }
        maskGraphics.Flush(Gdiplus::FlushIntentionSync);
    }
    graphics_.Flush(Gdiplus::FlushIntentionSync);
    // Mask alpha 255 clears a pixel; 128 keeps 127/255 of it, which gives the cut its soft edge.
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = Scaled(pixels_[i], 255 - (mask[i] >> 24));
}

void Canvas::Fade(float opacity) {
    graphics_.Flush(Gdiplus::FlushIntentionSync);
    const auto keep = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
    for (std::uint32_t& pixel : pixels_) pixel = Scaled(pixel, keep);
}

Canvas::Row Canvas::SnapRow(float y, float width) const {
    const float pixels = std::max(1.0f, std::round(width * scale_));
    const float device = originY_ + y * scale_;
    const bool odd = static_cast<int>(pixels) % 2 == 1;
    // An odd width needs its centre in the middle of a pixel row, an even one on a boundary
    // between rows. At scale 2/3, a 1.5-unit line at y = 7 is 1 pixel wide and its centre moves
    // from 4.67 to 4.5, filling row 4.
    const float centre = odd ? std::floor(device) + 0.5f : std::round(device);
    return {(centre - originY_) / scale_, pixels / scale_};
}

Picture Canvas::Finish() {
    graphics_.Flush(Gdiplus::FlushIntentionSync);
    Picture picture{area_,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))};
    const std::size_t fineWidth = static_cast<std::size_t>(width_ * fine_);
    const std::uint32_t samples = static_cast<std::uint32_t>(fine_ * fine_);
    std::uint32_t* device = picture.pixels.data();
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            std::uint32_t sums[4] = {0, 0, 0, 0};
            for (int fy = 0; fy < fine_; ++fy) {
                const std::uint32_t* fine = &pixels_[static_cast<std::size_t>(y * fine_ + fy) * fineWidth +
                                                     static_cast<std::size_t>(x * fine_)];
                for (int fx = 0; fx < fine_; ++fx) {
                    for (int c = 0; c < 4; ++c) sums[c] += (fine[fx] >> (8 * c)) & 0xFF;
                }
            }
            std::uint32_t pixel = 0;
            // Averages each channel, rounded to nearest: 16 opaque samples out of 64 give alpha
            // (4080 + 32) / 64 = 64. Because the samples are premultiplied, transparent ones add
            // no colour of their own.
            for (int c = 0; c < 4; ++c) pixel |= ((sums[c] + samples / 2) / samples) << (8 * c);
            *device++ = pixel;
        }
    }
    return picture;
}

void Canvas::Prepare(Gdiplus::Graphics& graphics) const {
    const float fine = static_cast<float>(fine_);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Puts whole coordinates on pixel edges instead of pixel centres, which the snapping relies
    // on.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    // GDI+ prepends each transform by default, so points are scaled first and then moved; swapping
    // the calls would scale the origin as well. Erase's mask uses the same setup, which keeps it
    // aligned with the picture.
    graphics.TranslateTransform(originX_ * fine, originY_ * fine);
    graphics.ScaleTransform(scale_ * fine, scale_ * fine);
}

}  // namespace artwork

/*
 * Turns a window's mouse messages into scroll requests and paints the bar they act on. Hit tests
 * and painting both use Geometry(), worked out afresh from what Place last stored. The bar does
 * not change offset_ itself: a press or drag calls onScroll, and the thumb moves once the owner
 * calls Place with the new offset.
 */
#include "ui/DrawnScrollBar.h"

#include <windowsx.h>

#include "ui/GdiPaint.h"
#include "ui/Handles.h"

namespace {

constexpr int kWidth = 12;  // at 96 DPI
constexpr int kMinThumb = 24;

}  // namespace

void DrawnScrollBar::Place(const Rect& view, int contentHeight, int offset) {
    view_ = view;
    contentHeight_ = contentHeight;
    offset_ = offset;
}

void DrawnScrollBar::SetShown(bool shown) {
    shown_ = shown;
    // With shown_ already false, the Invalidate inside EndDrag does nothing; repainting the freed
    // area is left to the owner.
    if (shown_) return;
    hot_ = false;
    EndDrag();
}

int DrawnScrollBar::Width() const { return shown_ ? ScaleForDpi(kWidth, dpi_) : 0; }

ScrollBarGeometry DrawnScrollBar::Geometry() const {
    return LayOutScrollBar(view_, ScaleForDpi(kWidth, dpi_), contentHeight_, offset_, ScaleForDpi(kMinThumb, dpi_));
}

bool DrawnScrollBar::HandleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    result = 0;
    const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_MOUSEMOVE:
            if (dragging_) {
                Drag(point);
                return true;
            }
            SetHot(shown_ && Geometry().thumb.Contains(point));
            return false;  // the owner's hover goes on
        case WM_MOUSELEAVE:
            SetHot(false);
            return false;
        case WM_LBUTTONDOWN:
            return Press(point);
        case WM_LBUTTONUP:
            if (!dragging_) return false;
            EndDrag();
            return true;
        case WM_CAPTURECHANGED:
            // lParam is the window gaining the capture. If that is another window, the capture is
            // already lost, so the drag ends here without releasing it.
            if (!dragging_ || reinterpret_cast<HWND>(lParam) == window_) return false;
            dragging_ = false;
            Invalidate();
            return true;
        default:
            return false;
    }
}

// A press on the bar: the thumb is taken for dragging, the track pages
// toward the press.
bool DrawnScrollBar::Press(Point point) {
    if (!shown_) return false;
    const ScrollBarGeometry bar = Geometry();
    if (!bar.track.Contains(point)) return false;
    if (bar.thumb.Contains(point)) {
        dragging_ = true;
        // Keeps the thumb from jumping to the pointer. Pressed at y = 58 on a thumb whose top is
        // 50, the grip is 8, so a pointer at 70 asks for a thumb top of 62.
        grip_ = point.y - bar.thumb.top;
        ::SetCapture(window_);
        Invalidate();
    } else if (onScroll) {
        // Pages by one view height: from offset 300 in a view 200 high, a direction of 1 asks for
        // 500.
        onScroll(offset_ + PageDirectionAt(bar, point) * view_.Height());
    }
    return true;
}

void DrawnScrollBar::Drag(Point point) {
    if (onScroll) onScroll(OffsetForThumbTop(Geometry(), point.y - grip_, contentHeight_, view_.Height()));
}

void DrawnScrollBar::EndDrag() {
    if (!dragging_) return;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and that
    // handler must find no drag to end.
    dragging_ = false;
    if (::GetCapture() == window_) ::ReleaseCapture();
    Invalidate();
}

void DrawnScrollBar::SetHot(bool hot) {
    if (hot == hot_) return;
    hot_ = hot;
    Invalidate();
}

void DrawnScrollBar::Paint(HDC dc, const Palette& palette) const {
    if (!shown_) return;
    const ScrollBarGeometry bar = Geometry();
    FillSolid(dc, bar.track, Mix(palette.surface, palette.mutedText, 40));
    // The thumb stands out from the surface as a control part must (3:1);
    // the accent while it is held or the pointer is on it.
    const Color thumb = (dragging_ || hot_) ? palette.accent
                                            : WithContrast(Mix(palette.surface, palette.mutedText, 160), palette.surface, 3.0);
    const int inset = ScaleForDpi(2, dpi_);
    FillRounded(dc, bar.thumb.Inset(inset, inset), ScaleForDpi(4, dpi_), thumb, thumb);
}

void DrawnScrollBar::Invalidate() const {
    if (!shown_) return;
    const Rect track = Geometry().track;
    const RECT area{track.left, track.top, track.right, track.bottom};
    ::InvalidateRect(window_, &area, FALSE);
}

void DrawnScrollBar::Redraw(const Palette& palette) const {
    if (!shown_) return;
    const Rect track = Geometry().track;
    const RECT area{track.left, track.top, track.right, track.bottom};
    WindowDc dc(window_);
    BufferedPaint buffer(dc.Get(), area);
    Paint(buffer.Dc(), palette);
}

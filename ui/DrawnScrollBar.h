#pragma once

#include <windows.h>

#include <functional>

#include "ui/Geometry.h"
#include "ui/Palette.h"
#include "ui/ScrollBarLayout.h"

// A vertical scroll bar drawn by its window at the right edge of a view, in
// the style's colours: it takes the mouse messages that are its own (the
// thumb hot under the pointer, dragged, the track paging) and asks its owner
// to scroll. The owner decides when it shows and paints it with the rest.
class DrawnScrollBar {
public:
    DrawnScrollBar() = default;
    DrawnScrollBar(const DrawnScrollBar&) = delete;
    DrawnScrollBar& operator=(const DrawnScrollBar&) = delete;

    std::function<void(int offset)> onScroll;  // the offset the user asks for, unclamped

    void Attach(HWND window) { window_ = window; }
    void SetDpi(unsigned dpi) { dpi_ = dpi; }
    // The view it scrolls (client coordinates; the bar stands inside it at
    // the right), the content's height and the offset shown.
    void Place(const Rect& view, int contentHeight, int offset);
    // Hidden, it lets go of the thumb (it may be gone under the pointer or
    // mid-drag).
    void SetShown(bool shown);
    bool Shown() const { return shown_; }
    int Width() const;  // device pixels it takes from the view's right edge; none while hidden
    ScrollBarGeometry Geometry() const;

    // Call first in the window procedure: true when the message was the
    // bar's, with `result` to return.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void Paint(HDC dc, const Palette& palette) const;
    void Invalidate() const;
    void Redraw(const Palette& palette) const;  // at once, outside WM_PAINT

private:
    bool Press(Point point);
    void Drag(Point point);
    void EndDrag();
    void SetHot(bool hot);

    HWND window_ = nullptr;
    unsigned dpi_ = 96;
    Rect view_;
    int contentHeight_ = 0;
    int offset_ = 0;
    bool shown_ = false;
    bool hot_ = false;
    bool dragging_ = false;
    int grip_ = 0;  // where on the thumb the drag took it, from its top
};

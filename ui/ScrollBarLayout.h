#pragma once

// A scroll bar drawn by the program itself, so that it takes the style's
// colours (a window's own scroll bar keeps the system's light look): where
// its track and thumb are, and which offset a dragged thumb or a click on
// the track means. Portable, in device pixels.

#include "ui/Geometry.h"

struct ScrollBarGeometry {
    Rect track;  // the strip at the view's right edge
    Rect thumb;  // inside the track: as tall as the view is of the content
};

// The bar for a view showing `viewHeight` of `contentHeight` from `offset`,
// `barWidth` wide at the right of `view`; the thumb is never shorter than
// `minThumb` (nor than the track). Only meaningful when the content is
// taller than the view.
ScrollBarGeometry LayOutScrollBar(const Rect& view, int barWidth, int contentHeight, int offset, int minThumb);

// The offset that puts the thumb's top at `thumbTop`, clamped to the
// content.
int OffsetForThumbTop(const ScrollBarGeometry& bar, int thumbTop, int contentHeight, int viewHeight);

// A click on the track outside the thumb pages toward it: -1 above the
// thumb, +1 below it, 0 on the thumb or outside the track.
int PageDirectionAt(const ScrollBarGeometry& bar, Point point);

/*
 * Converts between a scroll offset and a thumb position. Both directions map the thumb's free
 * travel onto the range of offsets, so a thumb held at its minimum height still reaches both ends.
 */
#include "ui/ScrollBarLayout.h"

#include <algorithm>

ScrollBarGeometry LayOutScrollBar(const Rect& view, int barWidth, int contentHeight, int offset, int minThumb) {
    ScrollBarGeometry bar;
    bar.track = Rect{view.right - barWidth, view.top, view.right, view.bottom};
    const int track = bar.track.Height();
    const int viewHeight = view.Height();
    // Nothing to scroll: the thumb fills the track, which leaves no travel, and the divisions
    // below are never reached with zero.
    if (track <= 0 || contentHeight <= viewHeight || viewHeight <= 0) {
        bar.thumb = bar.track;
        return bar;
    }
    // Widened so the product cannot overflow. A 200 pixel view of 1000 gets a thumb of 40 and
    // travel of 160 if minThumb allows; offset 400 of 800 then puts it 80 down.
    const auto proportional = static_cast<int>(static_cast<long long>(track) * viewHeight / contentHeight);
    const int thumb = std::min(track, std::max(proportional, minThumb));
    const int maxOffset = contentHeight - viewHeight;
    const int travel = track - thumb;
    const int clamped = std::clamp(offset, 0, maxOffset);
    const auto top = static_cast<int>(static_cast<long long>(travel) * clamped / maxOffset);
    bar.thumb = Rect{bar.track.left, bar.track.top + top, bar.track.right, bar.track.top + top + thumb};
    return bar;
}

int OffsetForThumbTop(const ScrollBarGeometry& bar, int thumbTop, int contentHeight, int viewHeight) {
    const int maxOffset = std::max(0, contentHeight - viewHeight);
    const int travel = bar.track.Height() - bar.thumb.Height();
    if (travel <= 0 || maxOffset == 0) return 0;
    const int moved = std::clamp(thumbTop - bar.track.top, 0, travel);
    // Rounded to the nearest offset, so that dragging back to the start
    // reaches 0 and to the end reaches the last offset exactly.
    return static_cast<int>((static_cast<long long>(moved) * maxOffset + travel / 2) / travel);
}

int PageDirectionAt(const ScrollBarGeometry& bar, Point point) {
    if (!bar.track.Contains(point) || bar.thumb.Contains(point)) return 0;
    return point.y < bar.thumb.top ? -1 : 1;
}

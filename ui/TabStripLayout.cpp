/*
 * Pure integer geometry for a row of tabs, with no window or state behind it. ArrangeTabStrip
 * turns tab widths into rectangles and a clamped scroll position; the other functions size a tab,
 * place the caption and mark inside its rectangle, or find the mark zone under a point.
 * Scrolled-out tabs keep an empty entry, so indices in the result match those of the widths.
 */
#include "ui/TabStripLayout.h"

#include <algorithm>

Rect MarkZone(const Rect& tab, int markSize) {
    return {std::max(tab.left, tab.right - markSize), tab.top, tab.right, tab.bottom};
}

int TabMarkHit(const std::vector<Rect>& visibleTabRects, Point p, int markSize) {
    for (std::size_t i = 0; i < visibleTabRects.size(); ++i) {
        if (MarkZone(visibleTabRects[i], markSize).Contains(p)) return static_cast<int>(i);
    }
    return -1;
}

Point CaptionOrigin(const Rect& tab, int captionWidth, int captionTop) {
    return {tab.left + (tab.right - tab.left - captionWidth) / 2, tab.top + captionTop};
}

Point MarkOrigin(const Rect& tab, int markSize) {
    return {tab.right - markSize, tab.top + (tab.bottom - tab.top - markSize) / 2};
}

int TabWidthFor(int captionWidth, int markSize, int padding) {
    // Caption 80, mark 32 and padding 4 give 152: the centred caption spans 36 to 116 and the mark
    // starts at 120.
    return std::max(captionWidth, 0) + 2 * (std::max(markSize, 0) + std::max(padding, 0));
}

TabStripArrangement ArrangeTabStrip(const std::vector<int>& tabWidths, int tabHeight, int stripWidth,
                                    int scrollerWidth, int firstShown) {
    TabStripArrangement strip;
    const int count = static_cast<int>(tabWidths.size());
    long long total = 0;
    for (const int w : tabWidths) total += std::max(w, 0);
    strip.scrolls = count > 0 && total > stripWidth;
    if (strip.scrolls) {
        // Walk back from the last tab while the tail still fits left of the buttons.
        const long long room = static_cast<long long>(stripWidth) - std::max(scrollerWidth, 0);
        long long tail = 0;
        int first = count;
        // Widths 100, 100, 100 in a strip of 250 with a scroller of 40 leave room 210: two tabs
        // make 200, a third would make 300, so first stops at 1.
        while (first > 0 && tail + std::max(tabWidths[static_cast<std::size_t>(first - 1)], 0) <= room) {
            tail += std::max(tabWidths[static_cast<std::size_t>(first - 1)], 0);
            --first;
        }
        // Even a single last tab wider than the room is shown from its start.
        strip.lastFirstShown = std::min(first, count - 1);
        // Scrolling implies count > 0, so the upper bound is at least 0, as std::clamp requires.
        strip.firstShown = std::clamp(firstShown, 0, strip.lastFirstShown);
    }
    strip.tabs.reserve(tabWidths.size());
    int x = 0;
    for (int i = 0; i < count; ++i) {
        if (i < strip.firstShown) {
            strip.tabs.push_back(Rect{});
            continue;
        }
        const int w = std::max(tabWidths[static_cast<std::size_t>(i)], 0);
        strip.tabs.push_back(Rect::FromSize(x, 0, w, tabHeight));
        x += w;
    }
    return strip;
}

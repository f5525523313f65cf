#pragma once

// Geometry of the session tabs: how wide a tab is, where its caption and
// menu mark are drawn, which tab a press on a mark zone means, and which tabs
// a scrolled strip shows. All sizes are device pixels: the caller scales the
// 96-DPI sizes (mark 32, caption offset 12) by the window's DPI first.
// Portable, table-tested.

#include <vector>

#include "ui/Geometry.h"

// The mark zone of a tab: its right-most markSize pixels over its full
// height. On a tab narrower than markSize the zone is the whole tab; it
// never reaches into the neighbour to the left.
Rect MarkZone(const Rect& tab, int markSize);

// The visible position of the first tab whose mark zone holds p
// (left <= x < right, top <= y < bottom), or -1 when p is in none.
// visibleTabRects are the tabs that are not hidden, in strip order. Every
// tab has a zone, the dashboard's too, although it shows no mark.
int TabMarkHit(const std::vector<Rect>& visibleTabRects, Point p, int markSize);

// Where a tab's caption is drawn: centred horizontally on the tab (captionWidth
// is the measured width of the whole caption, trailing blanks included;
// halves round toward zero, so a caption wider than its tab starts left of
// it) and captionTop below the tab's top.
Point CaptionOrigin(const Rect& tab, int captionWidth, int captionTop);

// Where the menu mark (markSize square) is drawn: against the tab's right
// edge, centred vertically (the half rounds toward zero).
Point MarkOrigin(const Rect& tab, int markSize);

// The width a tab needs so that its centred caption keeps `padding` pixels
// clear of the mark and of the tab's left edge: caption + 2 * (mark +
// padding), the mark's room taken on both sides because the caption stays
// centred. A tab without mark passes markSize 0. Negative inputs count as 0.
int TabWidthFor(int captionWidth, int markSize, int padding);

// A strip of tabs side by side from x = 0 that scrolls by whole tabs, as the
// standard tab control does when its tabs do not fit: the tabs before
// firstShown are scrolled out to the left and get an empty rectangle at
// x = 0 (no hit, no drawing), and while scrolling is needed the scroll
// buttons take scrollerWidth pixels at the strip's right end.
struct TabStripArrangement {
    std::vector<Rect> tabs;  // one per visible tab, in strip order
    bool scrolls = false;    // the tabs do not all fit: show the scroll buttons
    int firstShown = 0;      // the first tab shown, clamped to [0, lastFirstShown]
    int lastFirstShown = 0;  // scrolling further would leave room unused at the right
};

// firstShown is clamped: lastFirstShown is the smallest first tab from which
// every later tab fits left of the scroll buttons (0 when nothing scrolls).
TabStripArrangement ArrangeTabStrip(const std::vector<int>& tabWidths, int tabHeight, int stripWidth,
                                    int scrollerWidth, int firstShown);

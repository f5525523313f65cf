#pragma once

#include <windows.h>

#include <string_view>

#include "dashboard/CardLayout.h"
#include "ui/FontCache.h"
#include "ui/Geometry.h"
#include "ui/Palette.h"

// Painting the dashboard's items: the session cards and the "Create new
// session" tile, at a rectangle in device pixels. Each call draws from what
// it is given; none keeps anything.

inline constexpr int kCardCornerRadius = 8;  // at 96 DPI; the bands under the heading share it

// What a card shows, as its painter reads it.
struct CardLook {
    const CardState& state;
    std::u16string_view name;
    std::u16string_view host;  // the host line
};

// `hover` is the part under the mouse (None when it is elsewhere).
void PaintCard(HDC dc, unsigned dpi, const Palette& palette, FontCache& fonts, const CardLook& card, const Rect& r,
               CardPart hover);
void PaintNewSessionTile(HDC dc, unsigned dpi, const Palette& palette, FontCache& fonts, const Rect& r, bool hover);
// The item the keyboard is on: a ring in the accent colour, inside the
// item's frame so that it never overlaps a neighbour.
void PaintFocusRing(HDC dc, unsigned dpi, const Palette& palette, const Rect& item);

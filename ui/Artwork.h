#pragma once

// The program's pictures (title-bar button, card symbols, side-panel
// decoration, editor header, the program's own icon), drawn in code with
// GDI+ paths so that they stay sharp at every DPI. No picture comes from a
// file; the icon resource is made from AppIcon when the program is built.

#include <windows.h>

#include <cstdint>
#include <vector>

enum class Artwork {
    MenuButton,    // three horizontal lines ("hamburger"), title-bar menu button
    PlusInCircle,  // a plus sign in a circle: the "Create new session" tile
    Stripes,       // decorative: three parallel diagonal stripes (drawn white on the side panel)
    Online,        // radio waves: the session's server answered
    Offline,       // the same radio waves struck through
    Encrypted,     // a padlock in a circle
    Unencrypted,   // the padlock struck through
    InputAllowed,  // a keyboard
    ViewOnly,      // the keyboard struck through
    Remove,        // an x in a circle that removes the card, laid out for a 52x32 button
    Settings,      // a gear, laid out for a 52x32 button
    EditorHeader,  // 64x64 header picture of the session editor: a monitor with a plus badge
    TabMenuMark,   // a vertical row of three dots, laid out for a 32x32 button
    // The viewer toolbar's buttons, each on a 32x32 grid.
    ViewerFileTransfer,  // two arrows going opposite ways
    ViewerClose,         // a power symbol: end the session
    ViewerChat,          // a speech bubble with three dots
    ViewerSettings,      // a gear
    ViewerCtrlAltDel,    // three keys, the last one lit
    ViewerScreen1,       // a monitor showing the digit 1
    ViewerScreen2,       // ... 2
    ViewerScreen3,       // ... 3
    ViewerSnapshot,      // a camera
    // The program's icon on a 32x32 grid: a monitor whose screen shows the
    // Online waves. In its own colours, whatever colours are given; below 24
    // pixels a simpler drawing with fewer, bolder lines.
    AppIcon,
};

struct ArtworkColors {
    COLORREF ink;     // main strokes
    COLORREF accent;  // fills and highlights: the waves of Online, the plus, the padlock's body
    COLORREF strike;  // the strike-through line of the negated pictures (Offline, Unencrypted, ViewOnly)
};

// Draws the picture anti-aliased into `bounds` (device pixels, any size: the
// program scales sizes given at 96 DPI by the window's DPI), centred, keeping
// its own proportions, over whatever is already in the DC (transparent
// background). Nothing is drawn outside `bounds`.
//
// A negated picture (Offline, Unencrypted, ViewOnly) is its base picture,
// dimmed and all in `ink` (the state it stands for is off, so nothing is
// highlighted), cut by a diagonal line in `strike` from top left to bottom
// right with a narrow gap on either side of the line.
//
// A picture painted once is kept (by picture, size and colours), so painting
// it again costs little more than copying it.
//
// GDI+ must be running (see GdiPlusSession). Never throws: a picture that
// cannot be drawn is left out.
void DrawArtwork(HDC dc, Artwork art, const RECT& bounds, const ArtworkColors& colors);

// The picture alone, as DrawArtwork lays it over a transparent background:
// width x height premultiplied-ARGB pixels (0xAARRGGBB), rows top first, for
// writing into a file. Empty when the picture cannot be drawn. GDI+ must be
// running.
std::vector<std::uint32_t> RenderArtwork(Artwork art, int width, int height, const ArtworkColors& colors);

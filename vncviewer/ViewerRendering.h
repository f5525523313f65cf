#pragma once

// What the viewer window shows: the picture (1:1 from the DIB section, or
// scaled), black around it, the notice in a box in the middle and the
// passing status line at the bottom. Under Wine the client area is painted
// on the shared frame (vncviewer/WineFrame.h) and copied from there.

#include <windows.h>

#include <functional>
#include <string>

#include "vncviewer/ConnectionNotice.h"
#include "vncviewer/Framebuffer.h"
#include "vncviewer/ViewGeometry.h"
#include "vncviewer/WineFrame.h"

namespace viewer {

// Draws the picture where the layout puts it; false when there is nothing
// to draw: no picture, or a layout of a size the picture no longer has.
bool DrawPicture(HDC dc, const DibFramebuffer* framebuffer, const ViewLayout& layout);

// Black around the picture's target, or the whole client area when no
// picture was drawn.
void FillBackground(HDC dc, const RECT& client, const rfb::Rect& target, bool pictureDrawn);

// The notice and the status line over the picture, in white on dark boxes;
// `margin` is 12 pixels at the window's DPI. Returns where the notice's
// button went (empty when it has none), for clicks.
RECT DrawTexts(HDC dc, const RECT& client, int margin, const Notice& notice, const std::wstring& statusLine);

// WM_PAINT: `render` draws the client area on the DC it is given, straight
// on the window's or, with a Wine frame, on the frame, which is then copied
// to the window and published to the host.
void PaintWindow(HWND window, WineFrame* wineFrame, const std::function<void(HDC, const RECT& client)>& render);

}  // namespace viewer

#pragma once

// What the viewer's own small dialogs (settings, password) share: controls
// laid out at 96 DPI, scaled to the window's DPI, in the system's message
// font.

#include <windows.h>

#include "common/WinHandles.h"

namespace viewer {

int Scaled(HWND window, int value);

// The system's message font at the window's DPI.
UniqueFont MessageFontFor(HWND window);

// A child control of `parent` at 96-DPI coordinates, in `font`.
HWND AddDialogControl(HWND parent, HFONT font, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                      int y, int width, int height, int id, DWORD exStyle = 0);

}  // namespace viewer

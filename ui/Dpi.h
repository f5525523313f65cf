#pragma once

#include <windows.h>

#include "ui/Geometry.h"

// The DPI a window is shown at (96 at 100 %).
unsigned DpiOf(HWND window);

inline int Scaled(int pixelsAt96, unsigned dpi) { return ScaleForDpi(pixelsAt96, dpi); }
inline Rect Scaled(const Rect& r, unsigned dpi) {
    return Rect{ScaleForDpi(r.left, dpi), ScaleForDpi(r.top, dpi), ScaleForDpi(r.right, dpi), ScaleForDpi(r.bottom, dpi)};
}

/*
 * Finds a window's DPI, falling back to the screen's and then to 96.
 */
#include "ui/Dpi.h"

unsigned DpiOf(HWND window) {
    const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
    if (dpi) return dpi;
    HDC screen = ::GetDC(nullptr);
    const int fromScreen = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return fromScreen > 0 ? static_cast<unsigned>(fromScreen) : 96u;
}

/*
 * Lets dialogs give positions and sizes in 96-DPI units, which are converted with the DPI of the
 * window at the moment of the call.
 */
#include "vncviewer/DialogControls.h"

namespace viewer {

// At 144 DPI a value of 10 becomes 15; MulDiv rounds to the nearest and its product cannot
// overflow.
int Scaled(HWND window, int value) { return MulDiv(value, static_cast<int>(::GetDpiForWindow(window)), 96); }

UniqueFont MessageFontFor(HWND window) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, ::GetDpiForWindow(window));
    return UniqueFont(::CreateFontIndirectW(&metrics.lfMessageFont));
}

// The control uses the font without owning it, so the caller keeps it alive as long as the
// control.
HWND AddDialogControl(HWND parent, HFONT font, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                      int y, int width, int height, int id, DWORD exStyle) {
    HWND control = ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, Scaled(parent, x),
                                     Scaled(parent, y), Scaled(parent, width), Scaled(parent, height), parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                     nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
}

}  // namespace viewer

/*
 * Marks, places, shows and hides this program's windows: marking for repaint walks the window tree
 * and stops at another process's window, while showing and hiding go through the placing call.
 */
#include "ui/WindowBase.h"

bool IsOwnWindow(HWND window) {
    DWORD process = 0;
    // A null or already destroyed handle gives false.
    return window && ::GetWindowThreadProcessId(window, &process) != 0 && process == ::GetCurrentProcessId();
}

void InvalidateOwnWindows(HWND root, bool frames) {
    // Ends this branch of the recursion, so even our own windows below a foreign one are skipped.
    if (!root || !IsOwnWindow(root)) return;
    ::RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | (frames ? RDW_FRAME : 0));
    for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        InvalidateOwnWindows(child, frames);
    }
}

void PlaceOwnWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    ::SetWindowPos(window, insertAfter, x, y, width, height, flags | SWP_DEFERERASE | SWP_NOACTIVATE);
}

void ShowOwnWindow(HWND window, bool show) {
    if (!window) return;
    if (!show) {
        const HWND focus = ::GetFocus();
        // IsChild is false for the window itself, hence the separate comparison.
        if (focus && (focus == window || ::IsChild(window, focus))) {
            // A top-level window's parent is the desktop; the focus is then cleared instead.
            const HWND parent = ::GetAncestor(window, GA_PARENT);
            ::SetFocus(parent != ::GetDesktopWindow() ? parent : nullptr);
        }
    }
    PlaceOwnWindow(window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

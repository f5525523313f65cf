#pragma once

#include <windows.h>

#include "ui/Handles.h"

// The base of every window the program creates. The window procedure is one
// thunk: it stores the object at WM_NCCREATE, forwards every message to
// OnMessage, forgets the object at WM_NCDESTROY, and lets no exception
// escape (the application's exception display shows it instead).
class WindowBase {
public:
    WindowBase() = default;
    virtual ~WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    HWND Hwnd() const { return window_.Get(); }

    // The object behind one of the program's own windows; null for any
    // other window (a native control, another process's window).
    static WindowBase* FromHwnd(HWND window);

protected:
    struct CreateParams {
        const wchar_t* className = nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        DWORD exStyle = 0;
        HWND parent = nullptr;
        const wchar_t* title = L"";
        RECT bounds{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        UINT classStyle = CS_DBLCLKS;
        HCURSOR cursor = nullptr;  // the arrow when null
        int id = 0;                // a child window's control id
    };

    // Registers the class (once per name) and creates the window. Throws
    // AppError when Windows refuses.
    void CreateWindowFor(const CreateParams& params);

    // The default passes the message to DefWindowProcW.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UniqueWindow window_;
};

// Whether a window belongs to this process. Embedded viewers are child
// windows of ours that belong to another process: keyboard focus that
// lands there reaches a remote machine.
bool IsOwnWindow(HWND window);

// Invalidates `root` and every window below it that belongs to this process,
// for erasing and painting; an embedded viewer (another process's window)
// and what lies below it are left out. Wine erases marked windows by sending
// messages to their threads during a later move or resize of ours, so a hung
// viewer marked here would hold the program.
void InvalidateOwnWindows(HWND root, bool frames = false);

// Moves, sizes, shows or hides one of our windows that may have an embedded
// viewer somewhere near it, as SetWindowPos does, always with SWP_DEFERERASE
// and SWP_NOACTIVATE. Without SWP_DEFERERASE Wine erases every marked window
// below the moved window's parent at once, by messages sent to their threads:
// a hung viewer there would hold the program. Our windows erase in their own
// WM_PAINT instead.
void PlaceOwnWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Shows (without activating) or hides a window as ShowWindow does, the same
// way; hiding moves our keyboard focus out of it first, as ShowWindow does.
void ShowOwnWindow(HWND window, bool show);

#pragma once

#include <windows.h>

#include "common/WinHandles.h"

// The base of every window either program creates. The window procedure is
// one thunk: it stores the object at WM_NCCREATE, forwards every message to
// OnMessage, forgets the object at WM_NCDESTROY, and lets no exception
// escape: it shows the error (ShowException) and answers 0.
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
        // All four CW_USEDEFAULT: the system places and sizes the window.
        // Only left CW_USEDEFAULT: the system places it, right and bottom
        // are its width and height.
        RECT bounds{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        UINT classStyle = CS_DBLCLKS;
        HCURSOR cursor = nullptr;      // the arrow when null
        HBRUSH background = nullptr;   // the class's background brush; none when null
        int id = 0;                    // a child window's control id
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

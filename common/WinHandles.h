#pragma once

// Owners of window, GDI, device-context and cursor handles, for both
// programs (ui/Handles.h adds the manager's painting helpers).

#include <windows.h>

#include "common/UniqueResource.h"

// A GDI object (font, brush, pen, bitmap, region), deleted once.
template <typename Handle>
struct GdiObjectTraits : NullIsEmpty<Handle, nullptr> {
    static void Close(Handle handle) noexcept { ::DeleteObject(handle); }
};
template <typename Handle>
using UniqueGdi = UniqueResource<GdiObjectTraits<Handle>>;

using UniqueFont = UniqueGdi<HFONT>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniquePen = UniqueGdi<HPEN>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueRegion = UniqueGdi<HRGN>;

// A window, destroyed once unless it is gone already (Release forgets a
// window that is being destroyed).
struct WindowTraits : NullIsEmpty<HWND, nullptr> {
    static void Close(HWND window) noexcept {
        if (::IsWindow(window)) ::DestroyWindow(window);
    }
};
using UniqueWindow = UniqueResource<WindowTraits>;

// A device context of our own making (CreateCompatibleDC), deleted once.
struct DcTraits : NullIsEmpty<HDC, nullptr> {
    static void Close(HDC dc) noexcept { ::DeleteDC(dc); }
};
using UniqueDc = UniqueResource<DcTraits>;

// A cursor made from pixels (CreateIconIndirect), destroyed once. Shared
// cursors from LoadCursorW are never owned.
struct CursorTraits : NullIsEmpty<HCURSOR, nullptr> {
    static void Close(HCURSOR cursor) noexcept { ::DestroyCursor(cursor); }
};
using UniqueCursor = UniqueResource<CursorTraits>;

// A memory device context compatible with `target` (the screen when null),
// deleted at the end.
class MemoryDc {
public:
    explicit MemoryDc(HDC target = nullptr) : dc_(::CreateCompatibleDC(target)) {}
    HDC Get() const { return dc_.Get(); }

private:
    UniqueDc dc_;
};

// A window's device context for a scope (measuring text, say); the screen's
// for a null window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint around a window's WM_PAINT: the paint ends (and
// the window is validated) even when drawing fails half way.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    ~PaintDc() { ::EndPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc_; }
    const RECT& Area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects a GDI object into a DC for a scope and restores the previous one.
class SelectInDc {
public:
    SelectInDc(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectInDc() { ::SelectObject(dc_, previous_); }
    SelectInDc(const SelectInDc&) = delete;
    SelectInDc& operator=(const SelectInDc&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Fills `area` with one colour, through a brush made for this fill alone.
inline void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    UniqueBrush brush(::CreateSolidBrush(colour));
    ::FillRect(dc, &area, brush.Get());
}

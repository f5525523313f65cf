#pragma once

// RAII owners of window and GDI handles.

#include <windows.h>

#include <cstdint>
#include <utility>

// Owns a GDI object (font, brush, pen, bitmap, region) and deletes it once.
template <typename Handle>
class UniqueGdi {
public:
    UniqueGdi() = default;
    explicit UniqueGdi(Handle handle) : handle_(handle) {}
    UniqueGdi(UniqueGdi&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueGdi& operator=(UniqueGdi&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueGdi(const UniqueGdi&) = delete;
    UniqueGdi& operator=(const UniqueGdi&) = delete;
    ~UniqueGdi() { Reset(); }

    Handle Get() const { return handle_; }
    // Gives the object up, to a call that takes it over (SetWindowRgn).
    Handle Release() { return std::exchange(handle_, nullptr); }
    explicit operator bool() const { return handle_ != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (handle_) ::DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

using UniqueFont = UniqueGdi<HFONT>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniquePen = UniqueGdi<HPEN>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueRegion = UniqueGdi<HRGN>;

// Owns a window and destroys it once.
class UniqueWindow {
public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND window) : window_(window) {}
    UniqueWindow(UniqueWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.window_, nullptr));
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;
    ~UniqueWindow() { Reset(); }

    HWND Get() const { return window_; }
    explicit operator bool() const { return window_ != nullptr; }
    void Reset(HWND window = nullptr) {
        if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
        window_ = window;
    }
    // Forgets the window without destroying it (it is being destroyed).
    HWND Release() { return std::exchange(window_, nullptr); }

private:
    HWND window_ = nullptr;
};

// A 32-bit top-down DIB section whose pixels (0x00RRGGBB, rows without
// padding) the caller reads and writes through `pixels`; empty on failure.
UniqueBitmap CreatePixelBitmap(int width, int height, std::uint32_t** pixels);

// A memory device context compatible with the screen, deleted at the end.
class MemoryDc {
public:
    MemoryDc() : dc_(::CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() {
        if (dc_) ::DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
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

// A memory DC holding a bitmap compatible with `target`, for painting off
// screen and copying the result at once (no flicker).
class BufferedPaint {
public:
    BufferedPaint(HDC target, const RECT& area);
    ~BufferedPaint();  // copies the buffer to the target
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    HDC Dc() const { return dc_; }

private:
    HDC target_;
    RECT area_;
    HDC dc_ = nullptr;
    UniqueBitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
};

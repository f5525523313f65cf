#pragma once

// The frame our viewer shares with its host under Wine.
//
// Wine puts no pixels on screen for a window whose top-level window belongs
// to another process, however it draws. So under Wine our viewer, embedded
// in one of the manager's windows, also paints its client area into a named
// shared memory section and posts its parent a registered message after
// every paint; the host then draws that picture itself, over the place where
// the viewer's window sits. Both programs include this file. On Windows the
// viewer paints itself and none of this runs.
//
// The section: a FrameHeader, then at kFramePixelOffset the client area's
// pixels, top row first, 32 bits each (0x00RRGGBB, a top-down DIB's layout),
// rows of width * 4 bytes. Its name carries the window and the client size,
// so a size change is a new section and a reader that computes the name from
// the window's current client size never finds one of another size.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Whether this process runs under Wine: there ntdll exports wine_get_version.
inline bool RunningUnderWine() {
    static const bool wine = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Posted (never sent) by the viewer to its parent after each paint of the
// shared frame; wParam is the viewer's window, lParam 0.
inline UINT FrameUpdatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"ZeltoVNCManager.FrameUpdated");
    return message;
}

inline constexpr std::uint32_t kFrameMagic = 0x4D52465Au;  // "ZFRM"
inline constexpr std::size_t kFramePixelOffset = 256;
inline constexpr std::uint32_t kFrameChangeSlots = 8;

// Written by the viewer only. Update number n (n >= 1) writes its pixels,
// then its changed rectangle into changed[n % kFrameChangeSlots], then sets
// `sequence` to n (interlocked, so a reader in the other process sees them
// in that order). A reader that drew update m redraws the rectangles of
// m + 1 .. n while fewer than kFrameChangeSlots updates passed, else all.
struct FrameHeader {
    std::uint32_t magic;
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;  // bytes per row: width * 4
    volatile LONG sequence;
    RECT changed[kFrameChangeSlots];
};
static_assert(sizeof(FrameHeader) <= kFramePixelOffset);

inline std::size_t FrameSectionBytes(int width, int height) {
    return kFramePixelOffset + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// "Local\ZeltoVNCFrame-<window in hex>-<width>x<height>".
inline std::wstring FrameSectionName(HWND viewer, int width, int height) {
    std::wstring hex;
    for (auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(viewer)); hex.empty() || value != 0;
         value >>= 4) {
        hex.insert(hex.begin(), L"0123456789abcdef"[value & 0xF]);
    }
    return L"Local\\ZeltoVNCFrame-" + hex + L"-" + std::to_wstring(width) + L"x" + std::to_wstring(height);
}

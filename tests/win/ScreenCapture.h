#pragma once

// What a window shows on the screen, for tests of repainting: read back from
// the screen as it is, not painted afresh (a printout, WM_PRINT or
// PrintWindow, would repaint everything and hide a spot never repainted).

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Geometry.h"
#include "ui/Handles.h"

// The client area's pixels, 0x00RRGGBB, row by row.
inline std::vector<std::uint32_t> ShownPixels(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(client.right, client.bottom, &bits);
    MemoryDc dc;
    if (!bitmap || !dc.Get()) return {};
    {
        SelectInDc select(dc.Get(), bitmap.Get());
        WindowDc shown(window);
        ::BitBlt(dc.Get(), 0, 0, client.right, client.bottom, shown.Get(), 0, 0, SRCCOPY);
        ::GdiFlush();
    }
    std::vector<std::uint32_t> pixels(bits, bits + client.right * client.bottom);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// What `paint` draws on a bitmap of that size, 0x00RRGGBB row by row: a
// window's own paint, without its child windows.
template <class Paint>
std::vector<std::uint32_t> PaintedPixels(int width, int height, Paint paint) {
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(width, height, &bits);
    MemoryDc dc;
    if (!bitmap || !dc.Get()) return {};
    {
        SelectInDc select(dc.Get(), bitmap.Get());
        paint(dc.Get());
        ::GdiFlush();
    }
    std::vector<std::uint32_t> pixels(bits, bits + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// The pixels once two captures agree: Wine hands a window's drawing to the X
// server in its own time, which under load can lag behind the last WM_PAINT.
// A spot that was never repainted stays as it is, so waiting for two equal
// captures cannot hide one.
inline std::vector<std::uint32_t> SettledShownPixels(HWND window) {
    PumpMessages();
    std::vector<std::uint32_t> last = ShownPixels(window);
    for (int round = 0; round < 20; ++round) {
        PumpMessages();
        ::Sleep(50);
        std::vector<std::uint32_t> now = ShownPixels(window);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

// Where two captures of the same size differ: how many pixels, and the
// rectangle around them; empty when they are the same.
inline std::string Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width) {
    if (a.size() != b.size() || a.empty()) return "captures of different sizes";
    int count = 0;
    Rect box{width, 1 << 20, -1, -1};
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++count;
        const int x = static_cast<int>(i) % width;
        const int y = static_cast<int>(i) / width;
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ in (" + std::to_string(box.left) + "," + std::to_string(box.top) +
           ")-(" + std::to_string(box.right) + "," + std::to_string(box.bottom) + ")";
}

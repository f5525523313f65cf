/*
 * Creates bitmaps for drawing off screen: a DIB section with directly accessible pixels, and a
 * buffer that is copied to its target on destruction. The target DC must therefore outlive the
 * BufferedPaint.
 */
#include "ui/Handles.h"

UniqueBitmap CreatePixelBitmap(int width, int height, std::uint32_t** pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixels belong to the bitmap, so the pointer is valid only as long as the returned handle
    // lives.
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    *pixels = static_cast<std::uint32_t*>(bits);
    return bitmap;
}

BufferedPaint::BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    dc_.Reset(::CreateCompatibleDC(target));
    // Made from the target, not the new memory DC, whose initial bitmap is monochrome; an empty
    // area still gets a 1 by 1 bitmap.
    bitmap_.Reset(::CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1));
    previousBitmap_ = ::SelectObject(dc_.Get(), bitmap_.Get());
    // Paint code uses the target's coordinates.
    ::SetViewportOrgEx(dc_.Get(), -area.left, -area.top, nullptr);
}

BufferedPaint::~BufferedPaint() {
    ::SetViewportOrgEx(dc_.Get(), 0, 0, nullptr);
    ::BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, dc_.Get(), 0, 0,
             SRCCOPY);
    // The bitmap leaves the DC before either is deleted.
    ::SelectObject(dc_.Get(), previousBitmap_);
}

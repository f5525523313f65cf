/*
 * Keeps a GDI canvas whose pixels live in a named shared section, and tells the parent window when
 * they change. Painting starts with Canvas, which reuses or rebuilds the section, bitmap and DC,
 * and ends with Publish, which records the changed rectangle under a new sequence number. The
 * section's header carries the size, stride and recent changes beside the pixels. A failed or
 * resized canvas goes through Free, so the members are either all set or all empty between calls.
 */
#include "vncviewer/WineFrame.h"

#include <string>

#include "common/WineFrameFormat.h"

namespace viewer {

WineFrame::~WineFrame() { Free(); }

void WineFrame::Free() {
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    if (dc_) ::SelectObject(dc_.Get(), previousBitmap_);
    dc_.Reset();
    bitmap_.Reset();
    view_.Reset();
    section_.Reset();
    previousBitmap_ = nullptr;
    width_ = height_ = 0;
}

HDC WineFrame::Canvas(HWND window, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (dc_ && width == width_ && height == height_) return dc_.Get();
    Free();
    const std::size_t bytes = FrameSectionBytes(width, height);
    const std::wstring name = FrameSectionName(window, width, height);
    // The host may still hold a section of this size from before (the window
    // went back to an earlier size): then this opens that one again.
    section_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(static_cast<std::uint64_t>(bytes) >> 32),
                                        static_cast<DWORD>(bytes), name.c_str()));
    if (!section_) return nullptr;
    // Only the header is mapped here; CreateDIBSection maps the pixels that follow it.
    view_.Reset(::MapViewOfFile(section_.Get(), FILE_MAP_WRITE, 0, 0, kFramePixelOffset));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the section's rows go
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (view_) {
        bitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, section_.Get(),
                                         static_cast<DWORD>(kFramePixelOffset)));
    }
    if (bitmap_) dc_.Reset(::CreateCompatibleDC(nullptr));
    // Each step above ran only if the one before worked, so a missing DC stands for any of their
    // failures.
    if (!dc_) {
        Free();
        return nullptr;
    }
    previousBitmap_ = ::SelectObject(dc_.Get(), bitmap_.Get());
    auto* header = static_cast<FrameHeader*>(view_.Get());
    header->width = width;
    header->height = height;
    // In bytes, without padding at 32 bits per pixel: 800 pixels give 3200.
    header->stride = width * 4;
    header->magic = kFrameMagic;
    width_ = width;
    height_ = height;
    return dc_.Get();
}

void WineFrame::Publish(HWND window, const RECT& changed) {
    if (!dc_) return;
    ::GdiFlush();  // the pixels are in the section before the update is numbered
    auto* header = static_cast<FrameHeader*>(view_.Get());
    // The count continues from what the section holds; Canvas does not reset it.
    const LONG next = header->sequence + 1;
    // The rectangle is stored before its number is exchanged in, so whoever sees the number finds
    // the rectangle in place. The unsigned cast keeps the index from going negative.
    header->changed[static_cast<std::uint32_t>(next) % kFrameChangeSlots] = changed;
    ::InterlockedExchange(&header->sequence, next);
    HWND parent = ::GetAncestor(window, GA_PARENT);
    // A top-level window has the desktop as its parent, so no notice is posted for it.
    if (parent && parent != ::GetDesktopWindow()) {
        ::PostMessageW(parent, FrameUpdatedMessage(), reinterpret_cast<WPARAM>(window), 0);
    }
}

}  // namespace viewer

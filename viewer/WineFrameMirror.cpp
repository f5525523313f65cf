#include "viewer/WineFrameMirror.h"

#include <algorithm>
#include <string>

#include "common/WineFrameFormat.h"

namespace {

const FrameHeader& HeaderOf(const void* view) { return *static_cast<const FrameHeader*>(view); }

RECT Union(const RECT& a, const RECT& b) {
    if (::IsRectEmpty(&a)) return b;
    if (::IsRectEmpty(&b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The rectangles changed by updates drawn + 1 .. now, or the whole frame
// when the viewer went further than the header remembers.
RECT ChangedSince(const FrameHeader& header, LONG drawn, LONG now, const RECT& whole) {
    if (drawn <= 0 || now - drawn >= static_cast<LONG>(kFrameChangeSlots) || now < drawn) return whole;
    RECT changed{};
    for (LONG update = drawn + 1; update <= now; ++update) {
        changed = Union(changed, header.changed[static_cast<std::uint32_t>(update) % kFrameChangeSlots]);
    }
    // Entries of those updates may have been reused meanwhile.
    if (header.sequence - drawn >= static_cast<LONG>(kFrameChangeSlots)) return whole;
    RECT clipped{};
    ::IntersectRect(&clipped, &changed, &whole);
    return clipped;
}

}  // namespace

WineFrameMirror::~WineFrameMirror() { Close(); }

void WineFrameMirror::Close() {
    if (view_) ::UnmapViewOfFile(view_);
    view_ = nullptr;
    section_.Reset();
    viewer_ = nullptr;
    width_ = height_ = 0;
    drawnSequence_ = 0;
}

bool WineFrameMirror::Open(HWND viewer, int width, int height) {
    if (view_ && viewer == viewer_ && width == width_ && height == height_) return true;
    // The frame open now stays until another one is found: a host may hold
    // windows that share none (a card's cover over its viewer).
    const std::wstring name = FrameSectionName(viewer, width, height);
    UniqueHandle section(::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    if (!section) return false;
    const void* view = ::MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, 0);
    if (!view) return false;
    // The section comes from another process: its header must describe a
    // frame of the size asked for that fits in the section.
    MEMORY_BASIC_INFORMATION region{};
    const bool fits = ::VirtualQuery(view, &region, sizeof region) == sizeof region &&
                      region.RegionSize >= FrameSectionBytes(width, height);
    if (!fits || HeaderOf(view).magic != kFrameMagic || HeaderOf(view).width != width ||
        HeaderOf(view).height != height || HeaderOf(view).stride != width * 4) {
        ::UnmapViewOfFile(view);
        return false;
    }
    Close();
    section_ = std::move(section);
    view_ = view;
    viewer_ = viewer;
    width_ = width;
    height_ = height;
    fresh_ = true;
    return true;
}

bool WineFrameMirror::Draw(HWND host, HWND viewer, bool whole) {
    if (!viewer || ::GetAncestor(viewer, GA_PARENT) != host || !::IsWindowVisible(viewer)) return false;
    RECT client{};
    if (!::GetClientRect(viewer, &client) || client.right <= 0 || client.bottom <= 0) return false;
    if (!Open(viewer, client.right, client.bottom)) return false;
    const FrameHeader& header = HeaderOf(view_);
    const LONG sequence = header.sequence;
    if (sequence <= 0) return false;  // nothing painted yet
    if (fresh_) {
        fresh_ = false;
        // A viewer new here or at a new size: the host paints itself again
        // first (Wine leaves stale pixels where the viewer window passed
        // while it was being embedded), and the whole frame after it.
        ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        return true;
    }
    if (!whole && sequence == drawnSequence_) return true;
    const RECT frame{0, 0, width_, height_};
    const RECT changed = whole ? frame : ChangedSince(header, drawnSequence_, sequence, frame);
    drawnSequence_ = sequence;
    if (::IsRectEmpty(&changed) || !::IsWindowVisible(host)) return true;

    POINT origin{0, 0};
    ::ClientToScreen(viewer, &origin);
    ::ScreenToClient(host, &origin);
    // Rows changed.top .. changed.bottom as a DIB of their own: no doubt
    // about where a top-down DIB's source rows start.
    const int rows = changed.bottom - changed.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const auto* pixels = static_cast<const std::uint8_t*>(view_) + kFramePixelOffset +
                         static_cast<std::size_t>(changed.top) * static_cast<std::size_t>(width_) * 4;
    // Not clipped by child windows: the viewer's window is one.
    HDC dc = ::GetDCEx(host, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc) return false;
    if (whole) {
        // The viewer's frame around its client area: black, as the picture's bands.
        RECT frame{};
        ::GetWindowRect(viewer, &frame);
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&frame), 2);
        const int saved = ::SaveDC(dc);
        ::ExcludeClipRect(dc, origin.x, origin.y, origin.x + width_, origin.y + height_);
        ::FillRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::RestoreDC(dc, saved);
    }
    const int columns = changed.right - changed.left;
    ::StretchDIBits(dc, origin.x + changed.left, origin.y + changed.top, columns, rows, changed.left, 0, columns, rows,
                    pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    ::ReleaseDC(host, dc);
    return true;
}

bool WineFrameMirror::HandleMessage(HWND host, UINT message, WPARAM wParam, LPARAM) {
    if (!RunningUnderWine()) return false;
    if (message == FrameUpdatedMessage()) {
        Draw(host, reinterpret_cast<HWND>(wParam), false);
        return true;
    }
    if (message != WM_PAINT) return false;
    PAINTSTRUCT paint{};
    ::BeginPaint(host, &paint);
    ::EndPaint(host, &paint);
    for (HWND child = ::GetWindow(host, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        Draw(host, child, true);
    }
    return true;
}

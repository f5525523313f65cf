/*
 * Turns pixel shapes into Windows cursors and picks the one to show over the picture. MakeCursor
 * serves both sources: the small dot, built once at construction, and the server's shape, rebuilt
 * at each SetShape. Current then chooses between them by the mode and falls back to the system
 * arrow when the wanted cursor could not be made.
 */
#include "vncviewer/RemoteCursor.h"

#include <cstdint>
#include <vector>

namespace viewer {
namespace {

// A small dot: where the pointer is while the server draws the cursor itself.
UniqueCursor MakeDotCursor() {
    rfb::CursorShape dot;
    dot.width = 5;
    dot.height = 5;
    dot.hotX = 2;
    dot.hotY = 2;
    dot.pixels.assign(25, 0xffffffffu);
    // The inner 3 by 3 pixels turn black and leave a white rim, so the dot stands out on dark and
    // light pictures alike.
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x <= 3; ++x) dot.pixels[static_cast<std::size_t>(y) * 5 + x] = 0xff000000u;
    }
    // Alpha 0 at the four corners makes MakeCursor treat them as transparent, which rounds the
    // dot.
    for (int corner : {0, 4, 20, 24}) dot.pixels[static_cast<std::size_t>(corner)] = 0;
    return MakeCursor(dot);
}

}  // namespace

UniqueCursor MakeCursor(const rfb::CursorShape& shape) {
    if (shape.width <= 0 || shape.height <= 0) return {};
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = shape.width;
    // A negative height makes the bitmap top-down, so row 0 of the shape is row 0 in memory and
    // the copy loop needs no flip.
    header.bV5Height = -shape.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    UniqueBitmap colour;
    {
        WindowDc screen(nullptr);
        colour.Reset(::CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                        nullptr, 0));
    }
    if (!colour) return {};
    // Width 16 gives 2 bytes a row, width 17 gives 4.
    const int maskStride = ((shape.width + 15) / 16) * 2;  // monochrome rows are WORD-aligned
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(shape.height), 0);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const std::uint32_t pixel = shape.pixels[static_cast<std::size_t>(y) * shape.width + x];
            const bool opaque = (pixel >> 24) != 0;
            out[static_cast<std::size_t>(y) * shape.width + x] = opaque ? pixel : 0;
            // A set mask bit keeps the screen's pixel, and the leftmost pixel is the highest bit:
            // x = 10 sets 0x20 in byte 1 of its row.
            if (!opaque) mask[static_cast<std::size_t>(y) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    const UniqueBitmap maskBitmap(::CreateBitmap(shape.width, shape.height, 1, 1, mask.data()));
    if (!maskBitmap) return {};
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = static_cast<DWORD>(shape.hotX);
    info.yHotspot = static_cast<DWORD>(shape.hotY);
    info.hbmMask = maskBitmap.Get();
    info.hbmColor = colour.Get();
    // The cursor keeps copies of both bitmaps.
    return UniqueCursor(::CreateIconIndirect(&info));
}

RemoteCursor::RemoteCursor(CursorMode mode) : mode_(mode), dot_(MakeDotCursor()) {}

void RemoteCursor::SetShape(const rfb::CursorShape& shape) {
    remote_ = MakeCursor(shape);
    // An empty shape and a failed MakeCursor both leave remote_ empty; this flag tells them apart,
    // so that the first hides the pointer and the second shows the arrow.
    remoteHidden_ = shape.width == 0 || shape.height == 0;
}

HCURSOR RemoteCursor::Current() const {
    switch (mode_) {
        case CursorMode::Local:
            if (remoteHidden_) return nullptr;
            return remote_ ? remote_.Get() : ::LoadCursorW(nullptr, IDC_ARROW);
        case CursorMode::InPicture: return dot_ ? dot_.Get() : ::LoadCursorW(nullptr, IDC_ARROW);
        case CursorMode::Hidden: break;
    }
    return ::LoadCursorW(nullptr, IDC_ARROW);
}

void RemoteCursor::ShowIfOver(HWND window) const {
    POINT point{};
    RECT client{};
    ::GetCursorPos(&point);
    ::ScreenToClient(window, &point);
    ::GetClientRect(window, &client);
    if (::PtInRect(&client, point) && ::WindowFromPoint(point) == window) ::SetCursor(Current());
}

}  // namespace viewer

/*
 * Paints the viewer window: the remote picture, the black around it, and a notice and a status
 * line on top. PaintWindow chooses the device context and hands it to the caller's render
 * function, for which the other functions are the building blocks. FillBackground has to be told
 * whether DrawPicture drew, and DrawTexts belongs after both, or they would paint over its text.
 * All coordinates are the window's client coordinates.
 */
#include "vncviewer/ViewerRendering.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/WinHandles.h"
#include "common/WinString.h"
#include "vncviewer/PictureScaler.h"

namespace viewer {
namespace {

// The scaled picture where `dc` may draw (a partial paint is clipped to what
// changed): every pixel as a full paint makes it (vncviewer/PictureScaler.h).
void DrawScaled(HDC dc, const rfb::PixelBuffer& frame, const ViewLayout& layout) {
    const rfb::Rect& target = layout.target;
    RECT area{target.x, target.y, target.x + target.width, target.y + target.height};
    RECT clip{};
    const int clipKind = ::GetClipBox(dc, &clip);
    // An empty clip means there is nothing to draw. If the clip box cannot be read, the area stays
    // the whole target, which costs time but loses no pixels.
    if (clipKind == NULLREGION || (clipKind != ERROR && !::IntersectRect(&area, &area, &clip))) return;
    const rfb::Rect part{area.left, area.top, area.right - area.left, area.bottom - area.top};
    if (part.Empty()) return;
    // Sized for the visible part only, so a small damaged area in a large window needs a small
    // buffer. Its rows are part.width pixels apart, the stride passed to ScalePicture.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
    if (!ScalePicture(frame, layout, part, pixels.data(), static_cast<std::size_t>(part.width))) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = part.width;
    info.bmiHeader.biHeight = -part.height;  // top-down, as the rows were written
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel each row is a multiple of four bytes, as a DIB requires, so the rows can
    // lie packed without padding.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc, part.x, part.y, part.width, part.height, 0, 0, part.width, part.height, pixels.data(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
}

// The notice in a box in the middle, its button under the text. Drawn with
// the picture, so that a host showing the shared frame shows it as well.
RECT DrawNotice(HDC dc, const RECT& client, int margin, const Notice& notice) {
    // Without text there is no box and no button either, whatever notice.button holds.
    if (notice.text.empty()) return RECT{};
    const std::wstring text = ToWide(notice.text);
    const std::wstring button = ToWide(notice.button);
    // The lower bound keeps a width of at least one margin to wrap in when the window is very
    // narrow: with margin 10 and a client width of 15, right is 30 rather than -5.
    RECT measured{margin * 2, 0, std::max<LONG>(client.right - margin * 2, margin * 3), 0};
    ::DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int width = measured.right - measured.left;
    const int textHeight = measured.bottom - measured.top;
    SIZE buttonSize{};
    if (!button.empty()) {
        RECT label{0, 0, 0, 0};
        ::DrawTextW(dc, button.c_str(), -1, &label, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The label gets a full margin on either side, but only half a margin above and below.
        buttonSize = {label.right + margin * 2, label.bottom + margin};
        width = std::max<int>(width, buttonSize.cx);
    }
    // With margin 10, a text 40 high and a label 16 high, the button is 26 high and the content 40
    // + 10 + 26 = 76.
    const int height = textHeight + (button.empty() ? 0 : margin + buttonSize.cy);
    // Centres the content and then adds a margin on each side: in a client 800 wide, content 300
    // wide gives a box from 240 to 560.
    const RECT box{(client.right - width) / 2 - margin, (client.bottom - height) / 2 - margin,
                   (client.right + width) / 2 + margin, (client.bottom + height) / 2 + margin};
    FillSolid(dc, box, notice.alarm ? RGB(64, 24, 24) : RGB(32, 32, 48));
    RECT inner{box.left + margin, box.top + margin, box.right - margin, box.top + margin + textHeight};
    ::DrawTextW(dc, text.c_str(), -1, &inner, DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
    if (button.empty()) return RECT{};
    const int left = (client.right - buttonSize.cx) / 2;
    RECT face{left, inner.bottom + margin, left + buttonSize.cx, inner.bottom + margin + buttonSize.cy};
    FillSolid(dc, face, RGB(96, 96, 112));
    ::FrameRect(dc, &face, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawTextW(dc, button.c_str(), -1, &face, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    // Where the button was drawn, in client coordinates; every path without a button returns an
    // empty rectangle instead.
    return face;
}

void DrawStatusLine(HDC dc, const RECT& client, int margin, const std::wstring& line) {
    if (line.empty()) return;
    // Measured first, because the band is placed from the bottom up: each further line of wrapped
    // text moves its top edge higher.
    RECT text{margin, 0, std::max<LONG>(client.right - margin, margin * 2), 0};
    ::DrawTextW(dc, line.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int height = text.bottom - text.top;
    const RECT band{0, client.bottom - height - margin, client.right, client.bottom};
    FillSolid(dc, band, RGB(32, 32, 48));
    RECT inner{margin, band.top + margin / 2, client.right - margin, client.bottom};
    ::DrawTextW(dc, line.c_str(), -1, &inner, DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace

bool DrawPicture(HDC dc, const DibFramebuffer* framebuffer, const ViewLayout& layout) {
    const rfb::Rect& source = layout.source;
    const rfb::Rect& target = layout.target;
    // The layout may still be of the size before a resize the window has not
    // heard of yet: then draw nothing until it has.
    if (target.Empty() || !framebuffer || source.x + source.width > framebuffer->Width() ||
        source.y + source.height > framebuffer->Height()) {
        return false;
    }
    // At equal sizes the pixels are copied one to one, without the buffer and the work of scaling.
    if (target.width == source.width && target.height == source.height) {
        const MemoryDc memory(dc);
        const SelectInDc picture(memory.Get(), framebuffer->Bitmap());
        ::BitBlt(dc, target.x, target.y, target.width, target.height, memory.Get(), source.x, source.y, SRCCOPY);
    } else {
        DrawScaled(dc, framebuffer->View(), layout);
    }
    return true;
}

void FillBackground(HDC dc, const RECT& client, const rfb::Rect& target, bool pictureDrawn) {
    const auto background = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    // Nothing covered the target, so the whole client area has to be cleared, or old pixels would
    // remain there.
    if (!pictureDrawn) {
        ::FillRect(dc, &client, background);
        return;
    }
    // Above and below at full width, then left and right beside the picture. The bands do not
    // overlap and leave the target alone, so the picture just drawn survives. With a client of 800
    // by 600 and a target of 800 by 450 at y 75, only rows 0 to 75 and 525 to 600 are filled.
    const RECT bands[] = {
        {0, 0, client.right, target.y},
        {0, target.y + target.height, client.right, client.bottom},
        {0, target.y, target.x, target.y + target.height},
        {target.x + target.width, target.y, client.right, target.y + target.height},
    };
    for (const RECT& band : bands) {
        // Where the picture reaches or passes an edge of the client area, that band is empty or
        // inverted and is skipped.
        if (band.right > band.left && band.bottom > band.top) ::FillRect(dc, &band, background);
    }
}

RECT DrawTexts(HDC dc, const RECT& client, int margin, const Notice& notice, const std::wstring& statusLine) {
    // Selected before anything is measured, since DT_CALCRECT uses the font of the device context.
    const SelectInDc font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    const RECT button = DrawNotice(dc, client, margin, notice);
    // Drawn after the notice, so in a low window the status band covers the notice where they
    // meet.
    DrawStatusLine(dc, client, margin, statusLine);
    return button;
}

void PaintWindow(HWND window, WineFrame* wineFrame, const std::function<void(HDC, const RECT& client)>& render) {
    const PaintDc paint(window);
    RECT client{};
    ::GetClientRect(window, &client);
    // The canvas may be null even with a WineFrame; the window is then painted directly, as it is
    // without one.
    HDC canvas = wineFrame ? wineFrame->Canvas(window, client.right, client.bottom) : nullptr;
    if (!canvas) {
        render(paint.Get(), client);
        return;
    }
    // Under Wine the client area is painted once, on the shared frame,
    // which goes to the screen and to the host alike.
    const RECT& area = paint.Area();
    // IntersectClipRect can only narrow a clip. Without the save and restore, a canvas used again
    // would stay confined to this paint's area.
    const int saved = ::SaveDC(canvas);
    ::IntersectClipRect(canvas, area.left, area.top, area.right, area.bottom);
    // Gets the whole client rectangle, not the damaged area, so that a partial paint places
    // everything where a full one does; the clip limits what is touched.
    render(canvas, client);
    ::RestoreDC(canvas, saved);
    ::BitBlt(paint.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top, canvas, area.left,
             area.top, SRCCOPY);
    // Comes last, when the frame holds the finished area. The pointer cannot be null here, because
    // a canvas was obtained from it.
    wineFrame->Publish(window, area);
}

}  // namespace viewer

#pragma once

// Painting steps that many windows repeat: a WM_PAINT drawn off screen, the
// artwork colours of a style (the solid fill, FillSolid, is in
// common/WinHandles.h, which ui/Handles.h includes).

#include <windows.h>

#include <optional>

#include "ui/Artwork.h"
#include "ui/Handles.h"
#include "ui/Palette.h"

// A WM_PAINT painted into an off-screen buffer over the invalid part of the
// window: BeginPaint when made; the buffer copied to the window, then
// EndPaint, when destroyed. Paint code uses the window's coordinates.
class BufferedWindowPaint {
public:
    explicit BufferedWindowPaint(HWND window);
    ~BufferedWindowPaint();
    BufferedWindowPaint(const BufferedWindowPaint&) = delete;
    BufferedWindowPaint& operator=(const BufferedWindowPaint&) = delete;

    HDC Dc() const { return buffer_->Dc(); }
    const RECT& Client() const { return client_; }
    const RECT& Invalid() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    RECT client_{};
    std::optional<BufferedPaint> buffer_;
};

// The colours a picture is drawn in on a style: `ink` and `accent` as the
// place needs them, the strike of negated pictures the style's own.
inline ArtworkColors PictureColors(const Palette& palette, Color ink, Color accent) {
    return ArtworkColors{ink.Ref(), accent.Ref(), palette.strike.Ref()};
}

#pragma once

// Under Wine only: the canvas the viewer window paints its client area on,
// a DIB section in a named shared section (common/WineFrameFormat.h), and
// the notice to the host after each paint. Wine shows no pixels of a window
// embedded in another process's window; the host draws this frame instead.

#include <windows.h>

#include "common/UniqueHandle.h"
#include "common/WinHandles.h"

namespace viewer {

class WineFrame {
public:
    WineFrame() = default;
    ~WineFrame();
    WineFrame(const WineFrame&) = delete;
    WineFrame& operator=(const WineFrame&) = delete;

    // A memory DC holding a canvas of the window's client size, made anew
    // when the size changed; null when the size is empty or the system
    // refuses the section.
    HDC Canvas(HWND window, int width, int height);
    // After `changed` was painted on the canvas: numbers the update and, if
    // the window sits inside another window, posts that window the notice.
    void Publish(HWND window, const RECT& changed);

private:
    void Free();

    // Free lets them go in order: the bitmap leaves the DC before either
    // goes, the view before the section.
    UniqueHandle section_;
    UniqueMappedView view_;
    UniqueBitmap bitmap_;
    UniqueDc dc_;
    HGDIOBJ previousBitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace viewer

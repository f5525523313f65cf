#pragma once

// Under Wine only: a host window (a tab's host panel, a card's preview)
// draws the picture of the viewer embedded in it, from the frame the viewer
// shares (common/WineFrameFormat.h). Wine shows no pixels of a window whose
// top-level window is another process's, so the host paints them over the
// viewer's place, with a DC that does not clip its child windows. The
// embedding itself (input, focus, layout, z-order) stays as it is.

#include <windows.h>

#include "common/UniqueHandle.h"

class WineFrameMirror {
public:
    WineFrameMirror() = default;
    ~WineFrameMirror();
    WineFrameMirror(const WineFrameMirror&) = delete;
    WineFrameMirror& operator=(const WineFrameMirror&) = delete;

    // Call first in the host's window procedure. Under Wine it takes the
    // viewer's frame notice (draws what changed) and WM_PAINT (paints the
    // host as the default procedure would, then draws each child's frame)
    // and returns true; for every other message, and outside Wine, false.
    bool HandleMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam);

    // Draws `viewer`'s shared frame at the viewer's client area in `host`:
    // only what changed since the last draw, or all of it. False when there
    // is no valid frame of the viewer's current size (yet).
    bool Draw(HWND host, HWND viewer, bool whole);

private:
    bool Open(HWND viewer, int width, int height);
    void Close();

    HWND viewer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    UniqueHandle section_;
    const void* view_ = nullptr;
    LONG drawnSequence_ = 0;
    bool fresh_ = false;  // opened, no frame drawn yet
};

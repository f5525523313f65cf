#pragma once

// The mouse pointer over the picture: the server's cursor shape (-cursor
// local), a small dot where the server draws the cursor into the picture,
// nothing when the server's shape is empty, the arrow otherwise.

#include <windows.h>

#include "common/WinHandles.h"
#include "rfb/PseudoEncodings.h"
#include "vncviewer/ViewerOptions.h"

namespace viewer {

// A cursor from a shape; transparent pixels are also masked, so the shape
// shows right where alpha is not used. Empty for an empty shape.
UniqueCursor MakeCursor(const rfb::CursorShape& shape);

class RemoteCursor {
public:
    explicit RemoteCursor(CursorMode mode);

    // The server's new shape (only used with CursorMode::Local).
    void SetShape(const rfb::CursorShape& shape);
    // The cursor to show over the client area; null hides it.
    HCURSOR Current() const;
    // Shows the current cursor at once if the pointer is over the window's
    // client area (WM_SETCURSOR only comes with the next move).
    void ShowIfOver(HWND window) const;

private:
    CursorMode mode_;
    UniqueCursor remote_;
    bool remoteHidden_ = false;
    UniqueCursor dot_;
};

}  // namespace viewer

#pragma once

#include <windows.h>

#include <string>

#include "ui/Geometry.h"
#include "ui/Handles.h"

// The tooltip of a window that draws its own items: one tool whose place
// and text follow what is under the mouse, set by the window as the mouse
// moves. The text is handed over on the tooltip's request.
class AreaToolTip {
public:
    AreaToolTip() = default;
    AreaToolTip(const AreaToolTip&) = delete;
    AreaToolTip& operator=(const AreaToolTip&) = delete;

    // Once the owner's window exists; `maxWidth` (device pixels) is where
    // several lines wrap.
    void Create(HWND owner, int maxWidth);
    void Destroy() { window_.Reset(); }

    // Shows `text` while the mouse rests in `area` (the owner's client
    // coordinates); none with an empty text. Any tip shown goes first.
    void Set(const Rect& area, std::wstring text);

    // Call in the owner's window procedure: the tooltip asking for its text.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    HWND owner_ = nullptr;
    UniqueWindow window_;
    std::wstring text_;
};

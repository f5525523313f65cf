#pragma once

// Keyboard and mouse from the viewer window to the server: which keys are
// down (so that each is let go once, with the keysym it went down with),
// the buttons held and the wheel's rest between notches.

#include <windows.h>

#include <cstdint>
#include <map>

#include "vncviewer/Connection.h"
#include "vncviewer/ViewGeometry.h"

namespace viewer {

class KeyInput {
public:
    // A WM_KEYDOWN/WM_SYSKEYDOWN (down) or WM_KEYUP/WM_SYSKEYUP with its
    // virtual key and flags: the keysym goes to the server.
    void OnKey(Connection& connection, WPARAM virtualKey, LPARAM flags, bool down, bool japaneseKeyboard);
    // Lets go of every key the server holds down (focus lost, view only).
    void ReleaseAll(Connection* connection);
    // A fresh connection: the server holds nothing down.
    void Forget() { pressed_.clear(); }

private:
    std::map<unsigned, std::uint32_t> pressed_;  // key id -> keysym sent down
};

class PointerInput {
public:
    // A mouse message over the window, in client coordinates (the wheel's
    // in screen coordinates, as Windows gives them).
    void OnMouse(Connection& connection, HWND window, const ViewLayout& layout, UINT message, WPARAM wParam,
                 LPARAM lParam);
    // Capture lost or a fresh connection: no button is held.
    void Forget() { buttons_ = 0; }

private:
    std::uint8_t buttons_ = 0;
    int wheelRest_ = 0;
    int horizontalWheelRest_ = 0;
    Point lastPointer_;
};

bool IsButtonDown(UINT message);
bool IsButtonUp(UINT message);

}  // namespace viewer

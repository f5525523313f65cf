#pragma once

#include "ui/Geometry.h"

// The parts of a window whose title bar the program draws itself. The
// caption strip at the top holds, from the right, the close, maximise and
// minimise buttons; everything else of the strip drags the window, except
// the areas the program reserves for its own controls (the menu button).
enum class TitleBarPart {
    Client,
    Caption,
    MinimizeButton,
    MaximizeButton,
    CloseButton,
    LeftEdge,
    RightEdge,
    TopEdge,
    BottomEdge,
    TopLeftCorner,
    TopRightCorner,
    BottomLeftCorner,
    BottomRightCorner,
};

struct TitleBarMetrics {
    int captionHeight = 38;
    int buttonWidth = 46;
    int resizeBorder = 6;      // the band along every edge that resizes the window
    Rect reserved;             // a control inside the caption strip (the menu button)
    bool maximized = false;    // a maximised window has no resize edges
};

// The three caption buttons' rectangles in a window of the given size.
Rect CloseButtonRect(Size window, const TitleBarMetrics& metrics);
Rect MaximizeButtonRect(Size window, const TitleBarMetrics& metrics);
Rect MinimizeButtonRect(Size window, const TitleBarMetrics& metrics);

TitleBarPart HitTestTitleBar(Size window, Point point, const TitleBarMetrics& metrics);

// The buttons a title bar of the program's own shows: the menu button and
// the three caption buttons.
enum class TitleBarButton { None, Menu, Minimize, Maximize, Close };

// Hover and press of the title-bar buttons, as the pointer makes them.
struct TitleButtonsState {
    TitleBarButton hover = TitleBarButton::None;    // under the pointer
    TitleBarButton pressed = TitleBarButton::None;  // where the left button went down (the window has the capture)
    bool operator==(const TitleButtonsState&) const = default;
};

enum class PointerEvent {
    Move,         // the pointer moved (over the window, or anywhere while captured)
    Leave,        // the pointer left the window's client area
    Down,         // the left button went down
    Up,           // the left button came up
    CaptureLost,  // the capture went elsewhere (another window, a menu, Alt+Tab)
};

// What an event does: the new state, the button that was clicked (released
// over the button it was pressed on), and what the window must do with the
// mouse capture and the paint.
struct TitleButtonsStep {
    TitleButtonsState next;
    TitleBarButton clicked = TitleBarButton::None;
    bool takeCapture = false;
    bool releaseCapture = false;
    bool repaint = false;
};

// under: the button at the pointer for the event (None off the buttons).
TitleButtonsStep StepTitleButtons(const TitleButtonsState& state, PointerEvent event, TitleBarButton under);

enum class TitleButtonLook { Normal, Hover, Pressed };
// A pressed button looks pressed only while the pointer is on it, and while
// one is pressed no other shows hover.
TitleButtonLook LookOf(const TitleButtonsState& state, TitleBarButton button);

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

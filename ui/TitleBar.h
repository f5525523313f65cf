#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/Geometry.h"
#include "ui/TitleBarLayout.h"

class Form;

// A title bar the program draws itself in the top strip of a form's client
// area: the caption, a menu button at the left and the three caption
// buttons, lit under the pointer. It owns the window's non-client sizing and
// hit testing and the pointer messages of the strip; its geometry and the
// buttons' states are the pure functions of TitleBarLayout.
class TitleBar {
public:
    // menuButton: the menu button's rectangle at 96 DPI.
    TitleBar(Form& form, std::wstring caption, int heightAt96, int buttonWidthAt96, Rect menuButton);
    TitleBar(const TitleBar&) = delete;
    TitleBar& operator=(const TitleBar&) = delete;

    // A click on one of the buttons (released over the one it was pressed on).
    std::function<void(TitleBarButton)> onClick;

    // The strip's height at the form's DPI.
    int Height() const;
    // Handles what is the title bar's of the form's messages; false for the
    // others, which the form handles as before.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Paints the strip into `dc` (the form's printing of its client area).
    void Paint(HDC dc, const RECT& client);

private:
    TitleBarMetrics Metrics() const;
    Rect ButtonRect(TitleBarButton button) const;
    TitleBarButton ButtonAt(Point point) const;
    void Invalidate();
    void OnPointer(PointerEvent event, Point point);
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    void OnPaint();

    Form& form_;
    std::wstring caption_;
    int heightAt96_;
    int buttonWidthAt96_;
    Rect menuButton_;
    TitleButtonsState buttons_;
    bool trackingMouse_ = false;
    bool active_ = true;
};

#pragma once

// Shared by the files of the form layer only.

#include <windows.h>

#include "ui/Form.h"
#include "ui/WindowBase.h"

bool IsCombo(ControlKind kind);

// Whether the system style ("Windows") is the active one: native controls
// then keep Windows' own look.
bool SystemStyle();

// The window of a panel control: paints the panel's background and its own
// drawing, and passes what the controls on it report on to their form.
class PanelWindow : public WindowBase {
public:
    PanelWindow(Control& control, HWND parent, int id);
    Control& Owner() const { return control_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    Control& control_;
};

// The panel control a native control sits on; null when it sits elsewhere.
Control* PanelOf(HWND control);

// Native parts that ignore the colours a style gives (an empty edit's cue, a
// disabled edit's text, a combo box's frame and drop button) are drawn in the
// active style's colours instead, by subclassing the control; the system
// style leaves them to Windows.
void DrawInStyleColours(Control& control);

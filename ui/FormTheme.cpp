// How forms look in the active style: colours of native controls, the
// owner-drawn buttons, the background.

#include "ui/Form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
// clang-format on

#include <algorithm>
#include <string>

#include "ui/FormInternals.h"
#include "ui/PaintHelpers.h"
#include "ui/StyleManager.h"

bool SystemStyle() { return StyleManager::Instance().SystemStyleActive(); }

namespace {

// The keyboard focus: a dotted frame in the colour of the text it surrounds,
// which shows on every fill (DrawFocusRect inverts, and on a mid-tone accent
// the inversion hardly shows).
void DrawFocusMark(HDC dc, const RECT& r, Color color) {
    LOGBRUSH brush{BS_SOLID, color.Ref(), 0};
    // PS_ALTERNATE sets every other pixel and exists for cosmetic pens only, which are one pixel
    // wide.
    UniquePen pen(::ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr));
    SelectInDc selectPen(dc, pen.Get());
    // The hollow brush keeps Rectangle from filling over what the frame surrounds.
    SelectInDc selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)); }

std::wstring WindowText(HWND window) {
    // One place more than the length, for the terminator that GetWindowTextW writes. The reported
    // length can be larger than the real one, so the number of characters actually copied sets the
    // final size.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(0, ::GetWindowTextW(window, text.data(), static_cast<int>(text.size())))));
    return text;
}

// An edit shows its cue while it is empty and has no focus; and Windows
// draws a disabled edit's text grey on any background. Both are drawn here in
// the style's colours: the cue on the edit colour, a disabled edit (the
// locked name) in the disabled colours, so it does not read as empty.
// Wine draws an edit's border inside the client area (there is no frame
// around it); Windows draws it in the frame.
bool BorderInsideClient(HWND edit) {
    RECT window;
    RECT client;
    ::GetWindowRect(edit, &window);
    ::GetClientRect(edit, &client);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height. If they
    // equal the window's size, no frame lies outside the client area.
    return window.right - window.left == client.right && window.bottom - window.top == client.bottom;
}

void FrameInBorderColour(HDC dc, const RECT& r) {
    UniqueBrush border(::CreateSolidBrush(StyleManager::Instance().Active().editBorder.Ref()));
    ::FrameRect(dc, &r, border.Get());
}

// Paints the whole edit and returns true when it is disabled or shows its cue; otherwise returns
// false and leaves painting to the control. That choice has to come before BeginPaint, which
// clears the update region and would leave the control nothing to paint.
bool PaintEditInStyle(HWND edit, bool bordered) {
    const bool enabled = ::IsWindowEnabled(edit) != FALSE;
    std::wstring text = WindowText(edit);
    wchar_t cue[256] = {};
    // The test of cue[0] rules out an empty cue.
    const bool showsCue = text.empty() && ::GetFocus() != edit &&
                          ::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 256) && cue[0];
    if (enabled && !showsCue) return false;
    if (showsCue) text = cue;
    const wchar_t mask = static_cast<wchar_t>(::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0));
    // The window text of a password edit is the real password, so each character is replaced by
    // the mask: six characters become six marks. A cue is no secret and stays readable.
    if (mask && !showsCue) text.assign(text.size(), mask);

    const Palette& palette = StyleManager::Instance().Active();
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(edit, &paint);
    RECT client;
    ::GetClientRect(edit, &client);
    // A disabled edit that is empty shows its cue in the disabled colours.
    FillSolid(dc, client, (enabled ? palette.edit : palette.disabledBackground).Ref());
    if (bordered && BorderInsideClient(edit)) FrameInBorderColour(dc, client);
    // The edit's own formatting rectangle, so that the text stands where the control itself would
    // put it.
    RECT format{};
    ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    SelectInDc font(dc, FontOf(edit));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, (enabled ? palette.cueText : palette.disabledText).Ref());
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &format,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::EndPaint(edit, &paint);
    return true;
}

// A combo box draws its frame and drop button in system colours: light in a
// dark style. They are drawn over in the style's colours after the combo box
// has painted.
void PaintComboFrameInStyle(HWND combo) {
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (!::GetComboBoxInfo(combo, &info)) return;
    const Palette& palette = StyleManager::Instance().Active();
    const bool enabled = ::IsWindowEnabled(combo) != FALSE;
    // The button state comes from the combo box, so the face follows the mouse without any
    // tracking here.
    const bool pressed = info.stateButton & STATE_SYSTEM_PRESSED;
    const unsigned dpi = ::GetDpiForWindow(combo);
    WindowDc dc(combo);
    if (!dc.Get()) return;
    RECT client;
    ::GetClientRect(combo, &client);
    // The frame: the field's colour from the edge to the text field, then a
    // line in the edit border colour at the edge.
    const Color field = enabled ? palette.edit : palette.disabledBackground;
    UniqueBrush borderBrush(::CreateSolidBrush(palette.editBorder.Ref()));
    UniqueBrush fieldBrush(::CreateSolidBrush(field.Ref()));
    {
        // The text field and the button are cut out of the clip region so that the fill leaves
        // them alone. RestoreDC must undo this before the button is drawn, or that drawing would
        // be clipped away.
        const int saved = ::SaveDC(dc.Get());
        ::ExcludeClipRect(dc.Get(), info.rcItem.left, info.rcItem.top, info.rcItem.right, info.rcItem.bottom);
        ::ExcludeClipRect(dc.Get(), info.rcButton.left, info.rcButton.top, info.rcButton.right, info.rcButton.bottom);
        ::FillRect(dc.Get(), &client, fieldBrush.Get());
        ::RestoreDC(dc.Get(), saved);
    }
    ::FrameRect(dc.Get(), &client, borderBrush.Get());
    RECT button = info.rcButton;
    // Without a drop button only the frame is wanted.
    if (button.right <= button.left) return;
    // Disabled takes precedence over pressed.
    const Color face = !enabled ? palette.disabledBackground : (pressed ? palette.buttonPressed : palette.button);
    FillSolid(dc.Get(), button, face.Ref());
    // A chevron pointing down, in the button's text colour.
    const Color glyph = enabled ? palette.buttonText : palette.disabledText;
    // MulDiv rounds to the nearest, so the line is 1 pixel wide at 96 DPI and 2 at 144.
    UniquePen pen(::CreatePen(PS_SOLID, std::max(1, MulDiv(1, static_cast<int>(dpi), 96)), glyph.Ref()));
    SelectInDc selectPen(dc.Get(), pen.Get());
    const int half = MulDiv(4, static_cast<int>(dpi), 96);
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2 + half / 4;
    // At 96 DPI half is 4 and the points are (cx - 4, cy - 2), (cx, cy + 2) and (cx + 5, cy - 3).
    // Polyline leaves out the last pixel, so the third point lies one step further along the slope
    // and the visible arm ends level with the left one.
    const POINT chevron[] = {{cx - half, cy - half / 2}, {cx, cy + half / 2}, {cx + half + 1, cy - half / 2 - 1}};
    ::Polyline(dc.Get(), chevron, 3);
}

// Subclass procedure for edits that stand alone and for the text field inside a combo box. The
// reference data tells them apart: 1 for an edit with a border to recolour, 0 for a combo box's
// field, whose surrounding frame PaintComboFrameInStyle draws.
LRESULT CALLBACK StyledEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR bordered) {
    switch (message) {
        case WM_PAINT: {
            // Also in the system style: its grey text can be too light to read.
            if (PaintEditInStyle(window, bordered != 0)) return 0;
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            // The control has just painted its own border over the client area, so the style's
            // border can only go on top afterwards.
            if (bordered && !SystemStyle() && BorderInsideClient(window)) {
                WindowDc dc(window);
                RECT client;
                ::GetClientRect(window, &client);
                if (dc.Get()) FrameInBorderColour(dc.Get(), client);
            }
            return result;
        }
        case WM_NCPAINT: {
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            if (!SystemStyle() && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_BORDER)) {
                // The border Windows draws in its frame colour, in the style's.
                HDC dc = ::GetWindowDC(window);
                // GetWindowRect gives screen coordinates, while a window DC counts from the
                // window's own corner; the rectangle is therefore moved to 0,0.
                RECT frame;
                ::GetWindowRect(window, &frame);
                ::OffsetRect(&frame, -frame.left, -frame.top);
                FrameInBorderColour(dc, frame);
                ::ReleaseDC(window, dc);
            }
            return result;
        }
        case WM_ENABLE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The cue shows only without the focus, a disabled edit differs.
            ::InvalidateRect(window, nullptr, TRUE);
            // The edit still gets the message, which it needs for its caret and its own state.
            break;
        // The last message a window gets, so the subclass is taken off here and the message is
        // still passed on below.
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(window, StyledEditProc, 0);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK StyledComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR control) {
    switch (message) {
        case WM_PAINT: {
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            // systemLook is read at each paint, so setting it after the control was made still
            // takes effect. The control's own painting has to be finished first, or it would cover
            // the frame.
            if (!SystemStyle() && !reinterpret_cast<const Control*>(control)->systemLook) PaintComboFrameInStyle(window);
            return result;
        }
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(window, StyledComboProc, 0);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// Attaches the subclass that fits the control's kind; buttons, static texts and panels are left as
// they are.
void DrawInStyleColours(Control& control) {
    switch (control.Kind()) {
        case ControlKind::Edit:
        case ControlKind::PasswordEdit:
            ::SetWindowSubclass(control.Hwnd(), StyledEditProc, 0, 1);  // with a border
            break;
        case ControlKind::ComboEdit:
        case ControlKind::ComboList: {
            // The control outlives its window: it destroys it.
            ::SetWindowSubclass(control.Hwnd(), StyledComboProc, 0, reinterpret_cast<DWORD_PTR>(&control));
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            // The text field of an editable combo box is an edit window of its own, so its cue and
            // disabled text need the edit's treatment as well.
            if (::GetComboBoxInfo(control.Hwnd(), &info) && info.hwndItem) {
                ::SetWindowSubclass(info.hwndItem, StyledEditProc, 0, 0);
            }
            break;
        }
        default:
            break;
    }
}

// Runs when the form is created and again when the style changes. The brushes are members because
// ColorControl hands out their handles, which Windows goes on using after the message has
// returned.
void Form::RefreshStyle() {
    const Palette& palette = StyleManager::Instance().Active();
    windowBrush_.Reset(::CreateSolidBrush(palette.window.Ref()));
    editBrush_.Reset(::CreateSolidBrush(palette.edit.Ref()));
    // The subscription starts in the constructor, so a style change can come before there is a
    // window.
    if (Hwnd()) InvalidateOwnWindows(Hwnd(), true);
}

void Form::PaintBackground(HDC dc, const RECT& client) {
    ::FillRect(dc, &client, windowBrush_.Get());
}

// Answers the WM_CTLCOLOR messages: sets the text colours in the DC and returns the brush for the
// background. The brush stays the property of the form or panel.
LRESULT Form::ColorControl(UINT message, HDC dc, HWND control) {
    const Palette& palette = StyleManager::Instance().Active();
    // A combo box's list is a window of its own; it takes the look of its box.
    HWND owner = control;
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    if (::lstrcmpiW(className, L"ComboLBox") == 0) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        // The list is not a child of its combo box, so the box is found by asking each one for its
        // list window.
        for (const auto& candidate : controls_) {
            if (IsCombo(candidate->Kind()) && ::GetComboBoxInfo(candidate->Hwnd(), &info) && info.hwndList == control) {
                owner = candidate->Hwnd();
            }
        }
    }
    Control* own = nullptr;
    // The parent test finds the combo box around an inner text field, but it also matches the
    // panel under a control. The last match wins: a panel has to exist before controls can be put
    // on it, so the control comes later in the list and is chosen over its panel.
    for (const auto& candidate : controls_) {
        if (candidate->Hwnd() == owner || candidate->Hwnd() == ::GetParent(owner)) own = candidate.get();
    }
    if (SystemStyle() || (own && own->systemLook)) {
        return DefaultProcedure(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    }
    // Disabled and read-only edits send WM_CTLCOLORSTATIC instead and take the colours at the end.
    const bool editLike = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const Control* panel = PanelOf(control);
    const Color* panelBackground = panel ? panel->Background() : nullptr;
    if (editLike) {
        ::SetTextColor(dc, palette.editText.Ref());
        ::SetBkColor(dc, palette.edit.Ref());
        return reinterpret_cast<LRESULT>(editBrush_.Get());
    }
    ::SetTextColor(dc, (panelBackground ? palette.panelText : palette.text).Ref());
    ::SetBkColor(dc, (panelBackground ? *panelBackground : palette.window).Ref());
    // Has to match the SetBkColor above: that colour fills behind the letters and the brush fills
    // the rest, so a difference would show as a box around the text.
    return reinterpret_cast<LRESULT>(panelBackground ? panel->backgroundBrush_.Get() : windowBrush_.Get());
}

// Draws push buttons in the style's colours; check boxes and radio buttons go on to DrawCheckMark.
void Form::DrawButton(const DRAWITEMSTRUCT& item) {
    const Palette& palette = StyleManager::Instance().Active();
    for (const auto& control : controls_) {
        if (control->Hwnd() == item.hwndItem && control->DrawnByStyle()) {
            DrawCheckMark(item, *control);
            return;
        }
    }
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    const bool isDefault = defaultButton_ && defaultButton_->Hwnd() == item.hwndItem;
    RECT r = item.rcItem;
    HDC dc = item.hDC;

    const Control* panel = PanelOf(item.hwndItem);
    const Color* panelBackground = panel ? panel->Background() : nullptr;
    // The rounded corners do not cover the whole rectangle, so what lies behind the button is
    // painted first.
    FillSolid(dc, r, (panelBackground ? *panelBackground : palette.window).Ref());
    Color fill = pressed ? palette.buttonPressed : (isDefault ? palette.accent : palette.button);
    Color text = isDefault && !pressed ? palette.accentText : palette.buttonText;
    // Last, so that disabled overrides both pressed and default.
    if (disabled) {
        fill = palette.disabledBackground;
        text = palette.disabledText;
    }
    UniqueBrush fillBrush(::CreateSolidBrush(fill.Ref()));
    UniquePen border(::CreatePen(PS_SOLID, 1, (isDefault ? Mix(palette.accent, palette.text, 40) : palette.buttonBorder).Ref()));
    {
        SelectInDc selectBrush(dc, fillBrush.Get());
        SelectInDc selectPen(dc, border.Get());
        // RoundRect takes the width and height of the corner ellipse, so 4 makes a curve with a
        // radius of 2.
        const int radius = Scale(4);
        ::RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
    }
    wchar_t caption[256] = {};
    ::GetWindowTextW(item.hwndItem, caption, 256);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text.Ref());
    // A caption wider than the button wraps, centred as a block.
    RECT measured = r;
    ::DrawTextW(dc, caption, -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    if (measured.right - measured.left > r.right - r.left || (::GetWindowLongW(item.hwndItem, GWL_STYLE) & BS_MULTILINE)) {
        RECT block = r;
        ::InflateRect(&block, -Scale(4), 0);
        // Measured again at the narrower width, since the wrapping decides the height.
        RECT height = block;
        ::DrawTextW(dc, caption, -1, &height, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        // DT_VCENTER works for single lines only, so the block is centred by hand: 30 pixels of
        // text in a button 40 high start 5 down. Text taller than the button starts at the top,
        // which keeps its first line visible.
        block.top = r.top + std::max(0, static_cast<int>((r.bottom - r.top) - (height.bottom - height.top)) / 2);
        ::DrawTextW(dc, caption, -1, &block, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    } else {
        ::DrawTextW(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Windows sets ODS_NOFOCUSRECT while keyboard cues are hidden, usually until the keyboard is
    // used.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = r;
        ::InflateRect(&focus, -Scale(3), -Scale(3));
        DrawFocusMark(dc, focus, text);
    }
}

void Form::DrawCheckMark(const DRAWITEMSTRUCT& item, const Control& control) {
    const Palette& palette = StyleManager::Instance().Active();
    const bool disabled = item.itemState & ODS_DISABLED;
    const bool pressed = item.itemState & ODS_SELECTED;
    // An owner-drawn button holds no check state in Windows, so the mark comes from the control.
    const bool checked = control.Checked();
    const bool radio = control.Kind() == ControlKind::RadioButton;
    HDC dc = item.hDC;
    const RECT r = item.rcItem;

    const Control* panel = PanelOf(item.hwndItem);
    const Color* panelBackground = panel ? panel->Background() : nullptr;
    const Color background = panelBackground ? *panelBackground : palette.window;
    FillSolid(dc, r, background.Ref());

    // The box or circle, 13 pixels at 96 DPI, centred on the caption's line.
    const int size = Scale(13);
    // In a row 20 pixels high, a box of 13 starts 7 / 2 = 3 pixels down.
    const int top = r.top + (r.bottom - r.top - size) / 2;
    const RECT box{r.left, top, r.left + size, top + size};
    const Color accent = disabled ? palette.disabledText : palette.accent;
    // When enabled, a checked box is filled with the accent as the ground for its tick, while a
    // checked radio button keeps a plain fill so that its accent dot stands out.
    const Color fill = disabled ? palette.disabledBackground
                                : (checked && !radio ? accent : (pressed ? palette.buttonPressed : palette.edit));
    const Color border = checked || pressed ? accent : palette.editBorder;
    {
        UniqueBrush fillBrush(::CreateSolidBrush(fill.Ref()));
        UniquePen borderPen(::CreatePen(PS_SOLID, std::max(1, Scale(1)), border.Ref()));
        SelectInDc selectBrush(dc, fillBrush.Get());
        SelectInDc selectPen(dc, borderPen.Get());
        if (radio) {
            ::Ellipse(dc, box.left, box.top, box.right, box.bottom);
        } else {
            ::RoundRect(dc, box.left, box.top, box.right, box.bottom, Scale(3), Scale(3));
        }
    }
    if (checked && radio) {
        UniqueBrush dotBrush(::CreateSolidBrush(accent.Ref()));
        UniquePen dotPen(::CreatePen(PS_SOLID, 1, accent.Ref()));
        SelectInDc selectBrush(dc, dotBrush.Get());
        SelectInDc selectPen(dc, dotPen.Get());
        // At 96 DPI this is 4 on each side, which leaves 5 of the 13 pixels for the dot.
        const int inset = Scale(3) + 1;
        ::Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
    } else if (checked) {
        UniquePen tick(::CreatePen(PS_SOLID, std::max(2, Scale(2)), (disabled ? palette.disabledBackground : palette.accentText).Ref()));
        SelectInDc selectPen(dc, tick.Get());
        // The tick is laid out on a grid of 13 and scales with the box: at a size of 26 it runs
        // from (6, 14) through (10, 18) to (20, 8), counted from the box's corner.
        const POINT points[] = {{box.left + size * 3 / 13, box.top + size * 7 / 13},
                                {box.left + size * 5 / 13, box.top + size * 9 / 13},
                                {box.left + size * 10 / 13, box.top + size * 4 / 13}};
        ::Polyline(dc, points, 3);
    }

    wchar_t caption[256] = {};
    ::GetWindowTextW(item.hwndItem, caption, 256);
    RECT text{box.right + Scale(4), r.top, r.right, r.bottom};
    ::SetBkMode(dc, TRANSPARENT);
    const Color textColor =
        disabled ? palette.disabledText : (panelBackground ? palette.panelText : palette.text);
    ::SetTextColor(dc, textColor.Ref());
    // Both branches below fill this in, because the focus frame needs the caption's real width and
    // height.
    RECT measured = text;
    if (::GetWindowLongW(item.hwndItem, GWL_STYLE) & BS_MULTILINE) {
        // A caption longer than the row wraps, centred on the box as a block.
        ::DrawTextW(dc, caption, -1, &measured, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        // Centred by hand as in DrawButton, with the same limit at the top of the row.
        text.top = r.top + std::max(0, static_cast<int>((r.bottom - r.top) - (measured.bottom - measured.top)) / 2);
        ::DrawTextW(dc, caption, -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    } else {
        ::DrawTextW(dc, caption, -1, &measured, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        ::DrawTextW(dc, caption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        const int height = measured.bottom - measured.top;
        // The frame hugs the caption and not the whole row. A caption 15 high in a row of 21 gives
        // a top of 3 - 1 = 2 and a bottom of 2 + 17 = 19, one pixel clear above and below. The
        // right edge stops at the row's end when the caption is wider.
        RECT focus{text.left - Scale(2), r.top + (r.bottom - r.top - height) / 2 - 1,
                   std::min<LONG>(measured.right + Scale(2), r.right), 0};
        focus.bottom = focus.top + height + 2;
        DrawFocusMark(dc, focus, textColor);
    }
}

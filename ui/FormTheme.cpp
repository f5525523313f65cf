// How forms look in the active style: colours of native controls, the
// owner-drawn buttons, the background.

#include "ui/Form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "ui/FormInternals.h"
#include "ui/StyleManager.h"

namespace {

bool SystemStyle() { return StyleManager::Instance().SystemStyleActive(); }

}  // namespace

void Form::RefreshStyle() {
    const Palette& palette = StyleManager::Instance().Active();
    windowBrush_.Reset(::CreateSolidBrush(palette.window.Ref()));
    editBrush_.Reset(::CreateSolidBrush(palette.edit.Ref()));
    if (Hwnd()) ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void Form::PaintBackground(HDC dc, const RECT& client) {
    ::FillRect(dc, &client, windowBrush_.Get());
}

LRESULT Form::ColorControl(UINT message, HDC dc, HWND control) {
    const Palette& palette = StyleManager::Instance().Active();
    // A combo box's list is a window of its own; it takes the look of its box.
    HWND owner = control;
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    if (::lstrcmpiW(className, L"ComboLBox") == 0) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        for (const auto& candidate : controls_) {
            if (IsCombo(candidate->Kind()) && ::GetComboBoxInfo(candidate->Hwnd(), &info) && info.hwndList == control) {
                owner = candidate->Hwnd();
            }
        }
    }
    Control* own = nullptr;
    for (const auto& candidate : controls_) {
        if (candidate->Hwnd() == owner || candidate->Hwnd() == ::GetParent(owner)) own = candidate.get();
    }
    if (SystemStyle() || (own && own->systemLook)) {
        return DefaultProcedure(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    }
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
    return reinterpret_cast<LRESULT>(panelBackground ? panel->backgroundBrush_.Get() : windowBrush_.Get());
}

void Form::DrawButton(const DRAWITEMSTRUCT& item) {
    const Palette& palette = StyleManager::Instance().Active();
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    const bool isDefault = defaultButton_ && defaultButton_->Hwnd() == item.hwndItem;
    RECT r = item.rcItem;
    HDC dc = item.hDC;

    const Control* panel = PanelOf(item.hwndItem);
    const Color* panelBackground = panel ? panel->Background() : nullptr;
    UniqueBrush background(::CreateSolidBrush((panelBackground ? *panelBackground : palette.window).Ref()));
    ::FillRect(dc, &r, background.Get());
    Color fill = pressed ? palette.buttonPressed : (isDefault ? palette.accent : palette.button);
    Color text = isDefault && !pressed ? palette.accentText : palette.buttonText;
    if (disabled) {
        fill = Mix(palette.button, palette.window, 120);
        text = Mix(palette.buttonText, palette.window, 150);
    }
    UniqueBrush fillBrush(::CreateSolidBrush(fill.Ref()));
    UniquePen border(::CreatePen(PS_SOLID, 1, (isDefault ? Mix(palette.accent, palette.text, 40) : palette.buttonBorder).Ref()));
    {
        SelectInDc selectBrush(dc, fillBrush.Get());
        SelectInDc selectPen(dc, border.Get());
        const int radius = Scale(4);
        ::RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
    }
    wchar_t caption[256] = {};
    ::GetWindowTextW(item.hwndItem, caption, 256);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text.Ref());
    ::DrawTextW(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = r;
        ::InflateRect(&focus, -Scale(3), -Scale(3));
        ::DrawFocusRect(dc, &focus);
    }
}

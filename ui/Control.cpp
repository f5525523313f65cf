/*
 * Gives native Windows controls and painted panels one interface over a window handle. The
 * constructor makes either a PanelWindow or a native child window, and hwnd_ then holds the handle
 * whichever of the two owns it. Outside the system style, buttons are switched to owner drawing,
 * and a check box or radio button then keeps its state in checked_ instead of in the window. A
 * panel stands between its children and the form, so it passes their notifications on to the root
 * window.
 */
#include "ui/Form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
// clang-format on

#include <algorithm>

#include "common/AppError.h"
#include "common/WinString.h"
#include "ui/FormInternals.h"
#include "ui/PaintHelpers.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kPanelClass[] = L"ZeltoVNCManagerPanel";

struct NativeClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle = 0;
};

NativeClass NativeClassFor(ControlKind kind) {
    constexpr DWORD base = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case ControlKind::Edit: return {L"EDIT", base | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL};
        case ControlKind::PasswordEdit: return {L"EDIT", base | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD};
        case ControlKind::ComboList: return {L"COMBOBOX", base | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST};
        case ControlKind::ComboEdit: return {L"COMBOBOX", base | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL};
        case ControlKind::PushButton: return {L"BUTTON", base | WS_TABSTOP | BS_PUSHBUTTON};
        case ControlKind::CheckBox: return {L"BUTTON", base | WS_TABSTOP | BS_AUTOCHECKBOX};
        case ControlKind::RadioButton: return {L"BUTTON", base | WS_TABSTOP | BS_AUTORADIOBUTTON};
        case ControlKind::StaticText: return {L"STATIC", base | SS_LEFT | SS_NOPREFIX};
        // Leaves the switch for the plain STATIC below; the constructor makes panels before it
        // asks for a native class.
        case ControlKind::Panel: break;  // a PanelWindow
    }
    return {L"STATIC", base};
}

}  // namespace

bool IsCombo(ControlKind kind) { return kind == ControlKind::ComboList || kind == ControlKind::ComboEdit; }

// --- PanelWindow -----------------------------------------------------------

PanelWindow::PanelWindow(Control& control, HWND parent, int id) : control_(control) {
    CreateParams params;
    params.className = kPanelClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    // Lets dialog keyboard navigation step into the panel, so Tab reaches the controls on it.
    params.exStyle = WS_EX_CONTROLPARENT;
    params.parent = parent;
    params.bounds = RECT{0, 0, 10, 10};
    params.classStyle = 0;
    params.id = id;
    CreateWindowFor(params);
}

LRESULT PanelWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            // What the controls on a panel report goes to their form.
            return ::SendMessageW(::GetAncestor(Hwnd(), GA_ROOT), message, wParam, lParam);
        case WM_ERASEBKGND:
            // Claims the erase as done: WM_PAINT fills the whole client area through a buffer, and
            // erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            BufferedWindowPaint paint(Hwnd());
            const RECT& client = paint.Client();
            const Palette& palette = StyleManager::Instance().Active();
            const Color* own = control_.Background();
            FillSolid(paint.Dc(), client, (own ? *own : palette.window).Ref());
            if (control_.onPaint) control_.onPaint(paint.Dc(), Rect{client.left, client.top, client.right, client.bottom});
            return 0;
        }
        default:
            return DefaultProcedure(message, wParam, lParam);
    }
}

Control* PanelOf(HWND control) {
    // A parent that is not a PanelWindow, such as the form itself, fails the cast and gives null.
    auto* panel = dynamic_cast<PanelWindow*>(WindowBase::FromHwnd(::GetParent(control)));
    return panel ? &panel->Owner() : nullptr;
}



// --- Control ---------------------------------------------------------------

Control::Control(Form& form, ControlKind kind, int id, Control* parent)
    : form_(form), kind_(kind), id_(id), parent_(parent) {
    HWND parentWindow = parent ? parent->Hwnd() : form.Hwnd();
    if (kind == ControlKind::Panel) {
        panel_ = std::make_unique<PanelWindow>(*this, parentWindow, id);
        hwnd_ = panel_->Hwnd();
        // Nothing below applies to a panel: window_ stays empty and panel_ owns the window.
        return;
    }
    const NativeClass native = NativeClassFor(kind);
    DWORD style = native.style;
    // The styles draw buttons, check boxes and radio buttons themselves: the
    // native ones stay light in a dark style.
    const bool checkable = kind == ControlKind::CheckBox || kind == ControlKind::RadioButton;
    if ((kind == ControlKind::PushButton || checkable) && !SystemStyle()) {
        // Button types are numbers sharing the low bits, not separate flags, so the old type is
        // cleared before the new one goes in. BS_AUTOCHECKBOX (3) is masked to 0 and then becomes
        // BS_OWNERDRAW (0xB); the other style bits stay.
        style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
        // An owner-drawn button keeps no check state of its own, so from here on Checked and
        // SetChecked use checked_. A push button has no state to keep and leaves this false.
        drawnByStyle_ = checkable;
    }
    // For a child window the menu argument carries the control's id, which comes back in the low
    // word of WM_COMMAND.
    HWND window = ::CreateWindowExW(native.exStyle, native.className, L"", style, 0, 0, 10, 10, parentWindow,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                    nullptr);
    if (!window) throw AppError(u"A control could not be created.");
    window_.Reset(window);
    hwnd_ = window;
    if (kind == ControlKind::PasswordEdit) ::SendMessageW(window, EM_SETPASSWORDCHAR, L'*', 0);
    DrawInStyleColours(*this);
}

Control::~Control() {
    // The panel's window goes before the controls' records it paints from.
    panel_.reset();
}

void Control::SetVisible(bool visible) {
    // Without a change there is no relayout of the form, so repeated calls cost nothing.
    if (visible_ == visible) return;
    visible_ = visible;
    ShowOwnWindow(Hwnd(), visible);
    form_.Relayout();
}

bool Control::Enabled() const { return ::IsWindowEnabled(Hwnd()) != FALSE; }

void Control::SetEnabled(bool enabled) { ::EnableWindow(Hwnd(), enabled ? TRUE : FALSE); }

std::u16string Control::Text() const {
    const int length = ::GetWindowTextLengthW(Hwnd());
    // One more than the reported length, for the terminating null. The reported length may exceed
    // the real text, so the string is then cut to the count actually copied, and to empty when
    // nothing was.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(Hwnd(), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return ToU16(text);
}

void Control::SetText(std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    // A drop-down list has no edit field to write into, so the text selects the item that equals
    // it, ignoring case. The search starts at -1, before the first item; a text that is not in the
    // list clears the selection.
    if (kind_ == ControlKind::ComboList) {
        const LRESULT index = ::SendMessageW(Hwnd(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(wide.c_str()));
        ::SendMessageW(Hwnd(), CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
        return;
    }
    ::SetWindowTextW(Hwnd(), wide.c_str());
}

bool Control::Checked() const {
    if (drawnByStyle_) return checked_;
    return ::SendMessageW(Hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::SetChecked(bool checked) {
    if (!drawnByStyle_) {
        ::SendMessageW(Hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    }
    // An unchanged state returns before the repaint, so clearing a whole radio group redraws just
    // the buttons that change.
    if (checked_ == checked) return;
    checked_ = checked;
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void Control::ToggleForClick() {
    // Native automatic buttons change their own state on a click; toggling here as well would undo
    // it.
    if (!drawnByStyle_) return;
    if (kind_ == ControlKind::CheckBox) {
        SetChecked(!checked_);
        return;
    }
    // A radio button: checked, and the others beside it (the same parent)
    // cleared, as an automatic radio button group does.
    for (const auto& other : form_.controls_) {
        // Radio buttons under another parent form a group of their own and keep their state, so
        // two panels can each have one checked.
        if (other.get() != this && other->kind_ == ControlKind::RadioButton && other->parent_ == parent_) {
            other->SetChecked(false);
        }
    }
    SetChecked(true);
}

void Control::SetCueBanner(std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    // Combo boxes and edit fields take the cue through different messages. TRUE for the edit field
    // keeps the cue visible while it has the focus but is still empty.
    if (IsCombo(kind_)) {
        ::SendMessageW(Hwnd(), CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    } else {
        ::SendMessageW(Hwnd(), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

void Control::SetHint(std::u16string_view hint) {
    // Kept even when the form has no tooltip window to show it.
    hint_ = hint;
    HWND tooltip = form_.tooltip_.Get();
    if (!tooltip) return;
    std::wstring text = ToWide(hint);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // The tool is identified by the control's window handle rather than by a rectangle, and the
    // tooltip subclasses that window to see its mouse messages itself.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = form_.Hwnd();
    info.uId = reinterpret_cast<UINT_PTR>(Hwnd());
    info.lpszText = text.data();
    ::SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // The old tool, matched by hwnd and uId, was removed just before, so a new hint replaces it
    // instead of being added twice. An empty hint therefore leaves the control without a tooltip.
    if (!text.empty()) ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Control::SetFont(FontSpec wanted) {
    // WM_SETFONT does not hand the font over: the handle from FontFor has to stay valid for as
    // long as the control uses it.
    font = std::move(wanted);
    ::SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontFor(font)), TRUE);
}

void Control::SetBackground(Color color) {
    hasBackground_ = true;
    background_ = color;
    // The brush is replaced before the repaint is requested, so the next paint finds the new
    // colour.
    backgroundBrush_.Reset(::CreateSolidBrush(color.Ref()));
    if (Hwnd()) ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

// Works for the combo box kinds alone, as the message is a combo box one. Adding an item does not
// select it.
void Control::AddItem(std::u16string_view item) {
    const std::wstring wide = ToWide(item);
    ::SendMessageW(Hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Control::Click() {
    // A disabled control ignores a click from code just as it ignores one from the mouse.
    if (!Enabled()) return;
    if (kind_ == ControlKind::PushButton) {
        // As the button reports a click: through the form's window procedure.
        ::SendMessageW(form_.Hwnd(), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), reinterpret_cast<LPARAM>(Hwnd()));
    } else if (kind_ == ControlKind::CheckBox || kind_ == ControlKind::RadioButton) {
        ::SendMessageW(Hwnd(), BM_CLICK, 0, 0);
    } else if (onClick) {
        // Kinds that are not buttons have no click message to send here, so their handler, if set,
        // is called directly.
        onClick();
    }
}

/*
 * Builds a top-level window of child controls, lays them out for its DPI and can run it as a modal
 * dialog. CreateForm comes before AddControl, because it sets the font and DPI that new controls
 * start with. Positions and font sizes are stored at 96 DPI and scaled when used, so a DPI change
 * needs only new fonts and another layout. OnMessage turns window messages into layout, painting
 * and the controls' handlers. EndModal just stores a result, which the message loop in ShowModal
 * watches for.
 */
#include "ui/Form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>

#include "common/WinString.h"
#include "ui/Application.h"
#include "ui/Dpi.h"
#include "ui/FormInternals.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kFormClass[] = L"ZeltoVNCManagerForm";
// At 96 DPI. Windows counts the open list in a combo box's window height, so LayoutChildren adds
// this to the height of the closed field.
constexpr int kComboDropHeight = 220;

}  // namespace

// --- Form ------------------------------------------------------------------

Form::Form() : styleSubscription_([this] { RefreshStyle(); }) {}

Form::~Form() {
    // First, so that a style change can no longer call RefreshStyle while the rest is taken down.
    styleSubscription_.Reset();
    tooltip_.Reset();
    // controls_ is declared before fonts_ and the brushes and would be destroyed after them;
    // clearing it here ends the controls while what they draw with still exists.
    controls_.clear();
}

void Form::CreateForm(HWND owner, std::u16string_view caption, Size clientAt96, const FontSpec& font, DWORD style,
                      DWORD exStyle) {
    formFont_ = font;
    dpi_ = DpiOf(owner);
    // At 144 DPI a client area of 400 by 300 starts as 600 by 450 and then grows by caption and
    // borders. Left and top can turn negative, so the size is taken as a difference below.
    RECT frame{0, 0, Scale(clientAt96.width), Scale(clientAt96.height)};
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    // Never larger than the work area of the owner's monitor (the primary
    // one without an owner), never off it.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    HMONITOR handle = owner ? ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                            : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    ::GetMonitorInfoW(handle, &monitor);
    const Rect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    Rect around = work;
    if (owner && ::IsWindowVisible(owner)) {
        RECT ownerRect;
        ::GetWindowRect(owner, &ownerRect);
        around = Rect{ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom};
    }
    const Rect placed = FitIntoWorkArea(CentreInWorkArea(Size{frame.right - frame.left, frame.bottom - frame.top}, around), work);
    const int x = placed.left;
    const int y = placed.top;
    const int width = placed.Width();
    const int height = placed.Height();

    CreateParams params;
    params.className = kFormClass;
    params.style = style;
    params.exStyle = exStyle;
    params.parent = owner;
    // A local of its own, because params.title only points at the text and must stay valid through
    // CreateWindowFor.
    const std::wstring title = ToWide(caption);
    params.title = title.c_str();
    params.bounds = RECT{x, y, x + width, y + height};
    CreateWindowFor(params);
    // Read again from the window itself, which may have opened on a monitor with another DPI than
    // the owner's.
    dpi_ = DpiOf(Hwnd());

    tooltip_.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd(), nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    // Setting a maximum width is also what lets a tooltip break into several lines.
    if (tooltip_) ::SendMessageW(tooltip_.Get(), TTM_SETMAXTIPWIDTH, 0, Scale(360));
    RefreshStyle();
}

// Ids count up from 1000, clear of IDOK and IDCANCEL, which OnMessage treats specially. The
// returned reference stays valid as more controls are added, since the vector holds pointers and
// not the controls themselves.
Control& Form::AddControl(ControlKind kind, Control* parent, std::u16string_view text) {
    auto control = std::make_unique<Control>(*this, kind, nextId_++, parent);
    control->font = formFont_;
    if (!text.empty()) control->SetText(text);
    ::SendMessageW(control->Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control->font)), FALSE);
    controls_.push_back(std::move(control));
    return *controls_.back();
}

// Returns the font for a spec at the current DPI, making it on first use. The form keeps
// ownership, and WM_DPICHANGED drops the whole list, so callers should ask again and not store the
// handle.
HFONT Form::FontFor(const FontSpec& wanted) {
    for (const auto& [known, font] : fonts_) {
        if (known == wanted) return font.Get();
    }
    UniqueFont font(::CreateFontW(-Scale(wanted.pixelHeight), 0, 0, 0, wanted.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, wanted.face.c_str()));
    HFONT handle = font.Get();
    fonts_.emplace_back(wanted, std::move(font));
    return handle;
}

int Form::WrappedTextHeightAt96(const Control& text, int widthPixels) {
    const std::wstring wide = ToWide(text.Text());
    WindowDc dc(text.Hwnd());
    if (!dc.Get()) return 0;
    // DT_CALCRECT keeps this width, wraps within it and extends the bottom to fit the text;
    // nothing is drawn.
    RECT area{0, 0, std::max(widthPixels, 1), 0};
    {
        SelectInDc font(dc.Get(), FontFor(text.font));
        ::DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &area,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    }
    const int dpi = static_cast<int>(dpi_);
    // Rounds up so that the last line is not cut off: 31 pixels at 144 DPI give (2976 + 143) / 144
    // = 21, where plain division would give 20.
    return (area.bottom * 96 + dpi - 1) / dpi;
}

void Form::ApplyFonts() {
    for (const auto& control : controls_) {
        ::SendMessageW(control->Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control->font)), TRUE);
    }
}

void Form::SetDefaultButton(Control* button) {
    defaultButton_ = button;
    // A native button shows that it is the default by its own frame; the
    // owner-drawn ones of the styles draw it (see DrawButton).
    const auto style = button ? ::GetWindowLongPtrW(button->Hwnd(), GWL_STYLE) : 0;
    // Owner-drawn buttons have a different value in the type bits. Giving them BS_DEFPUSHBUTTON
    // would replace it and stop their WM_DRAWITEM messages.
    if (button && (style & BS_TYPEMASK) == BS_PUSHBUTTON) {
        ::SendMessageW(button->Hwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

Control* Form::FindControl(int id) const {
    for (const auto& control : controls_) {
        if (control->Id() == id) return control.get();
    }
    return nullptr;
}

// Arranges the direct children of one parent (null means the form) and then each panel's children
// in coordinates starting at the panel's corner. The two lists are filled in step, so rects[i]
// belongs to children[i]. Hidden controls take part too, marked as not visible.
void Form::LayoutChildren(Control* parent, const Rect& area) {
    std::vector<Control*> children;
    std::vector<AlignItem> items;
    for (const auto& control : controls_) {
        if (control->Parent() != parent) continue;
        const Placement& p = control->placement;
        children.push_back(control.get());
        items.push_back(AlignItem{p.align,
                                  Rect::FromSize(Scale(p.design.left), Scale(p.design.top), Scale(p.design.Width()),
                                                 Scale(p.design.Height())),
                                  ScaleForDpi(p.margins, dpi_), p.alignWithMargins, control->Visible()});
    }
    const std::vector<Rect> rects = ArrangeAligned(area, items);
    for (std::size_t i = 0; i < children.size(); ++i) {
        Control& control = *children[i];
        control.bounds_ = rects[i];
        // The extra goes to the window only: bounds_ keeps the height of the closed field. At 144
        // DPI it is 330 pixels.
        const int extra = IsCombo(control.Kind()) ? Scale(kComboDropHeight) : 0;
        PlaceOwnWindow(control.Hwnd(), nullptr, rects[i].left, rects[i].top, rects[i].Width(),
                       rects[i].Height() + extra, SWP_NOZORDER);
        if (control.Kind() == ControlKind::Panel) {
            LayoutChildren(&control, Rect{0, 0, rects[i].Width(), rects[i].Height()});
        }
    }
}

void Form::Relayout() {
    if (!Hwnd()) return;
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    LayoutChildren(nullptr, LayoutArea(Rect{0, 0, client.right, client.bottom}));
    AfterLayout();
    // Moved and hidden controls leave spots behind them, on the form and on
    // the panels they sit on; the panels clip their children, so only
    // repainting the whole tree covers every spot. Embedded viewers paint
    // themselves.
    InvalidateOwnWindows(Hwnd());
}

// Adds up design heights, so it can be called before any layout. A control 24 high with margins of
// 6 above and below counts as 36 if it aligns with margins, else 24. Controls on a panel are left
// out, as the panel's own height stands for them.
int Form::DesignHeightOfAlignedControls() const {
    int height = 0;
    for (const auto& control : controls_) {
        const Placement& p = control->placement;
        if (control->Parent() || !control->Visible()) continue;
        if (p.align != Align::Top && p.align != Align::Bottom) continue;
        height += p.design.Height() + (p.alignWithMargins ? p.margins.top + p.margins.bottom : 0);
    }
    return height;
}

void Form::SetClientSizeAt96(Size size) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE));
    RECT frame{0, 0, Scale(size.width), Scale(size.height)};
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    RECT now;
    ::GetWindowRect(Hwnd(), &now);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Keep the form centred where it was.
    const int x = now.left + ((now.right - now.left) - width) / 2;
    // A form at top 100 with height 400 that shrinks to 300 moves to 100 + 100 / 2 = 150.
    const int y = now.top + ((now.bottom - now.top) - height) / 2;
    ::SetWindowPos(Hwnd(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

std::function<void(Form&)>& ModalHook() {
    static std::function<void(Form&)> hook;
    return hook;
}

}  // namespace

void Form::SetModalHookForTesting(std::function<void(Form&)> hook) { ModalHook() = std::move(hook); }

// Runs a message loop of its own until a result is set. The form is hidden afterwards, not
// destroyed, so the caller can still read its controls.
Form::ModalResult Form::ShowModal() {
    HWND owner = ::GetWindow(Hwnd(), GW_OWNER);
    // Remembered so that an owner that was already disabled stays disabled at the end.
    const bool ownerEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerEnabled) ::EnableWindow(owner, FALSE);
    result_ = ModalResult::None;
    Relayout();
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::SetForegroundWindow(Hwnd());
    // Posted, so it runs inside the loop below, after result_ has been reset; a hook that ends the
    // form at once therefore works.
    if (ModalHook()) PostToUiThread([this, hook = ModalHook()] { hook(*this); });

    MSG message;
    while (result_ == ModalResult::None) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // Zero means WM_QUIT, which is now off the queue and has to be posted anew with its exit
        // code.
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // the outer loop ends too
            result_ = ModalResult::Cancel;
            break;
        }
        if (got == -1) continue;
        // Handles keyboard navigation: Escape comes back to OnMessage as IDCANCEL, and Enter asks
        // for the default button through DM_GETDEFID.
        if (!::IsDialogMessageW(Hwnd(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // Give the owner back before hiding, so activation returns to it.
    if (ownerEnabled) ::EnableWindow(owner, TRUE);
    ::ShowWindow(Hwnd(), SW_HIDE);
    if (owner) ::SetActiveWindow(owner);
    return result_;
}

// The loop looks at the result only after the current message is finished, so a handler may go on
// using the form after this call.
void Form::EndModal(ModalResult result) { result_ = result; }

LRESULT Form::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Relayout();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            PaintBackground(reinterpret_cast<HDC>(wParam), client);
            return 1;
        }
        case WM_DPICHANGED: {
            // Set before the resize below: that can send WM_SIZE, whose layout must already scale
            // by the new DPI.
            dpi_ = HIWORD(wParam);
            // The controls keep their old fonts until they have the new ones.
            const auto oldFonts = std::move(fonts_);
            fonts_.clear();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyFonts();
            // Needed even if the size stayed the same and no WM_SIZE came.
            Relayout();
            return 0;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return ColorControl(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_BUTTON) break;
            DrawButton(*item);
            return TRUE;
        }
        case DM_GETDEFID:
            if (defaultButton_) return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
            return 0;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == IDCANCEL) {
                EndModal(ModalResult::Cancel);
                return 0;
            }
            if (id == IDOK) {
                // A disabled default button swallows Enter.
                if (defaultButton_ && defaultButton_->Enabled()) defaultButton_->Click();
                return 0;
            }
            Control* control = FindControl(id);
            if (!control) break;
            // A drawn check box reports a quick second click as a double click.
            const bool click = code == BN_CLICKED || (code == BN_DOUBLECLICKED && control->DrawnByStyle());
            // CBN_EDITCHANGE and BN_DOUBLECLICKED are both 5; without the DrawnByStyle test above,
            // typing in a combo box would count as a click.
            const bool change = code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
            // Before onClick, so that the handler already sees the new mark.
            if (click) control->ToggleForClick();
            if (click && control->onClick) control->onClick();
            if (change && control->onChange) control->onChange();
            return 0;
        }
        case WM_ACTIVATE: {
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = ::GetFocus();
                // Only a control of ours comes back: an embedded viewer
                // decides for itself when it takes the keyboard.
                lastFocus_ = focus && ::IsChild(Hwnd(), focus) && IsOwnWindow(focus) ? focus : nullptr;
                return 0;
            }
            HWND target = lastFocus_;
            // Also the way in on the first activation, when nothing is remembered yet.
            if (!target || !::IsWindowVisible(target) || !::IsWindowEnabled(target)) target = FirstFocus();
            if (!target) break;
            ::SetFocus(target);
            return 0;
        }
        case WM_CLOSE:
            // The message goes no further, because the default handling would destroy the window.
            EndModal(ModalResult::Cancel);
            return 0;
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}

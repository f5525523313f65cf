#include "ui/Form.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
// clang-format on

#include <algorithm>

#include "common/AppError.h"
#include "common/WinString.h"
#include "ui/Application.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kFormClass[] = L"ZeltoVNCManagerForm";
constexpr wchar_t kPanelClass[] = L"ZeltoVNCManagerPanel";
constexpr int kComboDropHeight = 220;

bool SystemStyle() { return StyleManager::Instance().SystemStyleActive(); }

// Panels pass what their controls report on to the form that owns them, and
// paint their background (and their own drawing) for the Control they belong
// to, which they keep in their user data.
LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* control = reinterpret_cast<const Control*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            return ::SendMessageW(::GetAncestor(window, GA_ROOT), message, wParam, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            RECT client;
            ::GetClientRect(window, &client);
            {
                BufferedPaint buffer(dc, paint.rcPaint);
                const Palette& palette = StyleManager::Instance().Active();
                const Color* own = control ? control->Background() : nullptr;
                UniqueBrush brush(::CreateSolidBrush((own ? *own : palette.window).Ref()));
                ::FillRect(buffer.Dc(), &client, brush.Get());
                if (control && control->onPaint) {
                    control->onPaint(buffer.Dc(), Rect{client.left, client.top, client.right, client.bottom});
                }
            }
            ::EndPaint(window, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterPanelClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PanelProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPanelClass;
    ::RegisterClassExW(&windowClass);
    registered = true;
}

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
        case ControlKind::Panel: return {kPanelClass, base | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    }
    return {L"STATIC", base};
}

bool IsCombo(ControlKind kind) { return kind == ControlKind::ComboList || kind == ControlKind::ComboEdit; }

}  // namespace

// --- Control ---------------------------------------------------------------

Control::Control(Form& form, ControlKind kind, int id, Control* parent)
    : form_(form), kind_(kind), id_(id), parent_(parent) {
    if (kind == ControlKind::Panel) RegisterPanelClass();
    const NativeClass native = NativeClassFor(kind);
    DWORD style = native.style;
    if (kind == ControlKind::PushButton && !SystemStyle()) style = (style & ~BS_PUSHBUTTON) | BS_OWNERDRAW;
    HWND parentWindow = parent ? parent->Hwnd() : form.Hwnd();
    HWND window = ::CreateWindowExW(native.exStyle, native.className, L"", style, 0, 0, 10, 10, parentWindow,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                    nullptr);
    if (!window) throw AppError(u"A control could not be created.");
    window_.Reset(window);
    if (kind == ControlKind::Panel) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (kind == ControlKind::PasswordEdit) ::SendMessageW(window, EM_SETPASSWORDCHAR, L'*', 0);
    if ((kind == ControlKind::CheckBox || kind == ControlKind::RadioButton) && !SystemStyle()) {
        // Themed check boxes ignore the text colour the style gives.
        ::SetWindowTheme(window, L"", L"");
    }
}

Control::~Control() = default;

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    ::ShowWindow(Hwnd(), visible ? SW_SHOWNA : SW_HIDE);
    form_.Relayout();
}

bool Control::Enabled() const { return ::IsWindowEnabled(Hwnd()) != FALSE; }

void Control::SetEnabled(bool enabled) { ::EnableWindow(Hwnd(), enabled ? TRUE : FALSE); }

std::u16string Control::Text() const {
    const int length = ::GetWindowTextLengthW(Hwnd());
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(Hwnd(), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return ToU16(text);
}

void Control::SetText(std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    if (kind_ == ControlKind::ComboList) {
        const LRESULT index = ::SendMessageW(Hwnd(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(wide.c_str()));
        ::SendMessageW(Hwnd(), CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
        return;
    }
    ::SetWindowTextW(Hwnd(), wide.c_str());
}

bool Control::Checked() const { return ::SendMessageW(Hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Control::SetChecked(bool checked) {
    ::SendMessageW(Hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Control::SetCueBanner(std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    if (IsCombo(kind_)) {
        ::SendMessageW(Hwnd(), CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    } else {
        ::SendMessageW(Hwnd(), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

void Control::SetHint(std::u16string_view hint) {
    hint_ = hint;
    HWND tooltip = form_.tooltip_.Get();
    if (!tooltip) return;
    std::wstring text = ToWide(hint);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = form_.Hwnd();
    info.uId = reinterpret_cast<UINT_PTR>(Hwnd());
    info.lpszText = text.data();
    ::SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (!text.empty()) ::SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Control::SetFont(FontSpec wanted) {
    font = std::move(wanted);
    ::SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontFor(font)), TRUE);
}

void Control::SetBackground(Color color) {
    hasBackground_ = true;
    background_ = color;
    backgroundBrush_.Reset(::CreateSolidBrush(color.Ref()));
    if (Hwnd()) ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

void Control::AddItem(std::u16string_view item) {
    const std::wstring wide = ToWide(item);
    ::SendMessageW(Hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Control::Click() {
    if (!Enabled()) return;
    if (kind_ == ControlKind::PushButton) {
        // As the button reports a click: through the form's window procedure.
        ::SendMessageW(form_.Hwnd(), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), reinterpret_cast<LPARAM>(Hwnd()));
    } else if (kind_ == ControlKind::CheckBox || kind_ == ControlKind::RadioButton) {
        ::SendMessageW(Hwnd(), BM_CLICK, 0, 0);
    } else if (onClick) {
        onClick();
    }
}

// --- Form ------------------------------------------------------------------

Form::Form() : styleSubscription_([this] { RefreshStyle(); }) {}

Form::~Form() {
    styleSubscription_.Reset();
    tooltip_.Reset();
    controls_.clear();
}

void Form::CreateForm(HWND owner, std::u16string_view caption, Size clientAt96, const FontSpec& font, DWORD style,
                      DWORD exStyle) {
    formFont_ = font;
    dpi_ = DpiOf(owner);
    RECT frame{0, 0, Scale(clientAt96.width), Scale(clientAt96.height)};
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Never larger than the screen, never off it.
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    RECT around = work;
    if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &around);
    const int x = std::clamp<int>(around.left + ((around.right - around.left) - width) / 2, work.left, work.right - width);
    const int y = std::clamp<int>(around.top + ((around.bottom - around.top) - height) / 2, work.top, work.bottom - height);

    CreateParams params;
    params.className = kFormClass;
    params.style = style;
    params.exStyle = exStyle;
    params.parent = owner;
    const std::wstring title = ToWide(caption);
    params.title = title.c_str();
    params.bounds = RECT{x, y, x + width, y + height};
    CreateWindowFor(params);
    dpi_ = DpiOf(Hwnd());

    tooltip_.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd(), nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    if (tooltip_) ::SendMessageW(tooltip_.Get(), TTM_SETMAXTIPWIDTH, 0, Scale(360));
    RefreshStyle();
}

Control& Form::AddControl(ControlKind kind, Control* parent, std::u16string_view text) {
    auto control = std::make_unique<Control>(*this, kind, nextId_++, parent);
    control->font = formFont_;
    if (!text.empty()) control->SetText(text);
    ::SendMessageW(control->Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control->font)), FALSE);
    controls_.push_back(std::move(control));
    return *controls_.back();
}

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
    RECT area{0, 0, std::max(widthPixels, 1), 0};
    {
        SelectInDc font(dc.Get(), FontFor(text.font));
        ::DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &area,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    }
    const int dpi = static_cast<int>(dpi_);
    return (area.bottom * 96 + dpi - 1) / dpi;
}

void Form::ApplyFonts() {
    for (const auto& control : controls_) {
        ::SendMessageW(control->Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control->font)), TRUE);
    }
}

void Form::RefreshStyle() {
    const Palette& palette = StyleManager::Instance().Active();
    windowBrush_.Reset(::CreateSolidBrush(palette.window.Ref()));
    editBrush_.Reset(::CreateSolidBrush(palette.edit.Ref()));
    if (Hwnd()) ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void Form::SetDefaultButton(Control* button) {
    defaultButton_ = button;
    // A native button shows that it is the default by its own frame; the
    // owner-drawn ones of the styles draw it (see DrawButton).
    const auto style = button ? ::GetWindowLongPtrW(button->Hwnd(), GWL_STYLE) : 0;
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
        const int extra = IsCombo(control.Kind()) ? Scale(kComboDropHeight) : 0;
        ::SetWindowPos(control.Hwnd(), nullptr, rects[i].left, rects[i].top, rects[i].Width(),
                       rects[i].Height() + extra, SWP_NOZORDER | SWP_NOACTIVATE);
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
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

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

Form::ModalResult Form::ShowModal() {
    HWND owner = ::GetWindow(Hwnd(), GW_OWNER);
    const bool ownerEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerEnabled) ::EnableWindow(owner, FALSE);
    result_ = ModalResult::None;
    Relayout();
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::SetForegroundWindow(Hwnd());
    if (ModalHook()) PostToUiThread([this, hook = ModalHook()] { hook(*this); });

    MSG message;
    while (result_ == ModalResult::None) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // the outer loop ends too
            result_ = ModalResult::Cancel;
            break;
        }
        if (got == -1) continue;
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

void Form::EndModal(ModalResult result) { result_ = result; }

void Form::PaintBackground(HDC dc, const RECT& client) {
    ::FillRect(dc, &client, windowBrush_.Get());
}

namespace {

// The panel a native control sits on, when it is one of this form's.
const Control* PanelOf(HWND control) {
    HWND parent = ::GetParent(control);
    wchar_t className[32] = {};
    ::GetClassNameW(parent, className, 32);
    if (::lstrcmpW(className, kPanelClass) != 0) return nullptr;
    return reinterpret_cast<const Control*>(::GetWindowLongPtrW(parent, GWLP_USERDATA));
}

}  // namespace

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
            dpi_ = HIWORD(wParam);
            // The controls keep their old fonts until they have the new ones.
            const auto oldFonts = std::move(fonts_);
            fonts_.clear();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyFonts();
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
                if (defaultButton_ && defaultButton_->Enabled()) defaultButton_->Click();
                return 0;
            }
            Control* control = FindControl(id);
            if (!control) break;
            const bool click = code == BN_CLICKED;
            const bool change = code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
            if (click && control->onClick) control->onClick();
            if (change && control->onChange) control->onChange();
            return 0;
        }
        case WM_ACTIVATE: {
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = ::GetFocus();
                lastFocus_ = focus && ::IsChild(Hwnd(), focus) ? focus : nullptr;
                return 0;
            }
            HWND target = lastFocus_;
            if (!target || !::IsWindowVisible(target) || !::IsWindowEnabled(target)) target = FirstFocus();
            if (!target) break;
            ::SetFocus(target);
            return 0;
        }
        case WM_CLOSE:
            EndModal(ModalResult::Cancel);
            return 0;
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}

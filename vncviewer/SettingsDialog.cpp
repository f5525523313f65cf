/*
 * Lets the user edit the viewer's settings in a small popup window and hands the result to a
 * callback on OK. The first Show creates the window and its controls; each Show then fills them
 * from the settings it is given, so edits dropped by Cancel do not come back. OK, Cancel and the
 * close box only hide the window, while Close destroys it. Fill and Read are mirror images and
 * both rely on the order in which AddControls filled the two lists.
 */
#include "vncviewer/SettingsDialog.h"

#include <iterator>

#include "vncviewer/DialogControls.h"

namespace viewer {
namespace {

constexpr wchar_t kClassName[] = L"ZeltoViewerSettings";
constexpr int kOk = IDOK;
constexpr int kCancel = IDCANCEL;
// The position here is also the index in the combo box: AddControls adds the names in this order,
// and Fill and Read convert by index. Entry 0 is the fallback for a name or selection that is not
// known.
constexpr const wchar_t* kEncodings[] = {L"Auto", L"Tight", L"Zrle", L"Zywrle", L"Hextile", L"Zlib", L"Raw"};

}  // namespace

void SettingsDialog::Show(HWND anchor, const ViewerSettings& current, ApplyFunction apply) {
    // Replaced on every Show, so OK calls the callback of the latest one even if the window was
    // already there.
    apply_ = std::move(apply);
    if (!Hwnd()) Create(anchor);
    Fill(current);
    ::ShowWindow(Hwnd(), SW_SHOW);
    ::SetForegroundWindow(Hwnd());
}

void SettingsDialog::Close() {
    // The window and its child controls go first, because the controls were given the font that is
    // released next.
    if (Hwnd()) ::DestroyWindow(Hwnd());
    font_.Reset();
}

void SettingsDialog::Create(HWND anchor) {
    // Stays all zero if the anchor's rectangle cannot be read; the window then opens at 40, 40.
    RECT anchorRect{};
    ::GetWindowRect(anchor, &anchorRect);
    CreateParams params;
    params.className = kClassName;
    params.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    params.exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    params.title = L"Viewer settings";
    // Sized to its controls once it knows its DPI (AddControls).
    params.bounds = {anchorRect.left + 40, anchorRect.top + 40, anchorRect.left + 50, anchorRect.top + 50};
    params.classStyle = 0;
    params.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    CreateWindowFor(params);
    AddControls();
}

void SettingsDialog::AddControls() {
    font_ = MessageFontFor(Hwnd());
    auto s = [this](int v) { return Scaled(Hwnd(), v); };
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
        return AddDialogControl(Hwnd(), font_.Get(), cls, text, style, x, y, w, h, id);
    };
    make(L"STATIC", L"Encoding:", SS_LEFT, 12, 15, 90, 20, 0);
    encoding_ = make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 110, 12, 170, 200, 101);
    make(L"STATIC", L"JPEG quality:", SS_LEFT, 12, 47, 90, 20, 0);
    quality_ = make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 110, 44, 170, 260, 102);
    viewOnly_ = make(L"BUTTON", L"View only (send no keys or mouse)", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 78, 268, 22, 103);
    scale_ = make(L"BUTTON", L"Scale the picture to the window", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 104, 268, 22, 104);
    resizeRemote_ = make(L"BUTTON", L"Resize the remote desktop to fit", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 130, 268, 22, 105);
    make(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 104, 166, 84, 26, kOk);
    make(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 196, 166, 84, 26, kCancel);
    for (const wchar_t* name : kEncodings) ::SendMessageW(encoding_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessageW(quality_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Lossless (no JPEG)"));
    // "Lossless" already holds index 0, so level n lands at index n + 1. Fill and Read apply the
    // same shift.
    for (int level = 0; level <= 9; ++level) {
        const std::wstring text = std::to_wstring(level) + (level == 0 ? L" (smallest)" : level == 9 ? L" (best)" : L"");
        ::SendMessageW(quality_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The client area ends 12 units past the Cancel button: 196 + 84 + 12 = 292 across and 166 +
    // 26 + 12 = 204 down. The frame is added around that, and SWP_NOMOVE keeps the position Create
    // chose.
    RECT frame{0, 0, s(292), s(204)};
    ::AdjustWindowRectExForDpi(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME,
                               ::GetDpiForWindow(Hwnd()));
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Encoding names match without regard to case, and an unknown one selects "Auto". A negative
// quality selects "Lossless"; quality 6 selects index 7, which Read turns back into 6.
void SettingsDialog::Fill(const ViewerSettings& settings) {
    int index = 0;
    for (int i = 0; i < static_cast<int>(std::size(kEncodings)); ++i) {
        if (::lstrcmpiW(kEncodings[i], settings.encoding.c_str()) == 0) index = i;
    }
    ::SendMessageW(encoding_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(quality_, CB_SETCURSEL, static_cast<WPARAM>(settings.jpegQuality < 0 ? 0 : settings.jpegQuality + 1), 0);
    ::SendMessageW(viewOnly_, BM_SETCHECK, settings.viewOnly ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageW(scale_, BM_SETCHECK, settings.scale ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageW(resizeRemote_, BM_SETCHECK, settings.resizeRemote ? BST_CHECKED : BST_UNCHECKED, 0);
}

ViewerSettings SettingsDialog::Read() const {
    ViewerSettings settings;
    const LRESULT encoding = ::SendMessageW(encoding_, CB_GETCURSEL, 0, 0);
    // With nothing selected the combo box answers CB_ERR, which is -1, so the index is checked
    // before it reaches the array.
    settings.encoding = kEncodings[(encoding >= 0 && encoding < static_cast<LRESULT>(std::size(kEncodings))) ? encoding : 0];
    const LRESULT quality = ::SendMessageW(quality_, CB_GETCURSEL, 0, 0);
    settings.jpegQuality = quality <= 0 ? -1 : static_cast<int>(quality) - 1;
    settings.viewOnly = ::SendMessageW(viewOnly_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    settings.scale = ::SendMessageW(scale_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    settings.resizeRemote = ::SendMessageW(resizeRemote_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return settings;
}

LRESULT SettingsDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (OnCommand(LOWORD(wParam))) return 0;
            break;
        // The default handling of WM_CLOSE would destroy the window; hiding keeps it and its
        // controls for the next Show.
        case WM_CLOSE: Hide(); return 0;
        default: break;
    }
    return DefaultProcedure(message, wParam, lParam);
}

bool SettingsDialog::OnCommand(int command) {
    // The combo boxes and check boxes send WM_COMMAND as well. Their ids are turned down here and
    // go on to the default procedure, so a changed control has no effect until OK reads it.
    if (command != kOk && command != kCancel) return false;
    // The callback gets the values before the window is hidden, and an empty callback is skipped.
    if (command == kOk && apply_) apply_(Read());
    Hide();
    return true;
}

void SettingsDialog::Hide() { ::ShowWindow(Hwnd(), SW_HIDE); }

}  // namespace viewer

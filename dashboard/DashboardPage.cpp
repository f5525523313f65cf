/*
 * Joins a search box to the card surface and keeps the text of the two the same. Typing in the box
 * raises EN_CHANGE, which hands the text to the view; a search changed by the view comes back
 * through onSearchChanged. The view fills the page and also decides where the box lies, so the box
 * is placed again whenever the view's size, scroll bar or DPI changes.
 */
#include "dashboard/DashboardPage.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "common/WinString.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kPageClass[] = L"ZeltoVNCManagerDashboardPage";
constexpr int kSearchId = 100;

// The buffer has room for the terminating null, and is then cut to the characters really copied.
std::u16string TextOf(HWND edit) {
    const int length = ::GetWindowTextLengthW(edit);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(0, ::GetWindowTextW(edit, text.data(), length + 1))));
    return ToU16(text);
}

}  // namespace

DashboardPage::DashboardPage(HWND parent) {
    CreateParams params;
    params.className = kPageClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_CONTROLPARENT;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    params.classStyle = 0;
    CreateWindowFor(params);

    // The search box first: it comes before the cards when Tab moves on.
    search_.Reset(::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                                    0, 0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSearchId)),
                                    ::GetModuleHandleW(nullptr), nullptr));
    ::SendMessageW(search_.Get(), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Search sessions"));
    view_ = std::make_unique<DashboardView>(Hwnd());
    // The box stays above the surface's heading, which it overlaps.
    ::SetWindowPos(search_.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    view_->onTypeToSearch = [this](std::u16string_view typed) { FocusSearch(typed); };
    // Written only when different: setting the text again at each keystroke would throw the caret
    // to the start. When it is set, the EN_CHANGE it raises ends in SetSearchText, which returns
    // at once for an equal text.
    view_->onSearchChanged = [this](const std::u16string& text) {
        if (TextOf(search_.Get()) != text) ::SetWindowTextW(search_.Get(), ToWide(text).c_str());
    };
    view_->onResized = [this] { PlaceSearchBox(); };
    ApplyFont();
}

DashboardPage::~DashboardPage() {
    // The box goes first, as its messages to this page are passed on to view_.
    search_.Reset();
    view_.reset();
}

void DashboardPage::SetDpi(unsigned dpi) {
    // The view takes the new DPI first, because the font and the box's place are both worked out
    // from it.
    view_->SetDpi(dpi);
    ApplyFont();
    PlaceSearchBox();
}

void DashboardPage::ApplyFont() {
    // A negative height asks for the character height without the internal leading: at 144 DPI, 14
    // becomes -21.
    font_.Reset(::CreateFontW(-ScaleForDpi(14, view_->Dpi()), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              L"Segoe UI"));
    ::SendMessageW(search_.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void DashboardPage::PlaceSearchBox() {
    // The view sits at the page's origin, so its coordinates serve for the box unchanged.
    const Rect box = view_->SearchBoxRect();
    ::SetWindowPos(search_.Get(), HWND_TOP, box.left, box.top, box.Width(), box.Height(), SWP_NOACTIVATE);
}

void DashboardPage::FocusSearch(std::u16string_view typed) {
    ::SetFocus(search_.Get());
    // With nothing typed, the whole text is selected so that the next key replaces it.
    if (typed.empty()) {
        ::SendMessageW(search_.Get(), EM_SETSEL, 0, -1);
        return;
    }
    // The caret goes to the end so that the typed characters are appended; EM_REPLACESEL then
    // raises EN_CHANGE, which runs the search.
    const int length = ::GetWindowTextLengthW(search_.Get());
    ::SendMessageW(search_.Get(), EM_SETSEL, length, length);
    ::SendMessageW(search_.Get(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(ToWide(typed).c_str()));
}

bool DashboardPage::HandleDialogCommand(int id) {
    if (::GetFocus() != search_.Get()) return false;
    if (id == IDOK) {
        // Shift+Enter opens every session the search leaves.
        if (::GetKeyState(VK_SHIFT) < 0 && view_->OpenAllShown()) return true;
        // Also reached by Shift+Enter when there is no search to open together. Enter counts as
        // handled even when no card matches.
        view_->OpenFirstMatch();
        return true;
    }
    if (id == IDCANCEL) {
        // The view empties the box through onSearchChanged.
        view_->SetSearchText(u"");
        ::SetFocus(view_->Hwnd());
        return true;
    }
    return false;
}

LRESULT DashboardPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            PlaceOwnWindow(view_->Hwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER);
            PlaceSearchBox();
            return 0;
        case WM_ERASEBKGND:
            // Nothing to erase: the view covers the whole page.
            return 1;
        case WM_SETFOCUS:
            ::SetFocus(view_->Hwnd());
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kSearchId && HIWORD(wParam) == EN_CHANGE) {
                view_->SetSearchText(TextOf(search_.Get()));
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT: {
            const Palette& palette = StyleManager::Instance().Active();
            // Under the system style the edit control keeps its default colours.
            if (StyleManager::Instance().SystemStyleActive()) break;
            ::SetTextColor(reinterpret_cast<HDC>(wParam), palette.editText.Ref());
            ::SetBkColor(reinterpret_cast<HDC>(wParam), palette.edit.Ref());
            // The control paints with this brush after the call has returned, so a member has to
            // keep it alive. Making it anew each time follows a change of style.
            editBrush_.Reset(::CreateSolidBrush(palette.edit.Ref()));
            return reinterpret_cast<LRESULT>(editBrush_.Get());
        }
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}

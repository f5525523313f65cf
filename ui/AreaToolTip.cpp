/*
 * Shows a tooltip over one rectangle of an owner window. Create registers a single tool, Set
 * changes its area and text, and the owner passes its messages to HandleMessage, which supplies
 * the text when the tooltip asks. Create has to run before Set.
 */
#include "ui/AreaToolTip.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR kToolId = 1;

}  // namespace

void AreaToolTip::Create(HWND owner, int maxWidth) {
    owner_ = owner;
    window_.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tooltip control subclasses the owner to watch the mouse, so the owner need not relay
    // mouse messages. The rectangle is still empty, so nothing shows before Set.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = kToolId;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(window_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(window_.Get(), TTM_SETMAXTIPWIDTH, 0, maxWidth);
}

void AreaToolTip::Set(const Rect& area, std::wstring text) {
    text_ = std::move(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner_;
    tool.uId = kToolId;
    // Without text the rectangle stays all zero, which no pointer position can hit.
    if (!text_.empty()) tool.rect = RECT{area.left, area.top, area.right, area.bottom};
    ::SendMessageW(window_.Get(), TTM_POP, 0, 0);
    ::SendMessageW(window_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool AreaToolTip::HandleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_NOTIFY || !window_) return false;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // The common header is checked before `info` is used as NMTTDISPINFOW, since other
    // notifications carry different structures.
    if (info->hdr.hwndFrom != window_.Get() || info->hdr.code != TTN_GETDISPINFOW) return false;
    // Lends the member's own buffer, so `text_` has to outlive the notification.
    info->lpszText = text_.data();
    result = 0;
    return true;
}

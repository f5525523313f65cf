/*
 * Carries text between the Windows clipboard and the server in both directions. Both methods
 * record the text in last_, and ToServer skips text equal to it, so that a copy is not sent back
 * and forth.
 */
#include "vncviewer/ViewerClipboard.h"

#include <algorithm>
#include <cstring>

namespace viewer {
namespace {

// The clipboard for this scope; another program may hold it for a moment.
class OpenClipboardScope {
public:
    OpenClipboardScope(HWND owner, int attempts) {
        for (int attempt = 0; attempt < attempts && !open_; ++attempt) {
            // No wait comes before the first try, so 5 attempts sleep at most 80 ms in total and 1
            // attempt does not sleep.
            if (attempt > 0) ::Sleep(20);
            open_ = ::OpenClipboard(owner) != FALSE;
        }
    }
    ~OpenClipboardScope() {
        if (open_) ::CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace

void ClipboardSync::FromServer(HWND window, const std::u16string& text) {
    // Recorded even if the clipboard turns out to be busy.
    last_ = text;
    const OpenClipboardScope clipboard(window, 1);
    if (!clipboard) return;
    ::EmptyClipboard();
    // CF_UNICODETEXT must end in a null character, hence the one extra.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (!memory) return;
    if (void* target = ::GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        ::GlobalUnlock(memory);
        // On success the clipboard owns the memory.
        if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
    } else {
        ::GlobalFree(memory);
    }
}

std::optional<std::u16string> ClipboardSync::ToServer(HWND window) {
    if (::GetClipboardOwner() == window) return std::nullopt;  // our own copy of the server's text
    std::u16string text;
    {
        const OpenClipboardScope clipboard(window, 5);
        if (!clipboard) return std::nullopt;
        // The handle stays the clipboard's: it is locked and read while the clipboard is open, and
        // not freed.
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const char16_t*>(::GlobalLock(data))) {
                // The block's size bounds the search in case the text has no terminator.
                const std::size_t limit = ::GlobalSize(data) / sizeof(char16_t);
                text.assign(chars, std::find(chars, chars + limit, u'\0'));
                ::GlobalUnlock(data);
            }
        }
    }
    if (text.empty() || text == last_) return std::nullopt;
    last_ = text;
    return text;
}

}  // namespace viewer

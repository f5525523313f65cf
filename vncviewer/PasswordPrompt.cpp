#include "vncviewer/PasswordPrompt.h"

#include <optional>

#include "common/WinString.h"
#include "common/WindowBase.h"
#include "vncviewer/DialogControls.h"

namespace viewer {
namespace {

constexpr wchar_t kClassName[] = L"ZeltoViewerPassword";
constexpr int kPasswordEdit = 101;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
constexpr DWORD kPollMs = 200;  // how often the loop looks at `stop` and the viewer's place

class PasswordWindow final : public WindowBase {
public:
    enum class State { Asking, Entered, Cancelled };

    PasswordWindow(HWND viewerWindow, const std::wstring& server) : viewer_(viewerWindow) {
        CreateParams params;
        params.className = kClassName;
        params.style = kStyle;
        params.exStyle = kExStyle;
        params.title = kPasswordPromptTitle;
        params.bounds = {0, 0, 10, 10};  // sized and placed once it knows its DPI
        params.classStyle = 0;
        params.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        CreateWindowFor(params);
        AddControls(server);
        FollowViewer();
    }
    ~PasswordWindow() override {
        // The typed text goes with the window; the edit is cleared first.
        if (edit_) ::SetWindowTextW(edit_, L"");
    }

    State Current() const { return state_; }
    std::u16string Typed() const {
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit_)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()))));
        std::u16string typed = ToU16(text);
        ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
        return typed;
    }
    void Cancel() { state_ = State::Cancelled; }

    // Modal for the viewer: the keyboard given to the viewer's window (by a
    // click, or by a host that embeds it meanwhile) comes back to the prompt.
    void KeepKeyboard() {
        const DWORD viewerThread = viewer_ ? ::GetWindowThreadProcessId(viewer_, nullptr) : 0;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (viewerThread && ::GetGUIThreadInfo(viewerThread, &info) && info.hwndFocus == viewer_) {
            ::SetForegroundWindow(Hwnd());
            ::SetFocus(edit_);
        }
    }

    // Centred over the viewer's window, again whenever that moved: a host
    // may embed the viewer (or move its tab) while the prompt shows.
    void FollowViewer() {
        RECT over{};
        if (!viewer_ || !::GetWindowRect(viewer_, &over) || over.right <= over.left) {
            over = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        }
        if (placedOver_ && ::EqualRect(&over, &*placedOver_)) return;
        placedOver_ = over;
        const UINT dpi = ::GetDpiForWindow(Hwnd());
        RECT frame{0, 0, Scaled(Hwnd(), 320), Scaled(Hwnd(), 118)};
        ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const int x = over.left + ((over.right - over.left) - width) / 2;
        const int y = over.top + ((over.bottom - over.top) - height) / 2;
        ::SetWindowPos(Hwnd(), HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_COMMAND:
                if (LOWORD(wParam) == IDOK) state_ = State::Entered;
                if (LOWORD(wParam) == IDCANCEL) state_ = State::Cancelled;
                return 0;
            case WM_CLOSE: state_ = State::Cancelled; return 0;
            default: break;
        }
        return DefaultProcedure(message, wParam, lParam);
    }

private:
    void AddControls(const std::wstring& server) {
        font_ = MessageFontFor(Hwnd());
        auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
            return AddDialogControl(Hwnd(), font_.Get(), cls, text, style, x, y, w, h, id,
                                    cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0);
        };
        const std::wstring question = L"The server " + server + L" asks for a password.";
        make(L"STATIC", question.c_str(), SS_LEFT | SS_ENDELLIPSIS, 12, 12, 296, 20, 0);
        make(L"STATIC", L"Password:", SS_LEFT, 12, 45, 70, 20, 0);
        edit_ = make(L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 84, 42, 224, 24, kPasswordEdit);
        make(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 80, 84, 26, IDOK);
        make(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 224, 80, 84, 26, IDCANCEL);
    }

    HWND viewer_;
    std::optional<RECT> placedOver_;  // the viewer's rectangle the prompt was last centred on
    HWND edit_ = nullptr;  // a child: it goes with the window
    UniqueFont font_;
    State state_ = State::Asking;
};

}  // namespace

std::optional<std::u16string> AskForPassword(HWND viewerWindow, const std::wstring& server,
                                             const std::atomic<bool>& stop) {
    PasswordWindow prompt(viewerWindow, server);
    ::ShowWindow(prompt.Hwnd(), SW_SHOW);
    ::SetForegroundWindow(prompt.Hwnd());
    ::SetFocus(::GetDlgItem(prompt.Hwnd(), kPasswordEdit));
    // Modal for this thread: its own loop, which also watches `stop`.
    while (prompt.Current() == PasswordWindow::State::Asking) {
        if (stop) {
            prompt.Cancel();
            break;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
        prompt.FollowViewer();
        prompt.KeepKeyboard();
        MSG message{};
        while (prompt.Current() == PasswordWindow::State::Asking && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Enter is OK and Escape Cancel, through the dialog keys.
            if (::IsDialogMessageW(prompt.Hwnd(), &message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (prompt.Current() != PasswordWindow::State::Entered) return std::nullopt;
    return prompt.Typed();
}

}  // namespace viewer

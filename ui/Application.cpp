/*
 * Provides the UI thread's message boxes, its message loop and a queue for work from other
 * threads. The questions consult replaceable test answers before they open a window. The loop
 * offers each message to the key preview, then to dialog navigation, then to normal dispatch.
 * Posted work waits in a locked queue until a message-only window, served by that same loop, runs
 * it; the dispatcher therefore has to be started before work is posted.
 */
#include "ui/Application.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "common/AppError.h"
#include "common/WinString.h"
#include "ui/WindowBase.h"

void ShowMessage(void* owner, const std::u16string& text) noexcept {
    if (ShowInTestDisplay(text)) return;
    ::MessageBoxW(static_cast<HWND>(owner), WidePtr(text), L"ZeltoVNC Manager", MB_OK);
}

namespace {

// A function-local static is constructed on first use, so it is ready whenever a setter or a
// question first needs it.
std::function<bool(const std::u16string&)>& TestAnswer() {
    static std::function<bool(const std::u16string&)> answer;
    return answer;
}

}  // namespace

void SetQuestionAnswerForTesting(std::function<bool(const std::u16string&)> answer) {
    TestAnswer() = std::move(answer);
}

bool AskYesNo(void* owner, const std::u16string& text) noexcept {
    if (TestAnswer()) {
        // An exception leaving a noexcept function would end the program, so a throwing answer
        // counts as No.
        try {
            return TestAnswer()(text);
        } catch (...) {
            return false;
        }
    }
    return ::MessageBoxW(static_cast<HWND>(owner), WidePtr(text), L"ZeltoVNC Manager",
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

namespace {

std::function<bool(const std::u16string&)>& TestCheck() {
    static std::function<bool(const std::u16string&)> answer;
    return answer;
}

}  // namespace

void SetCheckAnswerForTesting(std::function<bool(const std::u16string&)> answer) { TestCheck() = std::move(answer); }

std::optional<bool> AskOkCancelWithCheck(void* owner, const std::u16string& text,
                                         const std::u16string& check) noexcept {
    // The question's answer decides whether test mode applies. A check answer set on its own has
    // no effect, and the real dialog opens.
    if (TestAnswer()) {
        try {
            if (!TestAnswer()(text)) return std::nullopt;
            return TestCheck() && TestCheck()(check);
        } catch (...) {
            return std::nullopt;
        }
    }
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = static_cast<HWND>(owner);
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"ZeltoVNC Manager";
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = WidePtr(text);
    config.nDefaultButton = IDCANCEL;
    config.pszVerificationText = WidePtr(check);
    // Starts as Cancel, so only an explicit OK from the dialog counts as consent.
    int button = IDCANCEL;
    BOOL ticked = FALSE;
    // Looked up, not imported: common controls before version 6 lack it,
    // and a program without their manifest would not even load.
    using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // Finds the library only if it is already loaded, and adds no reference that would have to be
    // freed.
    HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
    const auto taskDialog = controls ? reinterpret_cast<TaskDialogFunction>(
                                           reinterpret_cast<void*>(::GetProcAddress(controls, "TaskDialogIndirect")))
                                     : nullptr;
    if (taskDialog && SUCCEEDED(taskDialog(&config, &button, nullptr, &ticked))) {
        // The tick is dropped on Cancel: callers can tell "cancelled" from "OK with the box
        // clear".
        if (button != IDOK) return std::nullopt;
        return ticked != FALSE;
    }
    // Without the task dialog (no common controls 6): the question alone,
    // and the box left clear.
    if (::MessageBoxW(static_cast<HWND>(owner), WidePtr(text), L"ZeltoVNC Manager",
                      MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        return std::nullopt;
    }
    return false;
}

namespace {

std::function<bool(const KeyPress&)>& KeyPreview() {
    static std::function<bool(const KeyPress&)> preview;
    return preview;
}

// Returns true when the key is used up and must go no further. WM_SYSKEYDOWN is included because
// key presses with Alt held arrive that way.
bool PreviewKey(const MSG& message) {
    if (!KeyPreview() || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) return false;
    KeyPress press;
    press.key = static_cast<unsigned>(message.wParam);
    // The high bit means "down" and makes the SHORT negative. Ctrl+S thus arrives as key 'S' with
    // only `control` set. GetKeyState matches the moment of the message being handled, not the
    // keyboard's present state.
    press.control = ::GetKeyState(VK_CONTROL) < 0;
    press.shift = ::GetKeyState(VK_SHIFT) < 0;
    press.alt = ::GetKeyState(VK_MENU) < 0;
    try {
        return KeyPreview()(press);
    } catch (const std::exception& error) {
        ShowException(error);
        // A handler that failed still counts as having taken the key, so the focused control does
        // not act on it too.
        return true;
    }
}

}  // namespace

void SetKeyPreview(std::function<bool(const KeyPress&)> preview) { KeyPreview() = std::move(preview); }

void HandleLoopMessage(MSG& message) {
    // The preview comes first, because IsDialogMessageW would otherwise consume keys such as Tab,
    // Enter and Escape.
    if (PreviewKey(message)) return;
    // Messages posted to the thread have no window; they skip the dialog step.
    HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // When this returns true the message has already been translated and dispatched, and doing so
    // again would handle it twice.
    if (root && ::IsDialogMessageW(root, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int RunMessageLoop() {
    MSG message;
    for (;;) {
        const BOOL result = ::GetMessageW(&message, nullptr, 0, 0);
        if (result == 0) return static_cast<int>(message.wParam);
        // After an error `message` holds nothing to handle.
        if (result == -1) continue;
        HandleLoopMessage(message);
    }
}

namespace {

constexpr UINT kRunQueuedWork = WM_APP + 1;

// A message-only window on the UI thread that runs the work other threads
// hand over.
class DispatcherWindow : public WindowBase {
public:
    DispatcherWindow() {
        CreateParams params;
        params.className = L"ZeltoVNCManagerDispatcher";
        params.style = 0;
        params.parent = HWND_MESSAGE;
        params.bounds = RECT{0, 0, 0, 0};
        params.classStyle = 0;
        CreateWindowFor(params);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// `lock` guards `queue` and `window`, which other threads reach through PostToUiThread.
struct Dispatcher {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    HWND window = nullptr;  // the DispatcherWindow's, for posting from any thread
    std::unique_ptr<DispatcherWindow> owner;  // used on the UI thread only
};

Dispatcher& TheDispatcher() {
    static Dispatcher dispatcher;
    return dispatcher;
}

// Runs everything queued, not one item per message, because PostToUiThread posts only when the
// queue was empty. Work added meanwhile is picked up by the same loop; a message left over from it
// finds the queue empty and does nothing.
LRESULT DispatcherWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunQueuedWork) return DefaultProcedure(message, wParam, lParam);
    Dispatcher& d = TheDispatcher();
    for (;;) {
        // Declared outside the locked block so that the work runs unlocked. It may call
        // PostToUiThread itself, which would deadlock if this thread still held the mutex.
        std::function<void()> work;
        {
            std::lock_guard guard(d.lock);
            if (d.queue.empty()) break;
            work = std::move(d.queue.front());
            d.queue.pop_front();
        }
        // Exceptions are shown here, so one failing item neither stops those behind it nor escapes
        // through the window procedure.
        try {
            work();
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(AppError(u""));
        }
    }
    return 0;
}

}  // namespace

void StartUiDispatcher() {
    Dispatcher& d = TheDispatcher();
    if (d.owner) return;
    // Created before the lock is taken, since creating a window already sends it messages.
    auto window = std::make_unique<DispatcherWindow>();
    std::lock_guard guard(d.lock);
    d.window = window->Hwnd();
    d.owner = std::move(window);
}

void StopUiDispatcher() {
    Dispatcher& d = TheDispatcher();
    // Receives the window from `owner` and, being declared outside the block, destroys it only
    // after the lock is released.
    std::unique_ptr<DispatcherWindow> window;
    {
        std::lock_guard guard(d.lock);
        window = std::move(d.owner);
        d.window = nullptr;
        d.queue.clear();
    }
    // Destroyed outside the lock: destruction runs window messages.
}

void PostToUiThread(std::function<void()> work) {
    Dispatcher& d = TheDispatcher();
    std::lock_guard guard(d.lock);
    if (!d.window) return;
    // One message is enough for a whole batch: three posts before the UI thread gets to run put
    // three items in the queue but send one message.
    const bool wasEmpty = d.queue.empty();
    d.queue.push_back(std::move(work));
    if (wasEmpty) ::PostMessageW(d.window, kRunQueuedWork, 0, 0);
}

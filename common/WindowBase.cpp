#include "common/WindowBase.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include "common/AppError.h"
#include "common/ErrorDisplay.h"

namespace {

// The program icon's resource id, in res/app.rc and res/vncviewer.rc alike.
constexpr WORD kProgramIcon = 1;

}  // namespace

WindowBase::~WindowBase() {
    if (HWND window = window_.Get(); window && ::IsWindow(window)) {
        // The object is going away: later messages of the dying window go
        // to the default procedure, never to a half-destroyed object.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

void WindowBase::CreateWindowFor(const CreateParams& params) {
    // The viewer makes windows on its connection thread too (its prompts).
    static std::mutex registering;
    static std::unordered_set<std::wstring> registered;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    std::unique_lock<std::mutex> lock(registering);
    if (registered.insert(params.className).second) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = params.classStyle;
        windowClass.lpfnWndProc = &WindowBase::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = params.cursor ? params.cursor : ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = params.background;
        windowClass.lpszClassName = params.className;
        if ((params.style & WS_CHILD) == 0) {
            // Top-level windows show the program's icon (resource 1) in the
            // title bar, the task bar and Alt+Tab; without one, Windows' own.
            windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
            windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                                                  ::GetSystemMetrics(SM_CXSMICON),
                                                                  ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        }
        if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            registered.erase(params.className);
            throw AppError(u"A window class could not be registered.");
        }
    }
    lock.unlock();
    const RECT& b = params.bounds;
    const bool defaultPlace = b.left == CW_USEDEFAULT;
    const bool defaultSize = defaultPlace && b.right == CW_USEDEFAULT;
    const int width = defaultSize ? CW_USEDEFAULT : defaultPlace ? b.right : b.right - b.left;
    const int height = defaultSize ? CW_USEDEFAULT : defaultPlace ? b.bottom : b.bottom - b.top;
    const bool child = (params.style & WS_CHILD) != 0;
    HMENU menuOrId = child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(params.id)) : nullptr;
    HWND window = ::CreateWindowExW(params.exStyle, params.className, params.title, params.style, b.left,
                                    defaultPlace ? CW_USEDEFAULT : b.top, width, height, params.parent, menuOrId,
                                    instance, this);
    if (!window) throw AppError(u"A window could not be created.");
}

WindowBase* WindowBase::FromHwnd(HWND window) {
    // Only a window whose procedure is the thunk keeps the object in its
    // user data.
    if (!window || ::GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&WindowBase::Procedure)) {
        return nullptr;
    }
    return reinterpret_cast<WindowBase*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT WindowBase::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure(message, wParam, lParam);
}

LRESULT WindowBase::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window_.Get(), message, wParam, lParam);
}

LRESULT CALLBACK WindowBase::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowBase* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_.Reset(window);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<WindowBase*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_.Release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(AppError(u""));
    }
    // The message is taken as handled: 0 is what a handler that did nothing
    // answers to nearly every message.
    return 0;
}

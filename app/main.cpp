// Entry point. The main window is still to come; until then the program
// shows a plain window that says so.

#include <windows.h>

namespace {

constexpr wchar_t kPlaceholderText[] =
    L"ZeltoVNC Manager\n\nThe dashboard is not built yet: this build holds the configuration store only.";

LRESULT CALLBACK PlaceholderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            RECT client;
            ::GetClientRect(window, &client);
            ::InflateRect(&client, -24, -24);
            ::SetBkMode(dc, TRANSPARENT);
            ::DrawTextW(dc, kPlaceholderText, -1, &client, DT_LEFT | DT_WORDBREAK);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PlaceholderProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"ZeltoVNCManagerPlaceholder";
    if (!::RegisterClassExW(&windowClass)) return 0;

    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"ZeltoVNC  Manager", WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 640, 240, nullptr, nullptr, instance, nullptr);
    if (!window) return 0;
    ::ShowWindow(window, showCommand);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

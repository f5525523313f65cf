// The shared frame's cost under Wine: a viewer process paints 1000 x 600
// five times a second, embedded in a host window of this process that draws
// its frame (viewer/WineFrameMirror), for a few seconds; printed: the CPU
// time of both processes as a share of one core, next to the same viewer
// painting its window directly (what it does on Windows, no frame shared).
// The X server's own work is not counted. Prints only.
//
// frame_bench.exe [seconds]      (starts itself with --viewer for the viewer)

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "common/UniqueHandle.h"
#include "common/WineFrameFormat.h"
#include "ui/WindowBase.h"
#include "viewer/WineFrameMirror.h"
#include "vncviewer/WineFrame.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr UINT kUpdateMs = 200;
constexpr wchar_t kViewerClass[] = L"ZeltoFrameBenchViewer";

// ---- the viewer process ---------------------------------------------------

// The host asks the viewer to start counting; the viewer's exit code is its
// CPU time since then, in milliseconds (Wine's GetProcessTimes answers
// every process handle with the caller's own times).
constexpr UINT kStartCounting = WM_APP + 1;

double CpuSeconds(HANDLE process);

struct ViewerState {
    double cpuAtStart = 0;
    bool shared = false;
    bool wholeFrame = true;
    int step = 0;
    viewer::WineFrame frame;
};
ViewerState* g_viewer = nullptr;

void PaintPicture(HDC dc, const RECT& area, int step) {
    // A colour that changes at every update over the area that changes.
    HBRUSH brush = ::CreateSolidBrush(RGB((step * 37) & 255, (step * 11 + 90) & 255, 255 - ((step * 23) & 255)));
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
}

LRESULT CALLBACK ViewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: {
            ++g_viewer->step;
            // The whole frame, or a clock-sized piece of it.
            const RECT piece{20, 20, 220, 60};
            ::InvalidateRect(window, g_viewer->wholeFrame ? nullptr : &piece, FALSE);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(window, &paint);
            HDC canvas = g_viewer->shared ? g_viewer->frame.Canvas(window, kWidth, kHeight) : nullptr;
            if (canvas) {
                PaintPicture(canvas, paint.rcPaint, g_viewer->step);
                ::BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
                         paint.rcPaint.bottom - paint.rcPaint.top, canvas, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
                g_viewer->frame.Publish(window, paint.rcPaint);
            } else {
                PaintPicture(dc, paint.rcPaint, g_viewer->step);
            }
            ::EndPaint(window, &paint);
            return 0;
        }
        case kStartCounting: g_viewer->cpuAtStart = CpuSeconds(::GetCurrentProcess()); return 0;
        case WM_CLOSE: ::DestroyWindow(window); return 0;
        case WM_DESTROY:
            ::PostQuitMessage(static_cast<int>((CpuSeconds(::GetCurrentProcess()) - g_viewer->cpuAtStart) * 1000.0));
            return 0;
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunViewer(bool shared, bool wholeFrame) {
    ViewerState state;
    state.shared = shared;
    state.wholeFrame = wholeFrame;
    g_viewer = &state;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ViewerProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kViewerClass;
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, kViewerClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
    ::SetTimer(window, 1, kUpdateMs, nullptr);
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    return static_cast<int>(message.wParam);
}

// ---- the host process ------------------------------------------------------

class HostPanel : public WindowBase {
public:
    explicit HostPanel(HWND parent) {
        CreateParams params;
        params.className = L"ZeltoFrameBenchHost";
        params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        params.parent = parent;
        params.bounds = RECT{0, 0, kWidth + 40, kHeight + 40};
        CreateWindowFor(params);
    }
    int notices = 0;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == FrameUpdatedMessage()) ++notices;
        if (mirror_.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
        return DefaultProcedure(message, wParam, lParam);
    }

private:
    WineFrameMirror mirror_;
};

double Seconds(const FILETIME& kernel, const FILETIME& user) {
    const auto value = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (value(kernel) + value(user)) / 1e7;
}

double CpuSeconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    return ::GetProcessTimes(process, &created, &exited, &kernel, &user) ? Seconds(kernel, user) : 0.0;
}

void Pump(DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
}

struct Result {
    double viewerCore = 0;  // share of one core, in percent
    double hostCore = 0;
    int notices = 0;
};

Result Measure(const wchar_t* viewerArguments, int seconds) {
    Result result;
    UniqueWindow frame(::CreateWindowExW(0, L"STATIC", L"frame bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                         0, 0, kWidth + 80, kHeight + 100, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                         nullptr));
    HostPanel panel(frame.Get());
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + viewerArguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("could not start the viewer process\n");
        return result;
    }
    UniqueHandle process(info.hProcess);
    ::CloseHandle(info.hThread);
    HWND viewer = nullptr;
    for (int i = 0; i < 100 && !viewer; ++i) {
        viewer = ::FindWindowW(kViewerClass, nullptr);
        if (!viewer) ::Sleep(50);
    }
    if (!viewer) {
        std::printf("the viewer's window did not appear\n");
        ::TerminateProcess(process.Get(), 1);
        return result;
    }
    // Embedded as the program embeds a viewer: re-parented into the panel.
    ::ShowWindow(viewer, SW_HIDE);
    ::SetParent(viewer, panel.Hwnd());
    ::SetWindowPos(viewer, nullptr, 20, 20, kWidth, kHeight, SWP_NOZORDER);
    ::ShowWindow(viewer, SW_SHOW);
    Pump(1500);  // settle: the first frame and the section

    const double hostBefore = CpuSeconds(::GetCurrentProcess());
    ::PostMessageW(viewer, kStartCounting, 0, 0);
    const int noticesBefore = panel.notices;
    const ULONGLONG start = ::GetTickCount64();
    Pump(static_cast<DWORD>(seconds) * 1000);
    const double wall = static_cast<double>(::GetTickCount64() - start) / 1000.0;
    result.hostCore = 100.0 * (CpuSeconds(::GetCurrentProcess()) - hostBefore) / wall;
    result.notices = panel.notices - noticesBefore;

    // The viewer's window is ours to release before it closes, as the
    // program does; its end is awaited with the messages running.
    ::SetParent(viewer, nullptr);
    ::PostMessageW(viewer, WM_CLOSE, 0, 0);
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    while (::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT && ::GetTickCount64() < deadline) Pump(50);
    DWORD viewerMs = 0;
    if (!::GetExitCodeProcess(process.Get(), &viewerMs) || viewerMs == STILL_ACTIVE) {
        ::TerminateProcess(process.Get(), 1);
        std::printf("the viewer did not end\n");
        viewerMs = 0;
    }
    result.viewerCore = 100.0 * (viewerMs / 1000.0) / wall;
    return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcscmp(argv[1], L"--viewer") == 0) {
        const bool shared = argc >= 3 && std::wcscmp(argv[2], L"shared") == 0;
        const bool whole = !(argc >= 4 && std::wcscmp(argv[3], L"piece") == 0);
        return RunViewer(shared, whole);
    }
    const int seconds = argc >= 2 ? std::max(1, _wtoi(argv[1])) : 20;
    std::printf("Shared frame under Wine%s: %d x %d, an update every %u ms, %d s per row\n",
                RunningUnderWine() ? "" : " (not under Wine: no frame is shared)", kWidth, kHeight, kUpdateMs, seconds);
    std::printf("%-44s %14s %14s %8s\n", "", "viewer % core", "host % core", "notices");
    const struct {
        const char* name;
        const wchar_t* arguments;
    } rows[] = {
        {"viewer paints itself, whole window changes", L"--viewer direct whole"},
        {"shared frame, whole frame changes", L"--viewer shared whole"},
        {"shared frame, a 200 x 40 piece changes", L"--viewer shared piece"},
    };
    for (const auto& row : rows) {
        const Result result = Measure(row.arguments, seconds);
        std::printf("%-44s %14.2f %14.2f %8d\n", row.name, result.viewerCore, result.hostCore, result.notices);
    }
    return 0;
}

// Times the program's start: from process creation to the painted
// dashboard, then memory and window handles once idle, and the cost of a
// scroll step. Each run is a process of its own; bench/run_dashboard_bench.sh
// runs them all next to an empty window started the same way.
//
//   dashboard_bench <folder> <sessions> <plain|encrypted> generate|dashboard|empty [typed]

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/uMainForm.h"
#include "bench/BenchConfig.h"
#include "dashboard/DashboardView.h"
#include "storage/ConfigLocation.h"
#include "storage/DlgPasswordBox.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

double SecondsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 1e7;
}

void PumpFor(int milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    while (::GetTickCount64() < end) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

BOOL CALLBACK CountWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

BOOL CALLBACK CountTopWindow(HWND window, LPARAM counter) {
    CountWindow(window, counter);
    ::EnumChildWindows(window, CountWindow, counter);
    return TRUE;
}

// The windows of this thread, children included: what a process has of its
// window handles.
int CountWindows() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountTopWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

void PrintIdle(const char* what, int sessions, const char* mode, double seconds) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    std::printf("%-9s %6d sessions %-9s painted after %6.3f s  working set %6.1f MB  private %6.1f MB  windows %3d  GDI %4lu\n",
                what, sessions, mode, seconds, static_cast<double>(memory.WorkingSetSize) / 1048576.0,
                static_cast<double>(memory.PrivateUsage) / 1048576.0, CountWindows(),
                ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
}

int EmptyWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"EmptyBenchWindow";
    ::RegisterClassExW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"empty", WS_OVERLAPPEDWINDOW, 0, 0, 1126, 675,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    const double seconds = SecondsSinceProcessStart();
    PumpFor(1000);
    PrintIdle("empty", 0, "-", seconds);
    ::DestroyWindow(window);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: dashboard_bench <folder> <sessions> <plain|encrypted> generate|dashboard|empty [typed]\n", stderr);
        return 2;
    }
    SetConfigFolderForTesting(argv[1]);
    const int count = std::stoi(argv[2]);
    const bool encrypted = std::wstring(argv[3]) == L"encrypted";
    const std::wstring phase = argv[4];
    if (phase == L"generate") {
        WriteBenchConfig(count, encrypted);
        return 0;
    }
    if (phase == L"empty") return EmptyWindow();

    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    StyleManager::Instance().TrySetStyle(u"Windows10 Blue");
    // The start-up prompt of an encrypted file: answered at once, or after
    // a second as a person types ("typed").
    const bool typed = argc > 5 && std::wstring(argv[5]) == L"typed";
    double prompted = 0;
    double answered = 0;
    Form::SetModalHookForTesting([&](Form& form) {
        if (auto* prompt = dynamic_cast<TPasswordDialog*>(&form)) {
            prompted = SecondsSinceProcessStart();
            if (typed) ::Sleep(1000);
            prompt->EditNewPass->SetText(kBenchPassword);
            answered = SecondsSinceProcessStart();
            prompt->ButtonOK->Click();
        }
    });
    const double ready = SecondsSinceProcessStart();
    TMainForm form;
    const double made = SecondsSinceProcessStart();
    form.FormCreate();
    form.Show();
    ::RedrawWindow(form.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double seconds = SecondsSinceProcessStart();
    PumpFor(1000);
    PrintIdle("dashboard", count, encrypted ? "encrypted" : "plain", seconds);
    // Where the start went: the process and the UI up to the main window,
    // the window with its cards (the file read, the cards' values, the cards
    // made), then its first paint.
    std::printf("          start: %.3f s to the main window, %.3f s making it with its cards, %.3f s to paint it\n",
                ready, made - ready, seconds - made);
    if (answered > 0) {
        std::printf("          the password prompt after %.3f s; from the password to the painted dashboard %.3f s\n",
                    prompted, seconds - answered);
    }

    // Scrolling: the cost of one painted step down the dashboard.
    DashboardView& view = form.Dashboard();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kSteps = 100;
    for (int i = 0; i < kSteps; ++i) {
        ::SendMessageW(view.Hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
        ::UpdateWindow(view.Hwnd());
    }
    const double perStep = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kSteps;
    std::printf("          scrolling: %.2f ms per painted step (offset now %d of %d)\n", perStep, view.ScrollOffset(),
                view.ContentHeight());

    // Finding a session by typing: each keystroke filters every card and
    // paints the result.
    if (count > 0) {
        const std::u16string typed = BenchSessionName(count / 2);
        double longest = 0;
        double total = 0;
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            const auto keyStart = std::chrono::steady_clock::now();
            view.SetSearchText(typed.substr(0, length));
            ::UpdateWindow(view.Hwnd());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - keyStart).count();
            longest = std::max(longest, ms);
            total += ms;
        }
        std::printf("          search: %.2f ms per keystroke on average, %.2f ms at most (%zu keys, %zu cards left)\n",
                    total / static_cast<double>(typed.size()), longest, typed.size(), view.FlowCount());
    }
    StopUiDispatcher();
    return 0;
}

// Times the viewer hosting with the contract viewer, which shows its window
// at once: a click on a card until the viewer is fitted in its tab; then,
// with 1, 10 and 50 sessions open, the window handles an open session costs,
// one fitting pass over all viewers, the longest stretch the UI thread is
// busy while the size thread's passes run, and closing the program.
//
//   hosting_bench <config folder>
//
// Prints figures; asserts nothing. bench/run_hosting_bench.sh runs it.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/uMainForm.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/uFrmCard.h"
#include "storage/ConfigLocation.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheetlist.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

BOOL CALLBACK CountWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

BOOL CALLBACK CountTopWindow(HWND window, LPARAM counter) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId()) return TRUE;
    CountWindow(window, counter);
    ::EnumChildWindows(window, CountWindow, counter);
    return TRUE;
}

// This process's windows, children included. The viewers' windows are
// another process's and are counted apart.
int OwnWindows(HWND mainWindow, int viewersInside) {
    int count = 0;
    ::EnumWindows(CountTopWindow, reinterpret_cast<LPARAM>(&count));
    (void)mainWindow;
    return count - viewersInside;  // EnumChildWindows also lists the embedded viewers
}

// The longest gap between two runs of posted work while `duration` passes:
// how long the UI thread was busy at a stretch.
double LongestBusyStretch(std::chrono::milliseconds duration) {
    double longest = 0;
    auto last = Clock::now();
    const auto end = last + duration;
    bool pending = false;
    while (Clock::now() < end) {
        if (!pending) {
            pending = true;
            PostToUiThread([&] {
                const auto now = Clock::now();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                pending = false;
            });
        }
        MSG message;
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT) == WAIT_OBJECT_0) {
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
    return longest;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures appear as they come
    SetConfigFolderForTesting(argv[1]);
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    StyleManager::Instance().SetStyle(u"Windows10");

    constexpr int kSessions = 50;
    {
        SettingsManager store;
        for (int i = 0; i < kSessions; ++i) {
            SessionSettings s;
            s.host = u"127.0.0.1:1";  // nothing answers: no server is needed
            store.Settings() = s;
            store.SaveSession(u"Bench " + ToU16(std::to_wstring(i)), u"");
        }
    }

    auto form = std::make_unique<TMainForm>();
    form->Show();
    Pump();
    const int baseWindows = OwnWindows(form->Hwnd(), 0);
    std::printf("main window alone: %d windows\n", baseWindows);

    double firstClick = 0;
    for (int open = 0; open < kSessions; ++open) {
        const std::u16string name = u"Bench " + ToU16(std::to_wstring(open));
        const auto start = Clock::now();
        CardList::Instance().Find(name)->RelativePanel2Click();  // returns once the viewer is fitted
        const double ms = MillisecondsSince(start);
        std::fprintf(stderr, "opened %d in %.1f ms\n", open + 1, ms);
        if (open == 0) firstClick = ms;
        Pump();
        const int count = open + 1;
        if (count == 1 || count == 10 || count == kSessions) {
            const int windows = OwnWindows(form->Hwnd(), count);
            const auto passStart = Clock::now();
            constexpr int kPasses = 20;
            for (int i = 0; i < kPasses; ++i) TabSheetList::Instance().FitAll();
            const double pass = MillisecondsSince(passStart) / kPasses;
            const double busy = LongestBusyStretch(std::chrono::milliseconds(3000));
            std::printf("%2d open: click to fitted %6.1f ms  windows %4d (%.1f a session)  fitting pass %6.3f ms  "
                        "longest busy stretch %5.1f ms\n",
                        count, ms, windows, static_cast<double>(windows - baseWindows) / count, pass, busy);
        }
    }
    std::printf("first click to fitted: %.1f ms\n", firstClick);

    const auto closeStart = Clock::now();
    form->FormClose();
    form.reset();
    std::printf("closing with %d viewers open: %.1f ms\n", kSessions, MillisecondsSince(closeStart));
    StopUiDispatcher();
    return 0;
}

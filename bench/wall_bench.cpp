// The wall of running sessions with 4, 16 and 36 live tiles: contract
// viewers (started by the program as it starts "vncviewer.exe") that paint
// a changing picture five times a second and, under Wine, share each paint,
// which the tiles draw. For each count, over a few seconds on the wall: the
// UI thread's CPU time as a share of one core, the longest stretch the UI
// thread was busy, and the process's memory.
//
//   wall_bench <config folder> [seconds]
//
// Prints figures; asserts nothing. bench/run_wall_bench.sh runs it.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/uMainForm.h"
#include "common/WinString.h"
#include "common/WineFrameFormat.h"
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

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

double ThreadCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Figures {
    double cpuShare = 0;      // of one core
    double longestBusy = 0;   // ms
    double framesDrawn = 0;   // frame notices a second
};

// Runs the UI loop for `duration`: the CPU time it took, and the longest gap
// between two runs of posted work (how long the UI thread was busy at a stretch).
Figures RunLoop(std::chrono::milliseconds duration) {
    Figures figures;
    const double cpuStart = ThreadCpuSeconds();
    auto last = Clock::now();
    const auto start = last;
    const auto end = last + duration;
    bool pending = false;
    long long notices = 0;
    while (Clock::now() < end) {
        if (!pending) {
            pending = true;
            PostToUiThread([&] {
                const auto now = Clock::now();
                figures.longestBusy =
                    std::max(figures.longestBusy, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                pending = false;
            });
        }
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT) == WAIT_OBJECT_0) {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == FrameUpdatedMessage()) ++notices;
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuShare = (ThreadCpuSeconds() - cpuStart) / seconds;
    figures.framesDrawn = static_cast<double>(notices) / seconds;
    return figures;
}

double MegabytesOf(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const int seconds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetConfigFolderForTesting(argv[1]);
    // Every viewer started from now on paints five times a second.
    ::SetEnvironmentVariableW(L"ZELTO_CONTRACT_BEHAVIOUR", L"frames=5");
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    StyleManager::Instance().SetStyle(u"Windows10");

    constexpr int kCounts[] = {4, 16, 36};
    constexpr int kSessions = 36;
    {
        SettingsManager store;
        for (int i = 0; i < kSessions; ++i) {
            SessionSettings s;
            s.host = u"127.0.0.1:1";  // the stand-in connects nowhere
            store.Settings() = s;
            store.SaveSession(u"Wall " + ToU16(std::to_wstring(i)), u"");
        }
    }

    auto form = std::make_unique<TMainForm>();
    form->Show();
    ::SetWindowPos(form->Hwnd(), nullptr, 0, 0, 1500, 950, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    std::printf("wall of live tiles, contract viewers at 5 updates a second, %d s each, %s\n", seconds,
                RunningUnderWine() ? "under Wine (tiles draw the shared frames)" : "on Windows");

    int open = 0;
    for (int count : kCounts) {
        form->Pages().SelectByUser(0);
        for (; open < count; ++open) {
            CardList::Instance().Find(u"Wall " + ToU16(std::to_wstring(open)))->RelativePanel2Click();
            Pump();
        }
        form->Pages().SelectByUser(form->WallPageIndex());
        RunLoop(std::chrono::milliseconds(1000));  // the tiles settle
        const Figures figures = RunLoop(std::chrono::seconds(seconds));
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof memory);
        const Rect tile = form->Wall().TilePicture(0);
        std::printf("%2d tiles (%d columns, %dx%d each): UI thread CPU %5.1f%% of a core, longest busy stretch "
                    "%6.1f ms, frame notices %6.1f/s, committed memory %6.1f MB, working set %6.1f MB\n",
                    form->Wall().TileCount(), form->Wall().Columns(), tile.Width(), tile.Height(),
                    figures.cpuShare * 100, figures.longestBusy, figures.framesDrawn,
                    MegabytesOf(memory.PagefileUsage), MegabytesOf(memory.WorkingSetSize));
    }

    form->FormClose();
    form.reset();
    StopUiDispatcher();
    return 0;
}

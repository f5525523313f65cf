// Times walks over the card list: for N cards on loopback whose servers all
// answer (one UDP responder serving them all) and for N whose servers never
// answer (a UDP socket that reads and never replies, a TCP listener that
// accepts and never greets), the time of one walk, for answering servers the
// same number of bare one-at-a-time alive checks for comparison, the CPU time
// the walking thread uses per walk, and the longest stretch the UI thread's
// message loop was busy (the longest time it could not take a message) while
// the results came in.
//
//   reach_bench [N ...]        (default 10 100 1000 answering, 100 1000 silent)
//   reach_bench silent N ...   only silent servers

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TcpGreeter.h"
#include "UdpResponder.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uFrmCard.h"
#include "reach/UdpPoll.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/Handles.h"

// Cards here are only probed, never opened.
static const CardHost kNoHost;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMilliseconds() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;
}

void RunFor(int cards, bool silent) {
    UdpResponder responder(silent ? UdpReply::None : UdpReply::Exact);
    // Silent: the same port on TCP accepts and says nothing.
    std::unique_ptr<TcpGreeter> listener;
    if (silent && responder.Bound()) listener = std::make_unique<TcpGreeter>("", responder.Port());
    if (!responder.Bound() || (silent && !listener->Bound())) {
        std::puts("no loopback port for the responder");
        return;
    }
    UniqueWindow window(
        ::CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 1126, 637, nullptr, nullptr, nullptr, nullptr));
    auto view = std::make_unique<DashboardView>(window.Get());
    std::vector<TfrmCard*> made;
    for (int i = 0; i < cards; ++i) {
        TfrmCard& card = view->AdoptCard(std::make_unique<TfrmCard>(kNoHost, *view));
        const std::u16string name = u"S" + AsciiToUtf16(std::to_string(100000 + i));
        CardList::Instance().Add(name, &card);
        card.SetSessionName(name);
        SessionSettings settings;
        settings.name = name;
        settings.host = responder.HostText();
        card.LoadSettings(settings);
        made.push_back(&card);
    }

    // The same number of bare alive checks one after the other, on this
    // thread (not for silent servers: a second each).
    const auto bareStart = Clock::now();
    int bareAlive = 0;
    for (int i = 0; i < cards && !silent; ++i) bareAlive += DMUdpPoll().IsAlive(responder.HostText()) ? 1 : 0;
    const double bare = Milliseconds(Clock::now() - bareStart);

    // Walks on a thread of their own, as the poll thread runs them, while
    // this thread runs the message loop. Several walks for small N: the
    // system's thread times tick coarsely (10 ms under Wine).
    const int walks = silent ? 2 : std::max(3, 1000 / cards);
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    double walkMs = 0;
    double worstWalkMs = 0;
    double cpuMs = 0;
    std::thread walker([&] {
        const double cpuStart = ThreadCpuMilliseconds();
        for (int i = 0; i < walks; ++i) {
            const auto start = Clock::now();
            CardList::Instance().PollAll();
            const double ms = Milliseconds(Clock::now() - start);
            walkMs += ms;
            worstWalkMs = std::max(worstWalkMs, ms);
        }
        cpuMs = ThreadCpuMilliseconds() - cpuStart;
        ::SetEvent(done.Get());
    });
    double longestBusy = 0;
    std::size_t messages = 0;
    HANDLE doneHandle = done.Get();
    for (;;) {
        const bool finished = ::WaitForSingleObject(doneHandle, 0) == WAIT_OBJECT_0;
        const auto busyStart = Clock::now();
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            ++messages;
        }
        longestBusy = std::max(longestBusy, Milliseconds(Clock::now() - busyStart));
        if (finished) break;
        ::MsgWaitForMultipleObjects(1, &doneHandle, FALSE, 100, QS_ALLINPUT);
    }
    walker.join();
    walkMs /= walks;
    cpuMs /= walks;

    int online = 0;
    for (const TfrmCard* card : made) online += card->State().online ? 1 : 0;
    std::printf(
        "%5d %s cards, %3d walks: walk %8.1f ms (%5.3f ms/card, worst walk %8.1f ms)  "
        "bare checks %8.1f ms (%5.3f ms/card)  poll-thread CPU %7.1f ms/walk (%5.3f ms/card)  "
        "longest UI busy stretch %4.1f ms  UI messages %zu  online %d/%d (bare %d/%d)\n",
        cards, silent ? "silent   " : "answering", walks, walkMs, walkMs / cards, worstWalkMs, bare, bare / cards,
        cpuMs, cpuMs / cards, longestBusy, messages, online, cards, bareAlive, cards);
    CardList::Instance().Clear();  // before the cards go with the view
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::pair<int, bool>> runs;  // cards, silent
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"silent") {
            silent = true;
        } else {
            runs.emplace_back(std::stoi(argv[i]), silent);
        }
    }
    if (runs.empty()) runs = {{10, false}, {100, false}, {1000, false}, {100, true}, {1000, true}};

    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    {
        // The module and Winsock start with the first probe; not timed.
        UdpResponder warmUp(UdpReply::Exact);
        DMUdpPoll().IsAlive(warmUp.HostText());
    }
    for (const auto& [cards, silentServers] : runs) RunFor(cards, silentServers);
    StopUiDispatcher();
    return 0;
}

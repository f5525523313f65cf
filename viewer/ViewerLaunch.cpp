#include "viewer/ViewerLaunch.h"

#include <algorithm>
#include <utility>

#include "common/WinString.h"
#include "viewer/ViewerCommandLine.h"

StartedViewer StartSessionViewer(const SessionSettings& settings, const std::u16string& sessionName) {
    const ViewerStart start = ViewerStartFor(settings, sessionName);
    StartedViewer started{sessionName, start.className, {}, 0};
    std::wstring commandLine = ToWide(start.commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        started.startError = ::GetLastError();
        return started;
    }
    ::CloseHandle(process.hThread);
    // The process is kept: only its window is embedded, and its end ends the session.
    started.process = LaunchedViewer{UniqueHandle(process.hProcess), process.dwProcessId};
    return started;
}

ViewerLaunch EmbedStartedViewer(StartedViewer started, PageControl& pages, const ViewerSearch& search) {
    if (!started.process.handle) return ViewerLaunch{LaunchOutcome::NotStarted, nullptr, started.startError};
    ViewerLaunch launch;
    launch.sheet = std::make_unique<TabSheet>(std::move(started.className), std::move(started.sessionName), pages,
                                              ToolbarPlacement::Top, search, std::move(started.process));
    launch.outcome = launch.sheet->Register() ? LaunchOutcome::Opened : LaunchOutcome::NoWindow;
    return launch;
}

ViewerLaunch OpenSessionViewer(const SessionSettings& settings, const std::u16string& sessionName, PageControl& pages,
                               const ViewerSearch& search) {
    return EmbedStartedViewer(StartSessionViewer(settings, sessionName), pages, search);
}

void EndViewerProcesses(const std::vector<HANDLE>& processes, std::chrono::milliseconds bound) {
    std::vector<HANDLE> running;
    std::copy_if(processes.begin(), processes.end(), std::back_inserter(running), [](HANDLE process) { return process; });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // One wait covers at most MAXIMUM_WAIT_OBJECTS handles: a group at a
    // time, each within what is left of the one bound.
    for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(running.size() - first, MAXIMUM_WAIT_OBJECTS));
        ::WaitForMultipleObjects(count, running.data() + first, TRUE, static_cast<DWORD>(std::max<long long>(0, left.count())));
    }
    for (HANDLE process : running) {
        if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ::TerminateProcess(process, 1);
    }
    // Ended processes take their windows with them: wait for that briefly,
    // so that none is left inside a window of ours that is about to go.
    for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(running.size() - first, MAXIMUM_WAIT_OBJECTS));
        ::WaitForMultipleObjects(count, running.data() + first, TRUE, 1000);
    }
}

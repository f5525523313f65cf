#include "viewer/ViewerLaunch.h"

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

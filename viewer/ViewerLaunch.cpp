#include "viewer/ViewerLaunch.h"

#include <utility>

#include "common/WinString.h"
#include "viewer/ViewerCommandLine.h"

ViewerLaunch OpenSessionViewer(const SessionSettings& settings, const std::u16string& sessionName, PageControl& pages,
                               const ViewerSearch& search) {
    const ViewerStart start = ViewerStartFor(settings, sessionName);
    std::wstring commandLine = ToWide(start.commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return ViewerLaunch{LaunchOutcome::NotStarted, nullptr, ::GetLastError()};
    }
    ::CloseHandle(process.hThread);
    // The process is kept: only its window is embedded, and its end ends the session.
    LaunchedViewer started{UniqueHandle(process.hProcess), process.dwProcessId};

    ViewerLaunch launch;
    launch.sheet = std::make_unique<TabSheet>(start.className, sessionName, pages, ToolbarPlacement::Top, search,
                                              std::move(started));
    launch.outcome = launch.sheet->Register() ? LaunchOutcome::Opened : LaunchOutcome::NoWindow;
    return launch;
}

#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "storage/SessionSettings.h"
#include "viewer/Tabsheet.h"

class PageControl;

// How opening a session's viewer ended.
enum class LaunchOutcome {
    Opened,      // embedded in its new tab, which is the active page, and registered as the session's
    NotStarted,  // the viewer program could not be started (startProblem says why)
    NoWindow,    // started, but its window did not show within the search: the tab hid itself
};

struct ViewerLaunch {
    LaunchOutcome outcome = LaunchOutcome::NotStarted;
    // Opened and NoWindow: the tab. Its owner keeps it until the end (a
    // hidden one too: destroying it would take its page out while the
    // page control may be switching).
    std::unique_ptr<TabSheet> sheet;
    DWORD startError = 0;
    std::u16string startProblem;  // NotStarted: why, for the user
};

// A viewer process started for a session whose window is still to be found.
struct StartedViewer {
    std::u16string sessionName;
    std::u16string className;  // the class its window will have
    LaunchedViewer process;    // no handle when it could not be started
    DWORD startError = 0;
    std::u16string startProblem;  // why it could not be started, for the user
};

// Starts vncviewer.exe from the program's own folder (never from the
// current folder or the search path) with the session's command line. Our
// own viewer (it says so in its version resource) is handed the password
// through an inherited pipe that only it can read; any other viewer gets it
// on its command line, as its contract says.
StartedViewer StartSessionViewer(const SessionSettings& settings, const std::u16string& sessionName);

// Finds the started viewer's window (looking with `search`), embeds it in a
// new tab of `pages` and registers the tab as the session's.
ViewerLaunch EmbedStartedViewer(StartedViewer started, PageControl& pages, const ViewerSearch& search);

// Program end: waits for the viewer processes, all together and at most
// `bound`, then ends those still running (a viewer hung in its close, or
// one still waiting for its server), so that none outlives the program.
// Null handles are skipped.
void EndViewerProcesses(const std::vector<HANDLE>& processes, std::chrono::milliseconds bound);

// Opens a session: starts the viewer with the session's command line, finds
// the window of the process it started, embeds it in a new tab of `pages`
// and registers the tab as the session's. Blocks while it looks for the
// window; PendingViewers looks without blocking.
ViewerLaunch OpenSessionViewer(const SessionSettings& settings, const std::u16string& sessionName, PageControl& pages,
                               const ViewerSearch& search);

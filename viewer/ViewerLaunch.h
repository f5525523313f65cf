#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "storage/SessionSettings.h"
#include "viewer/Tabsheet.h"

class PageControl;

// How opening a session's viewer ended.
enum class LaunchOutcome {
    Opened,      // embedded in its new tab, which is the active page, and registered as the session's
    NotStarted,  // the viewer program could not be started (startError says why)
    NoWindow,    // started, but its window did not show within the search: the tab hid itself
};

struct ViewerLaunch {
    LaunchOutcome outcome = LaunchOutcome::NotStarted;
    // Opened and NoWindow: the tab. Its owner keeps it until the end (a
    // hidden one too: destroying it would take its page out while the
    // page control may be switching).
    std::unique_ptr<TabSheet> sheet;
    DWORD startError = 0;
};

// Opens a session: starts the viewer with the session's command line, finds
// the window of the process it started, embeds it in a new tab of `pages`
// and registers the tab as the session's. The one way a session is opened.
ViewerLaunch OpenSessionViewer(const SessionSettings& settings, const std::u16string& sessionName, PageControl& pages,
                               const ViewerSearch& search);

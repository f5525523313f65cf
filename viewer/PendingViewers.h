#pragma once

// Viewers that were started but have not shown their window yet. Their
// windows are looked for on a timer on the UI thread, so that a viewer slow
// to show its window holds up neither the program nor the other viewers
// started with it: each is handed on as soon as its own window is there.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/Tabsheet.h"
#include "viewer/ViewerLaunch.h"

// The top-level window of class `className` that belongs to process
// `processId` (any process's with 0); null when there is none yet.
HWND FindViewerWindowOf(const std::u16string& className, DWORD processId);

class PendingViewersWindow;

class PendingViewers {
public:
    // A viewer gets as long as `search` would look (attempts x pause).
    explicit PendingViewers(ViewerSearch search);
    // Viewers still pending are ended: they never came into a tab.
    ~PendingViewers();
    PendingViewers(const PendingViewers&) = delete;
    PendingViewers& operator=(const PendingViewers&) = delete;

    // Program end: a viewer whose window is there is asked to close, the
    // others are ended (they never came into a tab); the entries stay, with
    // their process handles for the caller to wait for.
    void CloseAll();
    std::vector<HANDLE> Processes() const;

    // Takes a viewer that was started (one whose start failed is ignored).
    void Add(StartedViewer started);
    bool Contains(const std::u16string& sessionName) const;
    std::size_t Count() const { return pending_.size(); }

    // Its window is there now.
    std::function<void(StartedViewer started)> onShown;
    // It ended, or its time ran out, without a window.
    std::function<void(StartedViewer started)> onGaveUp;

    // One look at every pending viewer (the timer's work; tests call it too).
    void LookOnce();

private:
    struct Pending {
        StartedViewer viewer;
        std::chrono::steady_clock::time_point deadline;
    };

    std::chrono::milliseconds patience_;
    std::vector<Pending> pending_;
    std::unique_ptr<PendingViewersWindow> window_;
};

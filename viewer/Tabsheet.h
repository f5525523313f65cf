#pragma once

// One open session's tab: the page in the main window's page control, the
// host panel the viewer's window is embedded in, and the viewer toolbar
// beside it.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/UniqueHandle.h"
#include "ui/Geometry.h"
#include "ui/WindowBase.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/WineFrameMirror.h"

class PageControl;
class TfraTopPanel;

// What a viewer reports to its host panel by WM_COPYDATA: the payload
// starts with a signed 32-bit integer. Payloads shorter than 4 bytes and
// missing ones are no report. The integer is copied out of the sender's
// buffer before use.
struct ViewerReport {
    ULONG_PTR kind = 0;  // 0: aspect ratio x 100, 1: number of screens, 3: the server rang the bell
    std::int32_t value = 0;
};
std::optional<ViewerReport> ReadViewerReport(const COPYDATASTRUCT* data);

// The host panel: the window a viewer's window is embedded in. It listens
// to the viewer's reports and keeps the last of each.
class MyPanel : public WindowBase {
public:
    // Created under mixed DPI hosting (see MixedDpiHostingScope).
    explicit MyPanel(HWND parent);

    double AspectRatio = 1.0;  // width / height of the viewer's picture
    std::int32_t MonitorCount = 0;

    std::function<void()> onResize;
    std::function<void()> onMonitorCountReported;
    // A mouse button went down in the embedded window.
    std::function<void()> onViewerClicked;
    // A bell report; `sender` is the window that says it sent it.
    std::function<void(HWND sender)> onViewerBell;

    Size ClientSize() const;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    WineFrameMirror frames_;  // the viewer's picture, under Wine
};

enum class ToolbarPlacement { Top, Left };

// The search for the viewer's window: `attempts` looks, each followed by
// `pause` (the successful one too). Tests shorten it.
struct ViewerSearch {
    int attempts = 60;
    std::chrono::milliseconds pause{100};
};

class SheetWindow;
class NotRespondingNote;

// The viewer's process as the launch started it: only a window of this
// process is embedded (another copy of the program may start a viewer for a
// session of the same name at the same moment), and its end ends the
// session. Without one (tests that start viewers themselves) any process's
// window of the class is taken and no end is watched.
struct LaunchedViewer {
    UniqueHandle handle;
    DWORD id = 0;
};

// Built on the UI thread, which it blocks while it searches the viewer's
// window. On return ViewerWindow() tells whether the window was found: then
// it is embedded, the tab is the active page and the viewer fitted; if not,
// the tab is hidden. Registering the tab as its session's open viewer is a
// step of its own (Register); the tab takes itself out of the registry when
// it closes or goes: it is the one writer of its entry.
//
// Ownership: the main window keeps its TabSheets (closed ones too, hidden)
// until it ends, and destroys them before its page control. Destroying a
// TabSheet releases a viewer window still inside it, takes its page out of
// the page control and forgets it in the registry of open viewers.
class TabSheet {
public:
    TabSheet(std::u16string className, std::u16string sessionName, PageControl& pageControl,
             ToolbarPlacement placement, ViewerSearch search = {}, LaunchedViewer process = {});
    ~TabSheet();
    TabSheet(const TabSheet&) = delete;
    TabSheet& operator=(const TabSheet&) = delete;

    // Registers the tab as its session's open viewer once its viewer is
    // embedded; false (and nothing registered) when the window was not found.
    bool Register();

    const std::u16string& SessionName() const { return sessionName_; }
    const std::u16string& ClassName() const { return className_; }
    // The viewer's window; null when it was never found.
    HWND ViewerWindow() const { return viewer_.Window(); }
    // The viewer's window as it moves between this tab and a card's preview.
    EmbeddedWindow& Viewer() { return viewer_; }
    MyPanel& Panel() { return *panel_; }
    TfraTopPanel& Toolbar() { return *toolbar_; }
    HWND ToolbarPanel() const;
    HWND Sheet() const;
    // The page's index in the page control (-1 once it is gone).
    int PageIndex() const;
    int FittedWidth() const { return fittedWidth_; }
    int FittedHeight() const { return fittedHeight_; }
    ToolbarPlacement Placement() const { return placement_; }

    // Fits the viewer into the host panel at its aspect ratio, centred.
    // Does nothing while the viewer is in a card's preview.
    void Fit();
    // Fits again when the viewer's window size is not the one last given.
    void RefitIfResized();
    // Asks the viewer to close, unregisters the session (which hides the
    // tab) and releases the viewer's window. Then runs onClosed.
    void Close();
    void RemoveToolbar();
    void ToolbarTop();
    void ToolbarLeft();
    // The viewer's window back into the host panel, fitted.
    void Reattach();
    // Gives the viewer the keyboard.
    void FocusViewer();
    // Hides the tab (the page stays in the page control).
    void HideTab();
    // Whether the viewer has gone by itself: its process ended, or its
    // window was destroyed.
    bool ViewerEnded() const;
    // How long ago the viewer was started.
    std::chrono::steady_clock::duration Age() const { return std::chrono::steady_clock::now() - started_; }
    // Pings the viewer without waiting, and looks at how its earlier pings
    // fared. While it does not answer, the window it is in (this tab's host
    // panel, a card's preview, a wall's tile) is hidden and the tab says so
    // in its place: the system repaints no hidden window, and a repaint of a
    // visible one would send the hung viewer a message and wait for it (a
    // resize of the program's window does). Once it answers again, the host
    // shows and what was skipped meanwhile is done. False while it does not
    // answer.
    bool CheckResponding();
    // Before the program moves or repaints the window the viewer is in: a
    // viewer that left its last ping unanswered a while is asked with a
    // short bound, and one that does not answer is put out of the way now
    // (as CheckResponding does), not at the watch's next turn.
    void CheckRespondingNow();
    // The host panel paints itself again (the bands beside the viewer);
    // the viewer's window is not asked to.
    void RepaintHostPanel();
    bool ShowsNotRespondingNote() const;
    // Program end, in two halves so that many viewers close at once: the
    // viewer is asked to close, and later its window is released if it is
    // still there; the session stays registered.
    void RequestCloseForExit() { viewer_.BeginClose(); }
    bool CloseForExitAnswered() const { return viewer_.CloseAnswered(); }
    void FinishCloseForExit() { viewer_.FinishClose(); }
    // Whether the viewer's window is still inside this tab's host panel or a
    // card's preview (after the program-end close: a viewer that did not answer).
    // Destroying a host with a viewer inside waits for the viewer's thread.
    bool ViewerLeftInside() const;
    // The viewer process this tab started (null when it was not started here).
    HANDLE ViewerProcess() const { return process_.handle.Get(); }

    std::function<void()> onClosed;

private:
    void Search(const ViewerSearch& search);
    void EmbedFound();
    void LayoutSheet();
    // The host panel's place in the sheet.
    RECT PanelArea() const;
    void ApplyScreenButtons();
    // The viewer's server rang the bell: the tab is marked until entered.
    // Only a report from a window of this tab's viewer process counts.
    void OnViewerBell(HWND sender);

    std::u16string className_;
    std::u16string sessionName_;
    PageControl& pageControl_;
    ToolbarPlacement placement_;
    int toolbarHeightAt96_ = 73;
    bool toolbarVisible_ = true;
    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
    std::unique_ptr<SheetWindow> sheet_;
    std::unique_ptr<MyPanel> panel_;
    std::unique_ptr<TfraTopPanel> toolbar_;
    std::unique_ptr<NotRespondingNote> note_;
    bool noteShown_ = false;
    HWND hiddenHost_ = nullptr;  // the window the hung viewer is in, hidden
    LaunchedViewer process_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    EmbeddedWindow viewer_;
};

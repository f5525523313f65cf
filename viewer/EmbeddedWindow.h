#pragma once

// The one owner of a viewer's window while it sits inside one of our
// windows. The viewer is another process: its top-level window is taken
// into a host window (a tab's host panel, a card's preview), moved, given
// the keyboard, handed to another host and back, and released to the
// desktop again. No other code re-parents a viewer window.
//
// Messages to a viewer go through SendToViewer: a viewer that hangs costs
// the caller at most kViewerReplyBound, never a frozen program. The wait is
// not SMTO_BLOCK, so what the viewer sends back meanwhile (its WM_COPYDATA
// reports to the host panel) is handled during the wait.
//
// Moving, showing, re-parenting or focusing another process's window waits
// for that window's thread. So every such call is preceded by a short ping
// (kViewerPingBound); a viewer that does not answer it counts as not
// responding, and until an answer to a ping sent without waiting comes back
// no call that would wait for it is made (SendToViewer returns false at once
// too). The program stays responsive whatever a viewer does.

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "ui/Geometry.h"

// How long one message to a viewer window may take before the caller goes on.
inline constexpr std::chrono::milliseconds kViewerReplyBound{3000};
// How long a viewer may take to answer the ping before a window call.
inline constexpr std::chrono::milliseconds kViewerPingBound{150};
// How long a ping sent without waiting may stay unanswered before the viewer
// counts as not responding.
inline constexpr std::chrono::milliseconds kViewerUnansweredPing{1000};

// Whether `viewer` answers within kViewerPingBound (at once false for a
// window already known not to answer, or gone). A window that does not
// answer is remembered as such, and a ping is sent to it without waiting:
// its answer makes it count as responding again.
bool ViewerResponds(HWND viewer);
// Sends `viewer` a ping that nobody waits for (one at a time): the periodic
// watch over open viewers, which costs the program no wait.
void PingViewer(HWND viewer);
// Whether `viewer` left a ping unanswered longer than kViewerPingBound (or
// is known not to answer): worth a ping that waits before the program moves
// or repaints the window it is in. Asks nothing.
bool ViewerMayHang(HWND viewer);
// Whether `viewer` is known not to answer: a ping timed out, or one sent
// without waiting is unanswered after kViewerUnansweredPing. Asks nothing.
bool ViewerKnownNotResponding(HWND viewer);

// Call before the program moves the keyboard focus or the activation, and
// when a click is about to activate it (WM_MOUSEACTIVATE): when this thread's
// focus or active window is a viewer's window that does not answer within
// kViewerPingBound, this thread stops sharing its input with it, so that the
// change sends the hung viewer nothing to wait for.
void KeepInputFromHungViewer();

// Drops the frame and background repaint the system still owes a viewer's
// window: a repaint this thread makes at once (a resize of the program's
// window, a window shown) would send it to the viewer and wait for it. For a
// viewer that does not answer; asks it nothing.
void DropPendingViewerRepaint(HWND viewer);

// SendMessageTimeoutW with SMTO_ABORTIFHUNG | SMTO_NORMAL and `bound`; true
// when the viewer handled the message in time. The message's result is
// not looked at.
bool SendToViewer(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam,
                  std::chrono::milliseconds bound = kViewerReplyBound);
// WM_SYSCOMMAND with the code as wParam and lParam 0.
bool SendViewerSysCommand(HWND viewer, WPARAM code);
// WM_COPYDATA whose payload is the 32-bit value (cbData 4).
bool SendViewerCopyData(HWND viewer, ULONG_PTR kind, std::int32_t value, WPARAM wParam);
// WM_CLOSE with wParam and lParam 0.
bool SendViewerClose(HWND viewer);

// The value a viewer reads as a window handle in a 4-byte payload: window
// handles fit in 32 bits, so the low half names the window.
std::int32_t HandlePayload(HWND window);

// While it lives, windows this thread creates may hold child windows of
// another DPI awareness (DPI_HOSTING_BEHAVIOR_MIXED): without it Windows
// refuses to re-parent a viewer that is not per-monitor aware into a
// per-monitor-aware program's window. Create every host window (tab host
// panel, card preview) inside one. Looked up at run time: systems without
// SetThreadDpiHostingBehavior (older Windows, Wine) need nothing.
class MixedDpiHostingScope {
public:
    MixedDpiHostingScope();
    ~MixedDpiHostingScope();
    MixedDpiHostingScope(const MixedDpiHostingScope&) = delete;
    MixedDpiHostingScope& operator=(const MixedDpiHostingScope&) = delete;

    bool Applied() const { return applied_; }

private:
    bool applied_ = false;
    int previous_ = 0;
};

class EmbeddedWindow {
public:
    EmbeddedWindow() = default;
    explicit EmbeddedWindow(HWND viewer) : window_(viewer) {}
    // Releases a window that is still inside one of our hosts, so that no
    // host is destroyed with a viewer in it.
    ~EmbeddedWindow();
    EmbeddedWindow(const EmbeddedWindow&) = delete;
    EmbeddedWindow& operator=(const EmbeddedWindow&) = delete;

    // Starts owning another window; the previous one is released first.
    void Reset(HWND viewer);

    HWND Window() const { return window_; }
    // The host the window was put into last (null before Embed and after
    // Release), and the home host that ReturnHome goes back to.
    HWND CurrentHost() const { return current_; }
    HWND HomeHost() const { return home_; }
    // Whether the window's parent is `host` right now (asked of Windows).
    bool IsInside(HWND host) const;
    // Whether the viewer answered the last message sent to it in time.
    bool Answered() const { return answered_; }
    // Pings the viewer (see ViewerResponds).
    bool Responds() const { return ViewerResponds(window_); }
    // After the viewer answers again: where its window should be (a call
    // skipped while it hung is made now).
    void Resync();

    // Takes the window into `host`, which becomes its home: hidden,
    // re-parented, moved to 0, 0 on top of its siblings, invalidated, its
    // caption bits (WS_BORDER | WS_DLGFRAME) cleared and no other style bit
    // touched, sized to the host's client area and shown.
    void Embed(HWND host);
    // Moves and sizes the window in its current host's client coordinates
    // (without changing the z-order or activating). In the home host the
    // rectangle is remembered for ReturnHome.
    void Place(const Rect& rect);
    // Re-parents the window into another host (a card's preview panel) and
    // places it there. Its home stays.
    void HandTo(HWND otherHost, const Rect& rect);
    // Back into the home host at the rectangle it had there.
    void ReturnHome();
    // Gives the viewer window the keyboard focus.
    void Focus();
    // Lets the window take keyboard and mouse input, or not (a picture of
    // the viewer on the wall). Skipped while the viewer does not answer;
    // Resync applies it once it does.
    void SetInputEnabled(bool enabled);
    // Parent back to none: a viewer that is still alive becomes a top-level
    // window again (its caption bits stay cleared). A viewer that did not
    // answer its last message is left where it is: re-parenting a window
    // waits for its thread, and a hung viewer would hold the caller.
    void Release();

    bool SendSysCommand(WPARAM code);
    bool SendCopyData(ULONG_PTR kind, std::int32_t value, WPARAM wParam);
    bool SendClose();
    // Asks the viewer to close without waiting for its answer, so that many
    // viewers close side by side (the program's end); CloseAnswered tells
    // when it has answered. The request is sent, not posted: a viewer
    // handles it before anything posted to it.
    void BeginClose();
    bool CloseAnswered() const;
    // After BeginClose: the window is released when its viewer answered, and
    // left where it is when the viewer hangs.
    void FinishClose();

private:
    void Remember(bool answered) { answered_ = answered; }
    // SetWindowPos in the current host, once the caller knows the viewer answers.
    void Move(const Rect& rect, UINT extraFlags = 0);

    HWND window_ = nullptr;
    HWND home_ = nullptr;
    HWND current_ = nullptr;
    const bool* closeAnswered_ = nullptr;  // set by BeginClose; lives as long as the process
    Rect homeRect_;
    Rect currentRect_;  // the rectangle last placed in the current host
    bool answered_ = true;
    bool inputEnabled_ = true;
};

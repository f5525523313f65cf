#include "viewer/EmbeddedWindow.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <map>
#include <set>

namespace {

// DPI_HOSTING_BEHAVIOR values, by number: older SDK headers lack the type.
constexpr int kDpiHostingInvalid = -1;
constexpr int kDpiHostingMixed = 1;
using SetThreadDpiHostingBehaviorFunction = int(WINAPI*)(int);

SetThreadDpiHostingBehaviorFunction DpiHostingFunction() {
    static const auto function = [] {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<SetThreadDpiHostingBehaviorFunction>(
                            reinterpret_cast<void*>(::GetProcAddress(user32, "SetThreadDpiHostingBehavior")))
                      : nullptr;
    }();
    return function;
}

bool Alive(HWND window) { return window && ::IsWindow(window); }

// The pings out to viewer windows and the windows that left one unanswered
// too long. The answers arrive on the thread that sent the ping, the UI
// thread; the lock keeps other threads' questions safe.
struct Pings {
    std::mutex lock;
    std::map<HWND, std::chrono::steady_clock::time_point> out;  // sent, not yet answered
    std::set<HWND> unanswered;
};
Pings& ViewerPings() {
    static Pings pings;
    return pings;
}

void CALLBACK PingAnswered(HWND window, UINT, ULONG_PTR, LRESULT) {
    Pings& pings = ViewerPings();
    std::lock_guard guard(pings.lock);
    pings.out.erase(window);
    pings.unanswered.erase(window);
}

bool OfThread(HWND window, DWORD thread) {
    return window && ::GetWindowThreadProcessId(window, nullptr) == thread;
}

// A viewer that does not answer no longer shares the program's input state
// (the system joins a child window's thread with its parent's): joined, every
// change of focus or activation in the program would wait for it. Called on
// the UI thread; the viewer takes the keyboard again when it is given it.
void StopSharingInput(HWND viewer) {
    const DWORD viewerThread = ::GetWindowThreadProcessId(viewer, nullptr);
    const DWORD ownThread = ::GetCurrentThreadId();
    if (viewerThread == 0 || viewerThread == ownThread) return;
    ::AttachThreadInput(ownThread, viewerThread, FALSE);
    // Not joined, this thread's input may still name the viewer's window as
    // its focus or active window (the focus given to it across threads):
    // the next focus or activation change, a click on the title bar, would
    // send it a message and wait for it. Joining its input for a moment and
    // leaving it again gives this thread an input that holds only its own
    // windows, and the viewer is sent nothing.
    if (!OfThread(::GetFocus(), viewerThread) && !OfThread(::GetActiveWindow(), viewerThread)) return;
    if (::AttachThreadInput(ownThread, viewerThread, TRUE)) ::AttachThreadInput(ownThread, viewerThread, FALSE);
}

// Sends a ping that nobody waits for, unless one is out already.
void PingWithoutWaiting(HWND viewer, bool unanswered) {
    if (unanswered) StopSharingInput(viewer);
    Pings& pings = ViewerPings();
    {
        std::lock_guard guard(pings.lock);
        if (unanswered) pings.unanswered.insert(viewer);
        if (!pings.out.emplace(viewer, std::chrono::steady_clock::now()).second) return;
    }
    if (!::SendMessageCallbackW(viewer, WM_NULL, 0, 0, PingAnswered, 0)) PingAnswered(viewer, 0, 0, 0);
}

}  // namespace

void PingViewer(HWND viewer) {
    if (Alive(viewer)) PingWithoutWaiting(viewer, false);
}

bool ViewerKnownNotResponding(HWND viewer) {
    Pings& pings = ViewerPings();
    std::lock_guard guard(pings.lock);
    if (pings.unanswered.count(viewer) != 0) return true;
    const auto out = pings.out.find(viewer);
    if (out == pings.out.end() || std::chrono::steady_clock::now() - out->second < kViewerUnansweredPing) return false;
    pings.unanswered.insert(viewer);
    StopSharingInput(viewer);
    return true;
}

bool ViewerMayHang(HWND viewer) {
    Pings& pings = ViewerPings();
    std::lock_guard guard(pings.lock);
    if (pings.unanswered.count(viewer) != 0) return true;
    const auto out = pings.out.find(viewer);
    return out != pings.out.end() && std::chrono::steady_clock::now() - out->second >= kViewerPingBound;
}

bool ViewerResponds(HWND viewer) {
    if (!Alive(viewer) || ViewerKnownNotResponding(viewer)) return false;
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(viewer, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                              static_cast<UINT>(kViewerPingBound.count()), &result)) {
        return true;
    }
    // Its answer to a later ping, whenever it comes, counts it back in.
    if (Alive(viewer)) PingWithoutWaiting(viewer, true);
    return false;
}

void KeepInputFromHungViewer() {
    const DWORD ownThread = ::GetCurrentThreadId();
    for (const HWND held : {::GetFocus(), ::GetActiveWindow()}) {
        if (!held || OfThread(held, ownThread)) continue;
        if (!ViewerResponds(held)) StopSharingInput(held);
    }
}

void DropPendingViewerRepaint(HWND viewer) {
    if (Alive(viewer)) ::RedrawWindow(viewer, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE | RDW_ALLCHILDREN);
}

bool SendToViewer(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam, std::chrono::milliseconds bound) {
    if (!Alive(viewer) || ViewerKnownNotResponding(viewer)) return false;
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(viewer, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                                 static_cast<UINT>(bound.count()), &result) != 0;
}

bool SendViewerSysCommand(HWND viewer, WPARAM code) { return SendToViewer(viewer, WM_SYSCOMMAND, code, 0); }

bool SendViewerCopyData(HWND viewer, ULONG_PTR kind, std::int32_t value, WPARAM wParam) {
    COPYDATASTRUCT data{kind, sizeof value, &value};
    return SendToViewer(viewer, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data));
}

bool SendViewerClose(HWND viewer) { return SendToViewer(viewer, WM_CLOSE, 0, 0); }

std::int32_t HandlePayload(HWND window) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window));
}

MixedDpiHostingScope::MixedDpiHostingScope() {
    if (const auto set = DpiHostingFunction()) {
        previous_ = set(kDpiHostingMixed);
        applied_ = previous_ != kDpiHostingInvalid;
    }
}

MixedDpiHostingScope::~MixedDpiHostingScope() {
    if (applied_) DpiHostingFunction()(previous_);
}

EmbeddedWindow::~EmbeddedWindow() {
    if (current_ && Alive(window_) && IsInside(current_)) Release();
}

void EmbeddedWindow::Reset(HWND viewer) {
    if (current_ && Alive(window_) && IsInside(current_)) Release();
    window_ = viewer;
    home_ = nullptr;
    current_ = nullptr;
    homeRect_ = Rect{};
    answered_ = true;
}

bool EmbeddedWindow::IsInside(HWND host) const {
    return Alive(window_) && host && ::GetAncestor(window_, GA_PARENT) == host;
}

void EmbeddedWindow::Embed(HWND host) {
    home_ = host;
    current_ = host;
    if (!Responds()) return;
    ::ShowWindow(window_, SW_HIDE);
    ::SetParent(window_, host);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOSIZE);
    ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE);
    // Only the caption goes: the viewer keeps every other bit it chose.
    const LONG style = ::GetWindowLongW(window_, GWL_STYLE);
    ::SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) & ~static_cast<DWORD>(WS_CAPTION)));
    RECT client{};
    ::GetClientRect(host, &client);
    homeRect_ = currentRect_ = Rect{0, 0, client.right, client.bottom};
    Move(currentRect_);
    ::ShowWindow(window_, SW_SHOW);
}

void EmbeddedWindow::Place(const Rect& rect) {
    if (current_ && current_ == home_) homeRect_ = rect;
    currentRect_ = rect;
    if (Responds()) Move(rect);
}

void EmbeddedWindow::Move(const Rect& rect, UINT extraFlags) {
    ::SetWindowPos(window_, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | extraFlags);
}

void EmbeddedWindow::HandTo(HWND otherHost, const Rect& rect) {
    if (!Alive(window_) || !otherHost) return;
    current_ = otherHost;
    currentRect_ = rect;
    if (!Responds()) return;  // Resync moves it once it answers
    ::SetParent(window_, otherHost);
    Move(rect);
    ::ShowWindow(window_, SW_SHOW);
}

void EmbeddedWindow::ReturnHome() {
    if (!Alive(window_) || !home_) return;
    current_ = home_;
    currentRect_ = homeRect_;
    if (!Responds()) return;
    if (!IsInside(home_)) ::SetParent(window_, home_);
    Move(homeRect_);
    ::ShowWindow(window_, SW_SHOW);
}

void EmbeddedWindow::Focus() {
    if (!Responds()) return;
    ::SetFocus(window_);
    if (::GetFocus() == window_) return;
    // The viewer's thread keeps its own focus state unless the two input
    // queues are joined (Windows joins them for a child window of another
    // thread, not every system does): join them for the call.
    const DWORD viewerThread = ::GetWindowThreadProcessId(window_, nullptr);
    const DWORD ownThread = ::GetCurrentThreadId();
    if (viewerThread == ownThread || !::AttachThreadInput(ownThread, viewerThread, TRUE)) return;
    ::SetFocus(window_);
    ::AttachThreadInput(ownThread, viewerThread, FALSE);
}

void EmbeddedWindow::Release() {
    current_ = nullptr;
    if (!Alive(window_) || !answered_ || ViewerKnownNotResponding(window_)) return;
    ::SetParent(window_, nullptr);
    // A viewer that outlives us takes input again.
    if (!inputEnabled_) {
        inputEnabled_ = true;
        ::EnableWindow(window_, TRUE);
    }
}

void EmbeddedWindow::Resync() {
    if (!current_ || !Responds()) return;
    if (!IsInside(current_)) ::SetParent(window_, current_);
    Move(currentRect_, SWP_SHOWWINDOW);
    if (!::IsWindowEnabled(window_) == inputEnabled_) ::EnableWindow(window_, inputEnabled_ ? TRUE : FALSE);
}

void EmbeddedWindow::SetInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    if (!Alive(window_) || !Responds()) return;  // Resync applies it
    ::EnableWindow(window_, enabled ? TRUE : FALSE);
}

bool EmbeddedWindow::SendSysCommand(WPARAM code) {
    Remember(SendViewerSysCommand(window_, code));
    return answered_;
}

bool EmbeddedWindow::SendCopyData(ULONG_PTR kind, std::int32_t value, WPARAM wParam) {
    Remember(SendViewerCopyData(window_, kind, value, wParam));
    return answered_;
}

namespace {

// The answer to a close request may come after its EmbeddedWindow is gone
// (a hung viewer that recovers): each request's flag lives on.
bool* NewCloseFlag() {
    static std::mutex lock;
    static std::deque<bool> flags;
    std::lock_guard guard(lock);
    return &flags.emplace_back(false);
}

void CALLBACK CloseAnsweredCallback(HWND, UINT, ULONG_PTR flag, LRESULT) { *reinterpret_cast<bool*>(flag) = true; }

}  // namespace

void EmbeddedWindow::BeginClose() {
    bool* flag = NewCloseFlag();
    closeAnswered_ = flag;
    if (!Alive(window_) ||
        !::SendMessageCallbackW(window_, WM_CLOSE, 0, 0, CloseAnsweredCallback, reinterpret_cast<ULONG_PTR>(flag))) {
        *flag = true;  // nothing to wait for
    }
}

bool EmbeddedWindow::CloseAnswered() const { return !closeAnswered_ || *closeAnswered_; }

void EmbeddedWindow::FinishClose() {
    Remember(CloseAnswered());
    Release();
}

bool EmbeddedWindow::SendClose() {
    Remember(SendViewerClose(window_));
    return answered_;
}

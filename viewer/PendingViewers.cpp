#include "viewer/PendingViewers.h"

#include <algorithm>
#include <utility>

#include "common/WinString.h"
#include "ui/WindowBase.h"

namespace {

// How often the pending viewers' windows are looked for.
constexpr UINT kLookIntervalMs = 50;
constexpr UINT_PTR kLookTimer = 1;

bool ProcessEnded(const LaunchedViewer& process) {
    return process.handle && ::WaitForSingleObject(process.handle.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

HWND FindViewerWindowOf(const std::u16string& className, DWORD processId) {
    // FindWindowExW only walks the window list: it waits for no process.
    const std::wstring name = ToWide(className);
    for (HWND window = ::FindWindowExW(nullptr, nullptr, name.c_str(), nullptr); window;
         window = ::FindWindowExW(nullptr, window, name.c_str(), nullptr)) {
        if (processId == 0) return window;
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId) return window;
    }
    return nullptr;
}

// A message-only window whose timer runs the looks while viewers are pending.
class PendingViewersWindow : public WindowBase {
public:
    explicit PendingViewersWindow(std::function<void()> look) : look_(std::move(look)) {
        CreateParams params;
        params.className = L"ZeltoVNCManagerPendingViewers";
        params.style = 0;
        params.parent = HWND_MESSAGE;
        params.bounds = RECT{0, 0, 0, 0};
        CreateWindowFor(params);
    }
    void Run(bool running) {
        if (running == running_) return;
        running_ = running;
        if (running) {
            ::SetTimer(Hwnd(), kLookTimer, kLookIntervalMs, nullptr);
        } else {
            ::KillTimer(Hwnd(), kLookTimer);
        }
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMER && wParam == kLookTimer) {
            look_();
            return 0;
        }
        return DefaultProcedure(message, wParam, lParam);
    }

private:
    std::function<void()> look_;
    bool running_ = false;
};

PendingViewers::PendingViewers(ViewerSearch search)
    : patience_(search.pause * std::max(1, search.attempts)),
      window_(std::make_unique<PendingViewersWindow>([this] { LookOnce(); })) {}

PendingViewers::~PendingViewers() { CloseAll(); }

void PendingViewers::CloseAll() {
    // A viewer whose window never came has no tab to close it from: it
    // ends with the program rather than show up on its own later.
    for (const Pending& pending : pending_) {
        if (const HWND window = FindViewerWindowOf(pending.viewer.className, pending.viewer.process.id)) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        } else {
            ::TerminateProcess(pending.viewer.process.handle.Get(), 1);
        }
    }
}

std::vector<HANDLE> PendingViewers::Processes() const {
    std::vector<HANDLE> processes;
    for (const Pending& pending : pending_) processes.push_back(pending.viewer.process.handle.Get());
    return processes;
}

void PendingViewers::Add(StartedViewer started) {
    if (!started.process.handle) return;
    pending_.push_back(Pending{std::move(started), std::chrono::steady_clock::now() + patience_});
    window_->Run(true);
}

bool PendingViewers::Contains(const std::u16string& sessionName) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const Pending& p) { return p.viewer.sessionName == sessionName; });
}

void PendingViewers::LookOnce() {
    // Settled viewers leave the list before they are handed on: the handlers
    // may add viewers, or run a modal loop that comes back here.
    std::vector<StartedViewer> shown;
    std::vector<StartedViewer> gaveUp;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (FindViewerWindowOf(it->viewer.className, it->viewer.process.id)) {
            shown.push_back(std::move(it->viewer));
        } else if (ProcessEnded(it->viewer.process) || now >= it->deadline) {
            gaveUp.push_back(std::move(it->viewer));
        } else {
            ++it;
            continue;
        }
        it = pending_.erase(it);
    }
    if (pending_.empty()) window_->Run(false);
    for (StartedViewer& viewer : shown) {
        if (onShown) onShown(std::move(viewer));
    }
    for (StartedViewer& viewer : gaveUp) {
        if (onGaveUp) onGaveUp(std::move(viewer));
    }
}

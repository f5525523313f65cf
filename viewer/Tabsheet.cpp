/*
 * Builds one session's tab and keeps its viewer window fitted, reachable and out of the way when
 * it hangs. The constructor creates the sheet with its panel and toolbar, adds the page, then
 * searches for the viewer's window and either embeds it or hides the tab. A resize travels from
 * the sheet through LayoutSheet to the panel, whose WM_SIZE runs Fit. Reports from the viewer
 * reach the panel as WM_COPYDATA and come back to the tab through callbacks. While the viewer does
 * not answer, CheckResponding puts a note in place of its host window.
 */
#include "viewer/Tabsheet.h"

#include <cstring>
#include <thread>
#include <vector>

#include "common/WinString.h"
#include "ui/AlignLayout.h"
#include "ui/PageControl.h"
#include "ui/PaintHelpers.h"
#include "ui/StyleManager.h"
#include "viewer/FitGeometry.h"
#include "viewer/PendingViewers.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/Topbarpanel.h"

namespace {

constexpr wchar_t kSheetClass[] = L"ZeltoVNCManagerTabSheet";
constexpr wchar_t kHostPanelClass[] = L"ZeltoVNCManagerHostPanel";
// The host panel's own colour shows in the bands beside a fitted viewer.
constexpr COLORREF kHostPanelColor = RGB(255, 0, 0);

// Sizes of the toolbar panel at 96 DPI.
constexpr int kToolbarDesignHeight = 73;
// The height ToolbarTop sets; until its first call a tab uses the initial 73 of
// toolbarHeightAt96_.
constexpr int kToolbarTopHeight = 64;
constexpr int kToolbarLeftWidth = 120;

// The dwData of the viewer's reports and of the requests for them.
constexpr ULONG_PTR kAspectReport = 0;
constexpr ULONG_PTR kMonitorCountReport = 1;
constexpr ULONG_PTR kBellReport = 3;

}  // namespace

// The page of one session: it lays out the toolbar panel and the host panel.
class SheetWindow : public WindowBase {
public:
    explicit SheetWindow(HWND parent) {
        CreateParams params;
        params.className = kSheetClass;
        params.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        params.parent = parent;
        params.bounds = RECT{0, 0, 100, 100};
        CreateWindowFor(params);
    }
    std::function<void()> onResize;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_SIZE:
                if (onResize) onResize();
                return 0;
            case WM_ERASEBKGND: {
                RECT client;
                ::GetClientRect(Hwnd(), &client);
                FillSolid(reinterpret_cast<HDC>(wParam), client, StyleManager::Instance().Active().window.Ref());
                return 1;
            }
            default:
                return DefaultProcedure(message, wParam, lParam);
        }
    }
};

// Over a viewer that does not answer, in its tab's host panel: says so, and
// takes the clicks that the viewer could not handle anyway.
class NotRespondingNote : public WindowBase {
public:
    explicit NotRespondingNote(HWND parent) {
        CreateParams params;
        params.className = L"ZeltoVNCManagerNotResponding";
        params.style = WS_CHILD;
        params.parent = parent;
        params.bounds = RECT{0, 0, 10, 10};
        CreateWindowFor(params);
    }

    void ShowOver(const RECT& area) {
        PlaceOwnWindow(Hwnd(), HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_SHOWWINDOW);
        ::InvalidateRect(Hwnd(), nullptr, TRUE);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // Claims the erase without painting: WM_PAINT fills the whole client area itself, so
            // the note does not flicker.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = ::BeginPaint(Hwnd(), &paint);
                RECT client;
                ::GetClientRect(Hwnd(), &client);
                const Palette& palette = StyleManager::Instance().Active();
                FillSolid(dc, client, palette.window.Ref());
                ::SetBkMode(dc, TRANSPARENT);
                ::SetTextColor(dc, palette.text.Ref());
                ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
                ::DrawTextW(dc, L"The viewer does not respond.", -1, &client,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                ::EndPaint(Hwnd(), &paint);
                return 0;
            }
            default:
                return DefaultProcedure(message, wParam, lParam);
        }
    }
};

// The length is checked before anything is read. A longer payload passes too, but only its first
// four bytes count; memcpy is used because the buffer need not be aligned for an integer.
std::optional<ViewerReport> ReadViewerReport(const COPYDATASTRUCT* data) {
    if (!data || !data->lpData || data->cbData < sizeof(std::int32_t)) return std::nullopt;
    ViewerReport report;
    report.kind = data->dwData;
    std::memcpy(&report.value, data->lpData, sizeof report.value);
    return report;
}

MyPanel::MyPanel(HWND parent) {
    CreateParams params;
    params.className = kHostPanelClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    // Has to be alive during the creation, since Windows fixes a window's DPI hosting behaviour at
    // that moment.
    MixedDpiHostingScope mixedHosting;
    CreateWindowFor(params);
}

Size MyPanel::ClientSize() const {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    return {client.right, client.bottom};
}

LRESULT MyPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame mirror sees each message first; what it handles goes no further.
    if (frames_.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
    switch (message) {
        case WM_COPYDATA: {
            const auto report = ReadViewerReport(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            if (!report) return 0;
            if (report->kind == kAspectReport) {
                // Only stored here: the picture takes the new ratio at the next Fit.
                AspectRatio = AspectFromReport(report->value);
            } else if (report->kind == kMonitorCountReport) {
                MonitorCount = report->value;
                if (onMonitorCountReported) onMonitorCountReported();
            } else if (report->kind == kBellReport) {
                if (onViewerBell) onViewerBell(reinterpret_cast<HWND>(wParam));
            }
            return 0;
        }
        case WM_SIZE:
            if (onResize) onResize();
            return 0;
        // Clicks in the embedded window go to the viewer's process; the panel learns of them
        // through this notification, whose low word names the event. Other events, such as a child
        // being created or destroyed, are ignored.
        case WM_PARENTNOTIFY:
            if (const WORD event = LOWORD(wParam);
                (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN) && onViewerClicked) {
                onViewerClicked();
            }
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            FillSolid(reinterpret_cast<HDC>(wParam), client, kHostPanelColor);
            return 1;
        }
        default:
            return DefaultProcedure(message, wParam, lParam);
    }
}

TabSheet::TabSheet(std::u16string className, std::u16string sessionName, PageControl& pageControl,
                   ToolbarPlacement placement, ViewerSearch search, LaunchedViewer process)
    : className_(std::move(className)),
      sessionName_(std::move(sessionName)),
      pageControl_(pageControl),
      placement_(placement),
      process_(std::move(process)) {
    // The sheet comes first because the panel and the toolbar are created as its children.
    sheet_ = std::make_unique<SheetWindow>(pageControl_.Hwnd());
    panel_ = std::make_unique<MyPanel>(sheet_->Hwnd());
    toolbar_ = std::make_unique<TfraTopPanel>(sheet_->Hwnd(), pageControl_.Dpi());
    toolbar_->SetAlignWithMargins(placement_ == ToolbarPlacement::Top);
    toolbar_->SetVertical(placement_ == ToolbarPlacement::Left);
    toolbar_->onClose = [this] { Close(); };
    sheet_->onResize = [this] { LayoutSheet(); };
    panel_->onResize = [this] { Fit(); };
    panel_->onMonitorCountReported = [this] { ApplyScreenButtons(); };
    panel_->onViewerClicked = [this] { FocusViewer(); };
    panel_->onViewerBell = [this](HWND sender) { OnViewerBell(sender); };
    pageControl_.AddPage(sessionName_ + u"   ", sheet_->Hwnd(), true);
    // This already moves the panel and so may run Fit, which returns at once as there is no viewer
    // window yet.
    LayoutSheet();

    Search(search);
    if (!ViewerWindow()) {
        HideTab();
        return;
    }
    EmbedFound();
}

// A second tab of the same name takes over the entry. Forget and Close compare the pointer, so the
// earlier tab then leaves the new entry alone.
bool TabSheet::Register() {
    if (!ViewerWindow()) return false;
    TabSheetList::Instance().Add(sessionName_, this);
    return true;
}

// The order matters: the registry forgets the tab first, so no later walk finds it; the viewer is
// released while its host still exists; the page is removed while the sheet's handle is still
// valid, as the members are destroyed after this body.
TabSheet::~TabSheet() {
    TabSheetList::Instance().Forget(sessionName_, this);
    viewer_.Release();
    if (sheet_) pageControl_.RemovePage(sheet_->Hwnd());
}

HWND TabSheet::ToolbarPanel() const { return toolbar_->Hwnd(); }

HWND TabSheet::Sheet() const { return sheet_->Hwnd(); }

int TabSheet::PageIndex() const { return pageControl_.IndexOfPage(sheet_->Hwnd()); }

// With the default search this blocks for about 60 x 100 ms = 6 s at most. A window seen at the
// third look is taken after some 300 ms, because the pause follows that look as well.
void TabSheet::Search(const ViewerSearch& search) {
    // On the UI thread, which handles no messages meanwhile: the viewer
    // needs nothing from us to show its window.
    for (int attempt = 0; attempt < search.attempts; ++attempt) {
        // Among the top-level windows of the class, the one of the process
        // this launch started.
        const HWND found = FindViewerWindowOf(className_, process_.id);
        std::this_thread::sleep_for(search.pause);
        if (found) {
            viewer_.Reset(found);
            return;
        }
        // A zero timeout only asks whether the process has ended; if so, no window will come and
        // the remaining attempts are skipped. Without a process handle all attempts are used.
        if (process_.handle && ::WaitForSingleObject(process_.handle.Get(), 0) == WAIT_OBJECT_0) return;
    }
}

bool TabSheet::ViewerEnded() const {
    // No viewer window means no end to report, even if the process has ended.
    if (!ViewerWindow()) return false;
    if (!::IsWindow(ViewerWindow())) return true;
    return process_.handle && ::WaitForSingleObject(process_.handle.Get(), 0) == WAIT_OBJECT_0;
}

bool TabSheet::ShowsNotRespondingNote() const { return noteShown_; }

void TabSheet::CheckRespondingNow() {
    if (!ViewerWindow() || !ViewerMayHang(ViewerWindow())) return;
    ViewerResponds(ViewerWindow());  // a viewer that does not answer now counts as not responding
    CheckResponding();
}

// noteShown_ is the state: the first failed check hides the host and shows the note, further ones
// only return false, and the first good one undoes both. A tab without a live viewer window
// returns true, as there is nothing to wait for; ViewerEnded tells of a window that is gone.
bool TabSheet::CheckResponding() {
    if (!ViewerWindow() || !::IsWindow(ViewerWindow())) return true;
    PingViewer(ViewerWindow());
    if (ViewerKnownNotResponding(ViewerWindow())) {
        // Stands before the noteShown_ test so that it runs at every check while the viewer hangs,
        // not only at the first.
        DropPendingViewerRepaint(ViewerWindow());
        if (noteShown_) return false;
        noteShown_ = true;
        // Where the viewer is now, whatever host it was meant for meanwhile.
        const HWND host = ::GetAncestor(ViewerWindow(), GA_PARENT);
        // For a top-level window GA_PARENT gives the desktop, so only a host that is this
        // program's own window is hidden and remembered.
        if (host && IsOwnWindow(host)) {
            hiddenHost_ = host;
            ShowOwnWindow(host, false);
        }
        // A child of the sheet, not of the panel: the panel may be the hidden host, and a child of
        // a hidden window does not show.
        if (!note_) note_ = std::make_unique<NotRespondingNote>(sheet_->Hwnd());
        note_->ShowOver(PanelArea());
        return false;
    }
    if (noteShown_) {
        noteShown_ = false;
        ShowOwnWindow(note_->Hwnd(), false);
        // The host may be a preview that was destroyed while the viewer hung, hence the IsWindow
        // test.
        if (hiddenHost_ && ::IsWindow(hiddenHost_)) ShowOwnWindow(hiddenHost_, true);
        hiddenHost_ = nullptr;
        // Resync comes before Fit, which places the viewer only if it is in this tab's panel.
        viewer_.Resync();
        Fit();
    }
    return true;
}

// Only marks the panel as needing paint; without RDW_UPDATENOW the painting waits for its next
// WM_PAINT.
void TabSheet::RepaintHostPanel() {
    ::RedrawWindow(panel_->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

// Converts both corners from screen to sheet coordinates: a panel at (300,173)-(1100,773) in a
// sheet whose client area starts at (300,100) gives (0,73)-(800,673).
RECT TabSheet::PanelArea() const {
    RECT area{};
    ::GetWindowRect(panel_->Hwnd(), &area);
    ::MapWindowPoints(nullptr, sheet_->Hwnd(), reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// Embedding comes first, since Fit does nothing until the panel is the viewer's current host. The
// two requests then tell the viewer which window to report to.
void TabSheet::EmbedFound() {
    viewer_.Embed(panel_->Hwnd());
    pageControl_.SetActivePage(PageIndex());
    const WPARAM panel = reinterpret_cast<WPARAM>(panel_->Hwnd());
    // Window handles have 32 significant bits even in 64-bit programs, so the panel's handle fits
    // the 32-bit payload.
    const std::int32_t payload = HandlePayload(panel_->Hwnd());
    viewer_.SendCopyData(kAspectReport, payload, panel);
    toolbar_->SetViewer(viewer_);
    viewer_.SendCopyData(kMonitorCountReport, payload, panel);
    // Uses the count known so far, 0 if none has come; a later report updates the buttons through
    // onMonitorCountReported.
    ApplyScreenButtons();
    Fit();
}

void TabSheet::ApplyScreenButtons() { toolbar_->SetScreenButtons(panel_->MonitorCount); }

// The bar gets a fixed size in one direction only, scaled from 96 DPI: the left bar's 120 becomes
// 180 at 144 DPI. The 0 in the other direction is left for the alignment to fill, and the host
// panel takes the remaining area.
void TabSheet::LayoutSheet() {
    RECT client{};
    ::GetClientRect(sheet_->Hwnd(), &client);
    const unsigned dpi = pageControl_.Dpi();
    AlignItem toolbar;
    toolbar.visible = toolbarVisible_;
    if (placement_ == ToolbarPlacement::Top) {
        toolbar.align = Align::Top;
        toolbar.bounds = Rect::FromSize(0, 0, 0, ScaleForDpi(toolbarHeightAt96_, dpi));
    } else {
        toolbar.align = Align::Left;
        toolbar.bounds = Rect::FromSize(0, 0, ScaleForDpi(kToolbarLeftWidth, dpi), 0);
    }
    AlignItem host;
    host.align = Align::Client;
    // The results come back in the order of the items: toolbar first, host panel second.
    const std::vector<Rect> placed =
        ArrangeAligned(Rect{0, 0, client.right, client.bottom}, std::vector<AlignItem>{toolbar, host});
    const Rect& bar = placed[0];
    const Rect& area = placed[1];
    ShowOwnWindow(toolbar_->Hwnd(), toolbarVisible_);
    if (toolbarVisible_) {
        PlaceOwnWindow(toolbar_->Hwnd(), nullptr, bar.left, bar.top, bar.Width(), bar.Height(), SWP_NOZORDER);
    }
    // Moving the panel sends WM_SIZE, which fits the viewer.
    PlaceOwnWindow(panel_->Hwnd(), nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER);
    // The note is not part of the alignment, so it has to follow the panel by hand.
    if (noteShown_) note_->ShowOver(PanelArea());
}

void TabSheet::Fit() {
    if (!ViewerWindow() || viewer_.CurrentHost() != panel_->Hwnd()) return;
    const Size size = panel_->ClientSize();
    const FitResult fit = FitViewer(size.width, size.height, panel_->AspectRatio);
    viewer_.Place(Rect::FromSize(fit.x, fit.y, fit.cx, fit.cy));
    // Remembered so that RefitIfResized can tell a size the viewer took by itself from the one
    // given here.
    fittedWidth_ = fit.cx;
    fittedHeight_ = fit.cy;
}

void TabSheet::RefitIfResized() {
    if (!ViewerWindow()) return;
    RECT frame{};
    if (!::GetWindowRect(ViewerWindow(), &frame)) return;
    // Compares size only, not position. If 800 x 500 was given and the viewer made itself 1024 x
    // 768, it is fitted again. In another host the sizes usually differ too, but Fit then returns
    // without placing anything.
    if (frame.right - frame.left == fittedWidth_ && frame.bottom - frame.top == fittedHeight_) return;
    Fit();
}

// The close request goes out while the window is still held, and the release follows. onClosed
// runs last, when the tab is already hidden and unregistered.
void TabSheet::Close() {
    viewer_.SendClose();
    TabSheetList& list = TabSheetList::Instance();
    // Remove hides whichever tab is registered under the name. If that is another tab, or none,
    // this one hides only itself and leaves the entry as it is.
    if (list.Get(sessionName_) == this) {
        list.Remove(sessionName_);
    } else {
        HideTab();
    }
    viewer_.Release();
    if (onClosed) onClosed();
}

bool TabSheet::ViewerLeftInside() const {
    const HWND window = viewer_.Window();
    if (!window || !::IsWindow(window)) return false;
    // A window that is back at top level has the desktop as its parent and does not count as
    // inside.
    const HWND parent = ::GetAncestor(window, GA_PARENT);
    return parent && parent != ::GetDesktopWindow();
}

void TabSheet::HideTab() {
    const int index = PageIndex();
    // The index is -1 once the page has left the page control.
    if (index >= 0) pageControl_.SetTabVisible(index, false);
}

void TabSheet::RemoveToolbar() {
    toolbarVisible_ = false;
    LayoutSheet();
}

// Also brings back a bar that RemoveToolbar hid. Placement and visibility are set before
// LayoutSheet, which reads them; moving the panel there fits the viewer again.
void TabSheet::ToolbarTop() {
    placement_ = ToolbarPlacement::Top;
    toolbarHeightAt96_ = kToolbarTopHeight;
    toolbarVisible_ = true;
    toolbar_->SetAlignWithMargins(true);
    toolbar_->SetVertical(false);
    LayoutSheet();
}

// Leaves toolbarHeightAt96_ alone, as a left bar has a fixed width instead.
void TabSheet::ToolbarLeft() {
    placement_ = ToolbarPlacement::Left;
    toolbarVisible_ = true;
    toolbar_->SetAlignWithMargins(false);
    toolbar_->SetVertical(true);
    LayoutSheet();
}

// The return comes first because Fit skips a viewer whose current host is not the panel.
void TabSheet::Reattach() {
    if (!ViewerWindow()) return;
    viewer_.ReturnHome();
    Fit();
}

// The sender's handle is only what the message claims, so its process is looked up; a handle that
// names no window yields 0 and the report is dropped.
void TabSheet::OnViewerBell(HWND sender) {
    DWORD senderProcess = 0;
    if (!sender || !::GetWindowThreadProcessId(sender, &senderProcess)) return;
    DWORD viewerProcess = process_.id;
    // A tab given no launched process has id 0 and takes the id from the viewer's window instead.
    if (viewerProcess == 0 && ViewerWindow()) ::GetWindowThreadProcessId(ViewerWindow(), &viewerProcess);
    // Still 0 means there is no viewer to compare with, so the tab is not marked.
    if (viewerProcess == 0 || senderProcess != viewerProcess) return;
    pageControl_.SetTabAttention(PageIndex(), true);
}

// While the viewer is in another host, such as a card's preview, the keyboard stays where it is.
void TabSheet::FocusViewer() {
    if (viewer_.CurrentHost() == panel_->Hwnd()) viewer_.Focus();
}

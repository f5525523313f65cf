// The main window's wall of running sessions: its tab shows while two or
// more sessions are open (with one, the wall would only repeat that
// session's tab), its tiles follow the sessions as they open and close, and
// entering or leaving it hands the viewers between their tabs and the tiles.

#include <windows.h>

#include <algorithm>

#include "app/uMainForm.h"
#include "app/WallPage.h"
#include "dashboard/Cardlist.h"
#include "viewer/Tabsheetlist.h"

namespace {

constexpr std::size_t kSessionsForWall = 2;

}  // namespace

void TMainForm::BuildWall() {
    wallPage_ = std::make_unique<WallPage>(pageControl_->Hwnd());
    wallPage_->onEnter = [this](const std::u16string& name) { EnterSessionFromWall(name); };
    const int index = pageControl_->AddPage(std::u16string(kWallCaption), wallPage_->Hwnd());
    pageControl_->SetTabVisible(index, false);
}

int TMainForm::WallPageIndex() const { return wallPage_ ? pageControl_->IndexOfPage(wallPage_->Hwnd()) : -1; }

bool TMainForm::WallActive() const {
    const int index = WallPageIndex();
    return index >= 0 && pageControl_->ActivePage() == index;
}

std::vector<WallSession> TMainForm::WallSessions() const {
    // In the order of their tabs.
    std::vector<TabSheet*> open;
    for (TabSheet* sheet : TabSheetList::Instance().Snapshot()) {
        if (sheet->ViewerWindow() && !sheet->ViewerEnded() && sheet->PageIndex() >= 0) open.push_back(sheet);
    }
    std::sort(open.begin(), open.end(), [](TabSheet* a, TabSheet* b) { return a->PageIndex() < b->PageIndex(); });
    std::vector<WallSession> sessions;
    for (TabSheet* sheet : open) sessions.push_back(WallSession{sheet->SessionName(), &sheet->Viewer(), sheet->Panel().AspectRatio});
    return sessions;
}

void TMainForm::UpdateWall() {
    if (!wallPage_) return;
    const int index = WallPageIndex();
    const std::vector<WallSession> sessions = WallSessions();
    const bool shown = sessions.size() >= kSessionsForWall;
    if (pageControl_->TabVisible(index) != shown) {
        // Hiding the tab while the wall shows enters its neighbour, which
        // takes the viewers back.
        pageControl_->SetTabVisible(index, shown);
    }
    if (shown && WallActive()) wallPage_->ShowSessions(sessions);
}

void TMainForm::EnterWall() {
    // A viewer shown in its card goes back to its tab first: one host at a time.
    for (const std::u16string& name : Dashboard().SessionsInPreview()) ReturnPreview(name);
    wallPage_->ShowSessions(WallSessions());
    FocusWall();
}

void TMainForm::LeaveWall() {
    for (TabSheet* sheet : TabSheetList::Instance().Snapshot()) {
        if (wallPage_->Holds(sheet->Viewer())) sheet->Reattach();
    }
    wallPage_->Clear();
}

void TMainForm::FocusWall() {
    TakeKeyboardBack();
    ::SetFocus(wallPage_->Hwnd());
}

void TMainForm::EnterSessionFromWall(const std::u16string& name) {
    if (!WallActive()) return;
    TabSheet* sheet = TabSheetList::Instance().Get(name);
    if (sheet && sheet->PageIndex() >= 0) pageControl_->SelectByUser(sheet->PageIndex());
}
